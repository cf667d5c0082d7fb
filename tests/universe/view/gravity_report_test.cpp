// The text of the gravity Diagnostics dialog.

#include <gtest/gtest.h>

#include <string>

#include "gravity_systems.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/view/reports.hpp"

namespace vantorel {
namespace {

const std::string kHeading = "Newtonian N-body laboratory\n\n";
const std::string kClosing =
    "Population fields remain visual-only in 0.2.6. Runtime gravity state is not written into the "
    "system JSON.";

// Two bodies of 1e24 kg at x = ∓500 km, at rest, unsoftened, and a massless one.
SystemModel pair_at_rest() {
    return test::make_system({{.id = "a",
                               .name = "A",
                               .physical = R"({"mass_kg": 1e24})",
                               .orbit = R"({"initial_position_km": [-500, 0, 0]})"},
                              {.id = "b",
                               .name = "B",
                               .physical = R"({"mass_kg": 1e24})",
                               .orbit = R"({"initial_position_km": [500, 0, 0]})"},
                              {.id = "dust", .name = "Dust Cloud", .parent = "a"}},
                             R"({"gravity": {"softening_km": 0}})");
}

TEST(GravityReport, ShowsTheRecordAndTheSelectedBody) {
    const SystemModel system = pair_at_rest();
    GravityEngine engine;
    engine.initialize(system);
    // Energy −G m² / 1000 km in J; acceleration G m / (1000 km)² toward the other body.
    EXPECT_EQ(gravity_diagnostics_text(engine, &system.objects[0]),
              kHeading +
                  "Massive bodies: 2\n"
                  "Integrator: Velocity Verlet\n"
                  "Physics timestep: 1,800.000 s\n"
                  "Simulated time: 0.000000 days\n"
                  "Total energy: -6.674300e+31 J\n"
                  "Relative energy drift: +0.000 ppm\n"
                  "Closest pair: A / B\n"
                  "Minimum separation: 1,000.000 km\n"
                  "\n"
                  "Selected body: A\n"
                  "Position: [-500.000, 0.000, 0.000] km\n"
                  "Velocity: [0.000000, 0.000000, 0.000000] km/s\n"
                  "Speed: 0.000000 km/s\n"
                  "Acceleration: [6.674300e+01, 0.000000e+00, 0.000000e+00] m/s\u00b2\n"
                  "Acceleration magnitude: 6.674300e+01 m/s\u00b2\n"
                  "\n" +
                  kClosing);
}

TEST(GravityReport, SelectedObjectOutsideTheBodiesGetsAShortNote) {
    const SystemModel system = pair_at_rest();
    GravityEngine engine;
    engine.initialize(system);
    const std::string text = gravity_diagnostics_text(engine, &system.objects[2]);
    EXPECT_NE(text.find("Minimum separation: 1,000.000 km\n\n"
                        "Selected body: Dust Cloud is not part of the massive gravity state.\n\n" +
                        kClosing),
              std::string::npos)
        << text;
}

TEST(GravityReport, OneBodyHasNoPairAndAnInfiniteSeparation) {
    GravityEngine engine;
    engine.initialize(
        test::make_system({{.id = "s", .name = "Solo", .physical = R"({"mass_kg": 1e30})"}}));
    EXPECT_EQ(gravity_diagnostics_text(engine, nullptr), kHeading +
                                                             "Massive bodies: 1\n"
                                                             "Integrator: Velocity Verlet\n"
                                                             "Physics timestep: 1,800.000 s\n"
                                                             "Simulated time: 0.000000 days\n"
                                                             "Total energy: 0.000000e+00 J\n"
                                                             "Relative energy drift: +0.000 ppm\n"
                                                             "Closest pair: n/a\n"
                                                             "Minimum separation: inf km\n"
                                                             "\n" +
                                                             kClosing);
}

TEST(GravityReport, ShowsTheRecordOfTheLastAdvance) {
    const SystemModel system = pair_at_rest();
    GravityEngine engine;
    engine.initialize(system);
    engine.advance(3600.0);
    const std::string text = gravity_diagnostics_text(engine, nullptr);
    EXPECT_NE(text.find("Simulated time: 0.041667 days\n"), std::string::npos) << text;
}

// The status after initializing names every value that is no integrator, empty text included,
// and stays quiet when the key is absent.
TEST(GravityReport, InitializedTextNamesAnUnknownIntegrator) {
    const struct {
        const char* gravity; // JSON text of physics.gravity
        const char* tail;
    } cases[] = {
        {R"({})", "Velocity Verlet · step 1800.0 s"},
        {R"({"integrator": "yoshida4"})", "Yoshida 4th order · step 1800.0 s"},
        {R"({"integrator": ""})", "Velocity Verlet · step 1800.0 s · unknown integrator \"\" in "
                                  "the file, Velocity Verlet runs instead"},
        {R"({"integrator": "RK4"})", "Velocity Verlet · step 1800.0 s · unknown integrator "
                                     "\"RK4\" in the file, Velocity Verlet runs instead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gravity);
        SystemModel system = pair_at_rest();
        system.physics["gravity"] = parse_json(c.gravity);
        GravityEngine engine;
        engine.initialize(system);
        EXPECT_EQ(gravity_initialized_text(engine),
                  std::string("Gravity initialized · 2 massive bodies · ") + c.tail);
    }
}

} // namespace
} // namespace vantorel
