// The adaptive integrator judged by what an adaptive method must do: machine-precision energy on
// a very eccentric orbit, steps that follow the precision parameter with the method's order and
// stay clear of the rounding noise of bodies far from the origin and of a body whose acceleration
// is zero, the
// same answer however the time is cut into calls, time reversibility, the step cap, a collapsing
// step that stops with an error instead of crawling, and its precision key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gravity_systems.hpp"
#include "universe/json/json.hpp"
#include "universe/physics/gravity.hpp"

namespace vantorel {
namespace {

using test::minus;
using test::norm;

constexpr double kA = 1.5e8; // km

// The star and planet pair on an orbit of eccentricity e, starting at apoapsis, with ias15.
SystemModel eccentric_pair(double e, const std::string& extra_gravity = "") {
    return test::make_system(
        {{.id = "sun", .name = "Sun", .type = "star", .physical = R"({"mass_kg": 1.98847e30})"},
         {.id = "earth",
          .name = "Earth",
          .parent = "sun",
          .physical = R"({"mass_kg": 5.9722e24})",
          .orbit = R"({"semi_major_axis_km": )" + format_real(kA) + R"(, "eccentricity": )" +
                   format_real(e) + R"(, "true_anomaly_deg": 180})"}},
        R"({"gravity": {"integrator": "ias15", "time_step_seconds": 3600, )"
        R"("max_substeps_per_tick": 1000000, "softening_km": 0)" +
            extra_gravity + "}}");
}

Vec3 planet_from_star(const GravityEngine& engine) {
    return minus(engine.positions().row(1), engine.positions().row(0));
}

TEST(Ias15, KeepsEnergyToMachinePrecisionOnAnOrbitOfEccentricity099) {
    GravityEngine engine;
    engine.initialize(eccentric_pair(0.99));
    ASSERT_EQ(engine.integrator(), Integrator::ias15);
    const double period = test::orbital_period_seconds(kA);
    const Vec3 start = planet_from_star(engine);
    double largest = 0.0;
    double largest_l = 0.0;
    for (int orbit = 0; orbit < 1000; ++orbit) {
        const GravityDiagnostics record = engine.advance(period);
        ASSERT_EQ(record.capped_seconds, 0.0);
        largest = std::max(largest, std::abs(record.relative_energy_drift));
        largest_l = std::max(largest_l, record.relative_angular_momentum_drift);
    }
    // Each periapsis passage at 1.5e6 km is taken in many short steps, each apoapsis in a few
    // long ones; what is left is the rounding of some 167,000 steps: about 7e-13 in an optimised
    // build, 1.3e-12 where the compiler fuses no multiply-adds (REBOUND's IAS15 on this orbit:
    // 3.4e-13 in 160,000 steps).
    EXPECT_LT(largest, 2e-12);
    EXPECT_LT(largest_l, 1e-12);
    // Back at apoapsis after 1000 periods: the phase has not slipped.
    EXPECT_LT(norm(minus(planet_from_star(engine), start)), 1e-6 * kA);
}

TEST(Ias15, StepsScaleWithTheSeventhRootOfThePrecision) {
    // The step is chosen so that the error estimate, which grows with the seventh power of the
    // step, meets epsilon: 128 times smaller epsilon halves the steps.
    const auto steps_at = [](double epsilon) {
        GravityEngine engine;
        engine.initialize(eccentric_pair(0.5));
        engine.set_ias15_epsilon(epsilon);
        engine.advance(20 * test::orbital_period_seconds(kA));
        return static_cast<double>(engine.steps_taken());
    };
    const double ratio = steps_at(1e-9 / 128.0) / steps_at(1e-9);
    EXPECT_GT(ratio, 1.8);
    EXPECT_LT(ratio, 2.2);
}

TEST(Ias15, AMoonFarFromTheOriginKeepsStepsOfItsOwnOrbit) {
    // Enceladus at Saturn, 9.5 AU out: the rounding of positions so far from the origin puts
    // noise of about 1e-9 of the largest acceleration into the polynomial's last coefficient,
    // which a control reading that coefficient as the error answers by shrinking the step
    // without end. Its period is 1.37 days; the steps must stay a fraction of it.
    for (const double epsilon : {1e-9, 1e-12}) {
        GravityEngine engine;
        engine.initialize(test::make_system(
            {{.id = "sun", .name = "Sun", .type = "star", .physical = R"({"mass_kg": 1.98847e30})"},
             {.id = "saturn",
              .name = "Saturn",
              .parent = "sun",
              .physical = R"({"mass_kg": 5.6832e26})",
              .orbit = R"({"semi_major_axis_km": 1.4335e9})"},
             {.id = "enceladus",
              .name = "Enceladus",
              .parent = "saturn",
              .physical = R"({"mass_kg": 1.08e20})",
              .orbit = R"({"semi_major_axis_km": 238042, "true_anomaly_deg": 40})"}},
            R"({"gravity": {"integrator": "ias15", "time_step_seconds": 3600, )"
            R"("max_substeps_per_tick": 1000, "softening_km": 0}})"));
        engine.set_ias15_epsilon(epsilon);
        const double days = 10.0;
        const GravityDiagnostics record = engine.advance(days * 86400.0);
        EXPECT_EQ(record.capped_seconds, 0.0) << epsilon;
        EXPECT_LT(engine.steps_taken(), 100 * days) << epsilon;
        EXPECT_LT(std::abs(record.relative_energy_drift), 1e-13) << epsilon;
    }
}

TEST(Ias15, ABodyBetweenTwoEqualPullsKeepsItsSteps) {
    // The figure-eight starts with one body halfway between the other two: its acceleration is
    // zero, so |a|/|jerk| is, and a step read from it alone would collapse at once.
    GravityEngine engine;
    engine.initialize(SystemModel::load(std::string(VANTOREL_SOURCE_ROOT) +
                                        "/systems/three_body_figure_eight.json"),
                      Integrator::ias15);
    double largest = 0.0;
    double advanced = 0.0;
    const double year = SECONDS_PER_JULIAN_YEAR;
    while (advanced < year) {
        const GravityDiagnostics record = engine.advance(year - advanced);
        ASSERT_GT(record.advanced_seconds, 0.0);
        advanced += record.advanced_seconds;
        largest = std::max(largest, std::abs(record.relative_energy_drift));
    }
    EXPECT_LT(largest, 1e-13);
    EXPECT_LT(engine.steps_taken(), 1000);
}

TEST(Ias15, AStarHeldStillBySymmetryDoesNotSetTheStep) {
    // Two equal planets on one circular orbit, on opposite sides: the star's pulls cancel, so
    // its acceleration, jerk and snap are rounding noise, which once collapsed the step within
    // two hours and blamed the star and a planet an AU apart for coinciding.
    const std::string planet = R"({"mass_kg": 1.89813e27, "radius_km": 69911})";
    const std::string orbit = R"({"semi_major_axis_km": 149597870.7, "true_anomaly_deg": )";
    GravityEngine engine;
    engine.initialize(test::make_system(
        {{.id = "sun", .name = "Sun", .type = "star", .physical = R"({"mass_kg": 1.98847e30})"},
         {.id = "inner", .name = "Inner", .parent = "sun", .physical = planet, .orbit = orbit + "0}"},
         {.id = "outer",
          .name = "Outer",
          .parent = "sun",
          .physical = planet,
          .orbit = orbit + "180}"}},
        R"({"gravity": {"integrator": "ias15", "time_step_seconds": 86400, )"
        R"("max_substeps_per_tick": 1000000, "softening_km": 0}})"));
    const double year = SECONDS_PER_JULIAN_YEAR;
    const GravityDiagnostics record = engine.advance(year);
    EXPECT_EQ(record.advanced_seconds, year);
    EXPECT_LT(std::abs(record.relative_energy_drift), 1e-13);
    // The planets' own orbit sets the step: tens a year, not millions.
    EXPECT_LT(engine.steps_taken(), 1000);
}

TEST(Ias15, TheAnswerDoesNotDependOnHowTheTimeIsCutIntoCalls) {
    const double period = test::orbital_period_seconds(kA);
    struct Case {
        const char* label;
        int calls;
    };
    GravityEngine whole;
    whole.initialize(eccentric_pair(0.9));
    const GravityDiagnostics one = whole.advance(10 * period);
    EXPECT_EQ(one.simulated_seconds, 10 * period);
    for (const Case& c : {Case{"halves", 2}, Case{"a window's ticks", 997}}) {
        SCOPED_TRACE(c.label);
        GravityEngine cut;
        cut.initialize(eccentric_pair(0.9));
        for (int call = 0; call < c.calls; ++call) {
            const GravityDiagnostics record = cut.advance(10 * period / c.calls);
            // Every call ends exactly where it was asked to; the last step is the remainder.
            EXPECT_EQ(record.advanced_seconds, 10 * period / c.calls);
            EXPECT_EQ(record.capped_seconds, 0.0);
            EXPECT_LE(record.timestep_seconds, 10 * period / c.calls);
        }
        EXPECT_NEAR(cut.simulated_seconds(), 10 * period, 1e-9 * period);
        EXPECT_LT(norm(minus(planet_from_star(cut), planet_from_star(whole))), 1e-7 * kA);
    }
}

// Two bodies given as roots with explicit start states (the barycentre removed again is already
// at rest at the origin).
SystemModel pair_at(const Vec3& r1, const Vec3& v1, const Vec3& r2, const Vec3& v2) {
    const auto vector = [](const Vec3& v) {
        return "[" + format_real(v[0]) + ", " + format_real(v[1]) + ", " + format_real(v[2]) + "]";
    };
    const auto body = [&vector](const char* id, const Vec3& r, const Vec3& v) {
        return test::ObjectSpec{.id = id,
                                .name = id,
                                .physical = R"({"mass_kg": 1e30})",
                                .orbit = R"({"initial_position_km": )" + vector(r) +
                                         R"(, "initial_velocity_km_s": )" + vector(v) + "}"};
    };
    return test::make_system(
        {body("a", r1, v1), body("b", r2, v2)},
        R"({"gravity": {"integrator": "ias15", "time_step_seconds": 600, "softening_km": 0, )"
        R"("max_substeps_per_tick": 1000000}})");
}

TEST(Ias15, RunningBackFromTheEndReturnsToTheStart) {
    // An eccentric mutual orbit, run forward, then from the end state with the velocities
    // reversed: the adaptive steps are not symmetric, but at this precision the way back ends
    // where the way out began.
    const Vec3 r{1e8, 0, 0};
    const Vec3 v{0, 3, 0.5};
    GravityEngine forward;
    forward.initialize(pair_at(r, v, {-r[0], -r[1], -r[2]}, {-v[0], -v[1], -v[2]}));
    const Vec3 start = forward.positions().row(0);
    forward.advance(3e8);
    const auto reversed = [&forward](std::size_t i) {
        const Vec3 u = forward.velocities().row(i);
        return Vec3{-u[0], -u[1], -u[2]};
    };
    GravityEngine back;
    back.initialize(
        pair_at(forward.positions().row(0), reversed(0), forward.positions().row(1), reversed(1)));
    back.advance(3e8);
    EXPECT_LT(norm(minus(back.positions().row(0), start)), 1e-8 * norm(r));
}

TEST(Ias15, AtMostMaxSubstepsStepsACallAndTheLastStepIsShown) {
    GravityEngine engine;
    engine.initialize(eccentric_pair(0.5, R"(, "max_substeps_per_tick": 3)"));
    // Not bound by the fixed-step rule of the shortest period: the first step is the file's.
    EXPECT_EQ(engine.timestep_seconds(), 3600.0);
    const double period = test::orbital_period_seconds(kA);
    const GravityDiagnostics record = engine.advance(period);
    EXPECT_EQ(engine.steps_taken(), 3);
    EXPECT_GT(record.capped_seconds, 0.0);
    EXPECT_EQ(record.advanced_seconds + record.capped_seconds, period);
    EXPECT_EQ(record.simulated_seconds, record.advanced_seconds);
    // Steps grow at most fourfold: 3600 s, then up to 14,400 s, then up to 57,600 s.
    EXPECT_GT(record.timestep_seconds, 3600.0);
    EXPECT_LE(record.timestep_seconds, 57600.0);
    EXPECT_LE(record.advanced_seconds, 3600.0 + 14400.0 + 57600.0);
}

TEST(Ias15, ACollapsingStepStopsWithAnErrorNamingTheBodies) {
    // Two point masses falling straight onto each other, no softening and no radii: the step
    // the control needs shrinks without end as they meet.
    GravityEngine engine;
    engine.initialize(pair_at({1e5, 0, 0}, {0, 0, 0}, {-1e5, 0, 0}, {0, 0, 0}));
    const double free_fall =
        std::numbers::pi / 2.0 * std::sqrt(std::pow(2e5, 3) / (2 * G_KM * 2e30));
    try {
        engine.advance(2 * free_fall);
        FAIL() << "no error";
    } catch (const GravityError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("The ias15 step collapsed"), std::string::npos) << message;
        EXPECT_NE(message.find("a and b"), std::string::npos) << message;
    }
    EXPECT_LT(engine.simulated_seconds(), 2 * free_fall);
    // Stopped once the step the control asks for is far below any useful one, not after
    // crawling on through steps that no longer move the clock.
    EXPECT_LT(engine.steps_taken(), 1000) << engine.timestep_seconds();
}

TEST(Ias15, ThePrecisionKeyIsReadAndChecked) {
    struct Case {
        const char* value; // JSON text, or nullptr for no key
        double epsilon;    // NaN: refused
    };
    const double refused = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {nullptr, 1e-9},    {"1e-12", 1e-12}, {"\"1e-6\"", 1e-6},    {"0", refused},
        {"-1e-9", refused}, {"1", refused},   {"\"fine\"", refused}, {"null", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        const std::string key =
            c.value ? std::string(R"(, "ias15_epsilon": )") + c.value : std::string();
        GravityEngine engine;
        if (std::isnan(c.epsilon)) {
            try {
                engine.initialize(eccentric_pair(0.5, key));
                FAIL() << "accepted";
            } catch (const std::invalid_argument& error) {
                EXPECT_NE(std::string(error.what()).find("physics.gravity.ias15_epsilon"),
                          std::string::npos)
                    << error.what();
            }
            EXPECT_FALSE(engine.initialized());
        } else {
            engine.initialize(eccentric_pair(0.5, key));
            EXPECT_EQ(engine.ias15_epsilon(), c.epsilon);
        }
    }
    GravityEngine engine;
    engine.initialize(eccentric_pair(0.5));
    EXPECT_THROW(engine.set_ias15_epsilon(0.0), std::invalid_argument);
    EXPECT_EQ(engine.ias15_epsilon(), 1e-9);
}

} // namespace
} // namespace vantorel

namespace vantorel {
namespace {

// A damped oscillator, x'' = −ω² x − 2ζω x', has a force that reads the velocity: told so, ias15
// predicts the velocities at its nodes and follows the exact solution to rounding (1e-15 over 20
// periods); handed the step's start velocities instead, it is only first order in the damping
// (4e-2).
TEST(Ias15, VelocityDependentForcesAreIntegratedThroughTheNodeVelocities) {
    constexpr double omega = 1.0; // 1/s
    constexpr double zeta = 0.1;
    const double damped = omega * std::sqrt(1.0 - zeta * zeta);
    const double seconds = 20.0 * 2.0 * std::numbers::pi / omega;
    const auto exact = [&](double t) {
        return std::exp(-zeta * omega * t) *
               (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    };
    const Ias15::Forces forces = [](const Vec3Array& x, const Vec3Array& v, Vec3Array& a) {
        a.resize(x.size());
        a.x[0] = -omega * omega * x.x[0] - 2.0 * zeta * omega * v.x[0];
        a.y[0] = 0.0;
        a.z[0] = 0.0;
    };
    struct Case {
        bool velocity_dependent;
        double at_least;
        double at_most;
    };
    for (const Case c : {Case{true, 0.0, 1e-12}, Case{false, 1e-3, 1.0}}) {
        Vec3Array x;
        Vec3Array v;
        Vec3Array a;
        x.assign_zeros(1);
        v.assign_zeros(1);
        x.x[0] = 1.0;
        forces(x, v, a);
        Ias15 ias15;
        ias15.set_velocity_dependent(c.velocity_dependent);
        ias15.restart(0.1);
        double t = 0.0;
        double largest = 0.0;
        while (seconds - t > 1e-12) {
            const std::optional<double> taken =
                ias15.step(x, v, a, seconds - t, Ias15::kDefaultEpsilon, 1e-9, forces);
            ASSERT_TRUE(taken.has_value());
            t += *taken;
            largest = std::max(largest, std::abs(x.x[0] - exact(t)));
        }
        EXPECT_GE(largest, c.at_least) << c.velocity_dependent;
        EXPECT_LE(largest, c.at_most) << c.velocity_dependent;
    }
}

} // namespace
} // namespace vantorel
