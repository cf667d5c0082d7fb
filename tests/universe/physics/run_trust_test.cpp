// What tells a user whether a run can be trusted: the angular momentum drift beside the energy's,
// the warning once the energy drift passes a tenth of a percent, and the work-precision report
// that shows which integrator a system needs.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gravity_systems.hpp"
#include "universe/physics/energy_drift_watch.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/precision_report.hpp"

namespace vantorel {
namespace {

SystemModel shipped(const char* name) {
    return SystemModel::load(std::filesystem::path(VANTOREL_SOURCE_ROOT) / "systems" / name);
}

TEST(RunTrust, AngularMomentumDriftIsRelativeToItsReferenceAndRestartsWithAPerturbation) {
    struct Case {
        const char* label;
        SystemModel system;
        std::string body;
    };
    // The figure-eight has no angular momentum at all: its drift is measured against Σ m|r||v|
    // and stays a small finite number instead of a ratio to rounding.
    const std::vector<Case> cases = {
        {"eccentric pair", test::star_and_planet(1.5e8, 0.5, 2000), "earth"},
        {"figure-eight", shipped("three_body_figure_eight.json"), "aster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GravityEngine engine;
        EXPECT_EQ(engine.initialize(c.system).relative_angular_momentum_drift, 0.0);
        const double drift = engine.advance(30 * SECONDS_PER_DAY).relative_angular_momentum_drift;
        EXPECT_GT(drift, 0.0);
        EXPECT_LT(drift, 1e-10);
        engine.velocity_multiplier(c.body, 1.0);
        EXPECT_EQ(engine.diagnostics().relative_angular_momentum_drift, 0.0);
        // The angular momentum changed by the perturbation is the new reference.
        engine.velocity_multiplier(c.body, 0.5);
        EXPECT_EQ(engine.diagnostics().relative_angular_momentum_drift, 0.0);
        EXPECT_LT(engine.advance(SECONDS_PER_DAY).relative_angular_momentum_drift, 1e-10);
    }
}

TEST(RunTrust, TheDriftWarningComesOncePerEnergyReference) {
    // A comet of eccentricity 0.9 stepped through periapsis at 200 steps an orbit.
    const SystemModel comet = test::star_and_planet(1.5e8, 0.9, 200, 170.0);
    GravityEngine engine;
    engine.initialize(comet);
    EnergyDriftWatch watch;
    std::vector<std::string> warnings;
    const auto run_one_orbit = [&] {
        for (int call = 0; call < 100; ++call) {
            engine.advance(test::orbital_period_seconds(1.5e8) / 100);
            if (auto warning = watch.observe(engine)) {
                EXPECT_GT(std::abs(engine.diagnostics().relative_energy_drift), 1e-3);
                warnings.push_back(*warning);
            }
        }
    };
    run_one_orbit();
    run_one_orbit();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("a smaller step, or the ias15 integrator"), std::string::npos)
        << warnings[0];
    // A perturbation sets a new energy reference: one more warning when it is passed again.
    engine.velocity_multiplier("earth", 1.0);
    watch.rearm();
    run_one_orbit();
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(RunTrust, ThePrecisionReportReportsEachRunAndStopsWhenCancelled) {
    const SystemModel pair = test::star_and_planet(1.5e8, 0.5, 200);
    const Integrator both[] = {Integrator::yoshida4, Integrator::ias15};
    std::atomic<bool> cancel = false;
    std::vector<std::size_t> done;
    const std::vector<PrecisionRun> runs = precision_report(
        pair, 5.0, both,
        [&](const PrecisionRun& run, std::size_t finished, std::size_t total) {
            EXPECT_EQ(total, 11u);
            EXPECT_EQ(run.stopped_by, "");
            done.push_back(finished);
            cancel = finished == 8; // during ias15's second precision
        },
        &cancel);
    EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(runs.size(), 8u);
    // Yoshida's steps from 1/16 to 2 of the file's, each run's error falling with its step.
    const double step = test::orbital_period_seconds(1.5e8) / 200;
    EXPECT_DOUBLE_EQ(runs[0].setting, step / 16);
    EXPECT_DOUBLE_EQ(runs[5].setting, step * 2);
    for (std::size_t i = 1; i < 6; ++i) {
        EXPECT_GT(runs[i].max_relative_energy_error, runs[i - 1].max_relative_energy_error);
        EXPECT_LT(runs[i].steps, runs[i - 1].steps);
    }
    EXPECT_EQ(runs[6].integrator, Integrator::ias15);
    EXPECT_EQ(runs[6].setting, 1e-6);
    EXPECT_EQ(runs[7].setting, 1e-8);
    EXPECT_LT(runs[7].max_relative_energy_error, 1e-12);
}

} // namespace
} // namespace vantorel
