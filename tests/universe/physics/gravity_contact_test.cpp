// Contact at any step of an advance, not only where it ends: bodies that pass through each other
// within a step or within a call stop the run at that step, and passes that clear the surfaces do
// not. Also the caller's time budget, which stops an advance the same way.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gravity_systems.hpp"
#include "universe/json/json.hpp"
#include "universe/physics/gravity.hpp"

namespace vantorel {
namespace {

using test::make_system;
using test::norm;

// Body A (radius 10 km) at rest at the origin and body B (radius_b km) at (x0, offset, 0) flying
// along +x at speed km/s; masses of 1 kg make gravity negligible. One-second steps.
SystemModel fly_by(double x0, double offset, double speed, double radius_b) {
    return make_system(
        {{.id = "a",
          .name = "A",
          .physical = R"({"mass_kg": 1, "radius_km": 10})",
          .orbit = R"({"initial_position_km": [0, 0, 0]})"},
         {.id = "b",
          .name = "B",
          .physical = R"({"mass_kg": 1, "radius_km": )" + format_real(radius_b) + "}",
          .orbit = R"({"initial_position_km": [)" + format_real(x0) + ", " + format_real(offset) +
                   R"(, 0], "initial_velocity_km_s": [)" + format_real(speed) + ", 0, 0]}"}},
        R"({"gravity": {"time_step_seconds": 1, "max_substeps_per_tick": 100, "softening_km": 0}})");
}

TEST(GravityContact, APassThroughWithinAnAdvanceStopsAtItsStep) {
    struct Case {
        const char* label;
        double offset_km;
        double radius_b_km;
        std::string event;
    };
    const std::vector<Case> cases = {
        {"straight through", 0.0, 1.0, "Physical contact detected: A / B"},
        {"surfaces just meet", 11.0, 1.0, "Physical contact detected: A / B"},
        {"clears the surfaces", 11.5, 1.0, ""},
        {"a point body grazing", 9.0, 0.0, "Physical contact detected: A / B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // B moves 200 km a step relative to A: its steps end at x = −850, −650, −450, −250, −50,
        // 150, ... from A, so the sixth step crosses A and ends beyond it.
        GravityEngine engine;
        engine.initialize(fly_by(-1050.0, c.offset_km, 200.0, c.radius_b_km));
        const GravityDiagnostics record = engine.advance(10.0);
        EXPECT_EQ(record.last_event, c.event);
        if (c.event.empty()) {
            EXPECT_EQ(record.simulated_seconds, 10.0);
            EXPECT_EQ(record.capped_seconds, 0.0);
        } else {
            // Stopped at the step of the contact: its time is reported, the rest dropped.
            EXPECT_EQ(record.simulated_seconds, 6.0);
            EXPECT_EQ(record.advanced_seconds, 6.0);
            EXPECT_EQ(record.capped_seconds, 4.0);
            // At that step's end the bodies have already parted: the event is the step's.
            EXPECT_GT(record.min_separation_km, 10.0 + c.radius_b_km);
        }
    }
}

// A comet on a near-parabolic orbit whose periapsis lies `clearance` times the sum of the radii
// from the star's centre, 90° before periapsis, with one-minute steps.
SystemModel sun_grazer(double clearance, const std::string& integrator) {
    const double contact_km = 695700.0 + 5.0;
    const double e = 0.99;
    const double a = clearance * contact_km / (1.0 - e);
    return make_system(
        {{.id = "sun",
          .name = "Sun",
          .type = "star",
          .physical = R"({"mass_kg": 1.98847e30, "radius_km": 695700})"},
         {.id = "comet",
          .name = "Comet",
          .type = "comet",
          .parent = "sun",
          .physical = R"({"mass_kg": 1e13, "radius_km": 5})",
          .orbit = R"({"semi_major_axis_km": )" + format_real(a) + R"(, "eccentricity": )" +
                   format_real(e) + R"(, "true_anomaly_deg": -90})"}},
        R"({"gravity": {"time_step_seconds": 60, "max_substeps_per_tick": 100000, )"
        R"("integrator": ")" +
            integrator + R"("}})");
}

TEST(GravityContact, AGrazingPassThatClearsTheSurfacesDoesNotStop) {
    struct Case {
        double clearance;
        std::string event;
    };
    for (const Integrator chosen : kIntegrators) {
        const std::string integrator(integrator_key(chosen));
        for (const Case& c :
             {Case{1.02, ""}, Case{0.98, "Physical contact detected: Sun / Comet"}}) {
            SCOPED_TRACE(integrator + " clearance " + format_real(c.clearance));
            GravityEngine engine;
            engine.initialize(sun_grazer(c.clearance, integrator));
            // Two days take the comet through periapsis and out again.
            const GravityDiagnostics record = engine.advance(2 * 86400.0);
            EXPECT_EQ(record.last_event, c.event);
            if (c.event.empty()) {
                EXPECT_EQ(record.simulated_seconds, 2 * 86400.0);
                EXPECT_GT(record.min_separation_km, 695705.0 * 2); // out again
            } else {
                EXPECT_LT(record.simulated_seconds, 2 * 86400.0);
            }
        }
    }
}

TEST(GravityContact, MercuryStoppedInTheSolarSystemFallsIntoTheSun) {
    // The window's ticks at 1 and 100 days per second: 33 ms of real time each.
    const SystemModel solar_system = SystemModel::load(std::filesystem::path(VANTOREL_SOURCE_ROOT) /
                                                       "systems" / "solar_system.json");
    for (const double speed : {1.0, 100.0}) {
        SCOPED_TRACE(speed);
        GravityEngine engine;
        engine.initialize(solar_system);
        engine.velocity_multiplier("mercury", 0.0);
        const double tick = 0.033 * speed * SECONDS_PER_DAY;
        GravityDiagnostics record;
        // The fall from 0.31 to 0.47 AU takes a couple of weeks; 60 days bound the loop.
        while (record.last_event.empty() && engine.simulated_seconds() < 60 * SECONDS_PER_DAY) {
            record = engine.advance(tick);
        }
        EXPECT_EQ(record.last_event, "Physical contact detected: Sun / Mercury");
        // Stopped at the plunge, not flung out: Mercury is still near the Sun's surface.
        const std::size_t sun = engine.index_by_id().at("sun");
        const std::size_t mercury = engine.index_by_id().at("mercury");
        const Vec3 apart =
            test::minus(engine.positions().row(mercury), engine.positions().row(sun));
        EXPECT_LT(norm(apart), 3 * 695700.0);
    }
}

TEST(GravityContact, TheCallersBudgetStopsAnAdvanceAfterAStep) {
    GravityEngine engine;
    engine.initialize(fly_by(-1e6, 0.0, 1.0, 1.0));
    int asked = 0;
    const GravityDiagnostics record = engine.advance(50.0, [&asked] { return ++asked == 3; });
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(record.simulated_seconds, 3.0);
    EXPECT_EQ(record.advanced_seconds, 3.0);
    EXPECT_EQ(record.capped_seconds, 47.0);
    EXPECT_EQ(record.last_event, "");
    // Never asked after the last step: a request that fits is not counted as capped.
    int asked_again = 0;
    const GravityDiagnostics whole = engine.advance(5.0, [&asked_again] {
        ++asked_again;
        return false;
    });
    EXPECT_EQ(asked_again, 4);
    EXPECT_EQ(whole.capped_seconds, 0.0);
}

} // namespace
} // namespace vantorel
