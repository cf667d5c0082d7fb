// Advancing by an exact span: no per-call cap shortens it, and an engine copy runs on its own.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "gravity_systems.hpp"
#include "universe/physics/advance_fully.hpp"

namespace vantorel {
namespace {

TEST(AdvanceFully, CoversSpansBeyondTheCapAsTheSameStepsAsCallsWithinIt) {
    // 40 steps an orbit, a cap of 410 steps a call: 1,000 steps need three calls.
    const SystemModel system = test::star_and_planet(1.496e8, 0.1, 40);
    GravityEngine live;
    live.initialize(system);
    const double cap = live.timestep_seconds() * static_cast<double>(live.max_substeps());
    const double span = live.timestep_seconds() * 1000.0;
    ASSERT_GT(span, 2.0 * cap);

    GravityEngine copy = live;
    const GravityDiagnostics record = advance_fully(copy, span);
    EXPECT_NEAR(copy.simulated_seconds(), span, span * 1e-12);
    EXPECT_EQ(record.simulated_seconds, copy.simulated_seconds());
    EXPECT_EQ(record.capped_seconds, 0.0);
    // The copy moved; the engine it was copied from did not.
    EXPECT_EQ(live.simulated_seconds(), 0.0);
    EXPECT_EQ(live.positions(), live.initial_positions());

    // The same steps taken in calls of 100 steps each land on the same state, up to the
    // rounding of where each call ends.
    for (int call = 0; call < 10; ++call)
        live.advance(live.timestep_seconds() * 100.0);
    for (std::size_t i = 0; i < live.positions().size(); ++i) {
        const Vec3 a = copy.positions().row(i);
        const Vec3 b = live.positions().row(i);
        EXPECT_LT(test::norm(test::minus(a, b)), 1e-6 * 1.496e8) << i;
    }
}

TEST(AdvanceFully, GoesOnPastAContact) {
    // Surfaces that overlap from the start: every call of the engine stops after one step.
    const SystemModel system =
        SystemModel::load(std::string(VANTOREL_TEST_DATA) + "/gravity/touching.json");
    GravityEngine engine;
    engine.initialize(system);
    const double span = engine.timestep_seconds() * 20.0;
    advance_fully(engine, span);
    EXPECT_NEAR(engine.simulated_seconds(), span, 1e-6);
}

TEST(AdvanceFully, NothingToDoForNoTime) {
    const SystemModel system = test::star_and_planet(1.496e8, 0.0, 40);
    GravityEngine engine;
    engine.initialize(system);
    for (const double span : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        advance_fully(engine, span);
        EXPECT_EQ(engine.simulated_seconds(), 0.0) << span;
    }
}

} // namespace
} // namespace vantorel
