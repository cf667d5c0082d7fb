// The bounded diagnostics series of a gravity run: thinning of the older half, the worst error
// and the closest approach surviving it, replacement at an unchanged time, the part after a time
// dropped, and the sample taken from the engine with the ids of the closest pair.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "gravity_systems.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/view/diagnostics_series.hpp"

namespace vantorel {
namespace {

DiagnosticsSample at(double seconds) {
    DiagnosticsSample sample;
    sample.simulated_seconds = seconds;
    return sample;
}

std::vector<double> times_of(const DiagnosticsSeries& series) {
    std::vector<double> times;
    for (const DiagnosticsSample& sample : series.samples())
        times.push_back(sample.simulated_seconds);
    return times;
}

struct ThinningCase {
    const char* name;
    std::size_t requested_capacity;
    int appended; // samples at 0, 1, 2, ... s
    std::size_t capacity;
    std::vector<double> times;
};

void PrintTo(const ThinningCase& c, std::ostream* out) {
    *out << c.name;
}

class DiagnosticsSeriesThinning : public ::testing::TestWithParam<ThinningCase> {};

TEST_P(DiagnosticsSeriesThinning, KeepsRecentPointsAndMergesOlderPairs) {
    const ThinningCase& c = GetParam();
    DiagnosticsSeries series(c.requested_capacity);
    for (int i = 0; i < c.appended; ++i)
        series.append(at(i));
    EXPECT_EQ(series.capacity(), c.capacity);
    EXPECT_EQ(times_of(series), c.times);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticsSeriesThinning,
    ::testing::Values(ThinningCase{"Empty", 8, 0, 8, {}},
                      ThinningCase{"Full", 8, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
                      ThinningCase{"OneOver", 8, 9, 8, {0, 2, 4, 5, 6, 7, 8}},
                      ThinningCase{"FullAgain", 8, 10, 8, {0, 2, 4, 5, 6, 7, 8, 9}},
                      ThinningCase{"SecondThinning", 8, 11, 8, {0, 4, 6, 7, 8, 9, 10}},
                      ThinningCase{"CapacityRoundedUp", 6, 9, 8, {0, 2, 4, 5, 6, 7, 8}},
                      ThinningCase{"SmallestCapacity", 0, 5, 4, {0, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiagnosticsSeries, StaysBoundedAndKeepsTheWorstErrorAndTheClosestApproach) {
    DiagnosticsSeries series(64);
    const int count = 100'000;
    const int spike = 1234;    // an energy error spike, negative
    const int approach = 4321; // the closest approach
    for (int i = 0; i < count; ++i) {
        DiagnosticsSample sample = at(1800.0 * i);
        sample.relative_energy_error = i == spike ? -1e-3 : 1e-9 * std::sin(i);
        sample.min_separation_km = i == approach ? 10.0 : 1e6 + i;
        sample.closest_pair_ids.emplace(i == approach ? "moon" : "sun", "earth");
        series.append(sample);
        ASSERT_LE(series.samples().size(), series.capacity());
    }

    const std::vector<double> times = times_of(series);
    EXPECT_EQ(times.front(), 0.0);
    EXPECT_EQ(times.back(), 1800.0 * (count - 1));
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i - 1], times[i]);

    int spikes = 0;
    int approaches = 0;
    for (const DiagnosticsSample& sample : series.samples()) {
        spikes += sample.relative_energy_error == -1e-3;
        if (sample.min_separation_km == 10.0) {
            ++approaches;
            EXPECT_EQ(sample.closest_pair_ids->first, "moon");
        }
    }
    EXPECT_EQ(spikes, 1);
    EXPECT_EQ(approaches, 1);
}

TEST(DiagnosticsSeries, NanErrorSurvivesThinning) {
    DiagnosticsSeries series(4);
    for (int i = 0; i < 40; ++i) {
        DiagnosticsSample sample = at(i);
        sample.relative_energy_error = i == 1 ? std::numeric_limits<double>::quiet_NaN() : 1e-6 * i;
        series.append(sample);
    }
    EXPECT_TRUE(std::isnan(series.samples().front().relative_energy_error));
}

TEST(DiagnosticsSeries, SampleNoLaterThanTheLastReplacesIt) {
    DiagnosticsSeries series(8);
    series.append(at(0));
    series.append(at(10));
    DiagnosticsSample again = at(10);
    again.relative_energy_error = 5e-7;
    series.append(again);
    EXPECT_EQ(times_of(series), (std::vector<double>{0, 10}));
    EXPECT_EQ(series.samples().back(), again);

    series.append(at(3));
    EXPECT_EQ(times_of(series), (std::vector<double>{0, 3}));

    series.clear();
    EXPECT_TRUE(series.samples().empty());
    series.append(at(0));
    EXPECT_EQ(times_of(series), std::vector<double>{0});
}

TEST(DiagnosticsSeries, DropAfterKeepsTheSamplesUpToThatTime) {
    DiagnosticsSeries series(8);
    for (const double seconds : {0.0, 10.0, 20.0, 30.0})
        series.append(at(seconds));
    series.drop_after(30.0);
    EXPECT_EQ(times_of(series), (std::vector<double>{0, 10, 20, 30}));
    series.drop_after(15.0);
    EXPECT_EQ(times_of(series), (std::vector<double>{0, 10}));
    series.append(at(12));
    EXPECT_EQ(times_of(series), (std::vector<double>{0, 10, 12}));
    series.drop_after(-1.0);
    EXPECT_TRUE(series.samples().empty());
}

SystemModel bodies_at(const std::vector<std::pair<std::string, double>>& ids_and_x_km,
                      const std::string& name) {
    std::vector<test::ObjectSpec> specs;
    for (const auto& [id, x] : ids_and_x_km) {
        specs.push_back({.id = id,
                         .name = name,
                         .physical = R"({"mass_kg": 1e20})",
                         .orbit = R"({"initial_position_km": [)" + format_real(x) + ", 0, 0]}"});
    }
    return test::make_system(specs, R"({"gravity": {"softening_km": 0}})");
}

TEST(DiagnosticsSample, TakesTheRecordAndTheIdsOfTheClosestPairWhenNamesRepeat) {
    GravityEngine engine;
    engine.initialize(bodies_at({{"a", 0.0}, {"b", 10'000.0}, {"c", 10'100.0}}, "Twin"));
    ASSERT_TRUE(engine.diagnostics().min_pair);

    const DiagnosticsSample sample = diagnostics_sample(engine);
    EXPECT_EQ(sample.simulated_seconds, engine.diagnostics().simulated_seconds);
    EXPECT_EQ(sample.relative_energy_error, engine.diagnostics().relative_energy_drift);
    EXPECT_EQ(sample.min_separation_km, engine.diagnostics().min_separation_km);
    ASSERT_TRUE(sample.closest_pair_ids);
    EXPECT_EQ(*sample.closest_pair_ids, std::make_pair(std::string("b"), std::string("c")));
}

TEST(DiagnosticsSample, OneBodyHasNoPair) {
    GravityEngine engine;
    engine.initialize(bodies_at({{"solo", 0.0}}, "Solo"));
    const DiagnosticsSample sample = diagnostics_sample(engine);
    EXPECT_FALSE(sample.closest_pair_ids);
    EXPECT_EQ(sample.min_separation_km, std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace vantorel
