// The moments a timeline can show: the run's start and every call's end, a call that advanced
// no time adding no moment of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "universe/physics/gravity.hpp"
#include "universe/physics/timeline/recorded_moments.hpp"

namespace vantorel {
namespace {

RunRecord record_of_calls(const std::vector<double>& requested_seconds) {
    RunSettings settings;
    settings.timestep_seconds = 100.0;
    settings.file_step_seconds = 100.0;
    settings.max_substeps = 1000;
    GravityEngine engine;
    engine.initialize({{"star", "Star", 2e30, 0.0, {}, {}},
                       {"planet", "Planet", 6e24, 0.0, {1.5e8, 0.0, 0.0}, {0.0, 29.8, 0.0}}},
                      settings);
    RunRecord record;
    record.start(engine);
    for (const double seconds : requested_seconds) {
        engine.advance(seconds);
        record.record_call(engine, seconds);
    }
    return record;
}

TEST(RecordedMoments, AreTheStartAndTheEndsOfTheCalls) {
    // Moments 0, 100, 250 (twice: a call of no time) and 400.
    const RunRecord record = record_of_calls({100.0, 150.0, 0.0, 150.0});
    ASSERT_EQ(record.last_seconds(), 400.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double seconds, nearest, before, after;
    };
    for (const Case& c : std::vector<Case>{
             {-50.0, 0.0, 0.0, 0.0},
             {0.0, 0.0, 0.0, 100.0},
             {49.0, 0.0, 0.0, 100.0},
             {50.0, 0.0, 0.0, 100.0}, // a tie goes to the earlier
             {51.0, 100.0, 0.0, 100.0},
             {100.0, 100.0, 0.0, 250.0},
             {250.0, 250.0, 100.0, 400.0},
             {330.0, 400.0, 250.0, 400.0},
             {400.0, 400.0, 250.0, 400.0},
             {1e9, 400.0, 400.0, 400.0},
         }) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(nearest_recorded_moment(record, c.seconds), c.nearest);
        EXPECT_EQ(recorded_moment_before(record, c.seconds), c.before);
        EXPECT_EQ(recorded_moment_after(record, c.seconds), c.after);
    }
    EXPECT_EQ(nearest_recorded_moment(record, nan), 0.0);
    const RunRecord empty;
    EXPECT_EQ(nearest_recorded_moment(empty, 5.0), 0.0);
    EXPECT_EQ(recorded_moment_before(empty, 5.0), 0.0);
    EXPECT_EQ(recorded_moment_after(empty, 5.0), 0.0);
    const RunRecord start_only = record_of_calls({});
    EXPECT_EQ(recorded_moment_after(start_only, 0.0), 0.0);
    EXPECT_EQ(nearest_recorded_moment(start_only, 3.0), 0.0);
}

} // namespace
} // namespace vantorel
