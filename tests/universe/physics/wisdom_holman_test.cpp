// The Wisdom–Holman integrator judged by what it promises: a Kepler drift that is the exact
// two-body motion for any eccentricity and any drift length, a two-body run exact to rounding at
// any step, an energy error that the symplectic corrector takes down order by order, a run that
// looking at does not change, and whole steps whatever the calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "gravity_systems.hpp"
#include "same_bits_on_threads.hpp"
#include "universe/physics/compensated_sum.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/wisdom_holman/kepler_drift.hpp"
#include "universe/physics/wisdom_holman/wisdom_holman_stepper.hpp"

namespace vantorel {
namespace {

using wisdom_holman::kepler_drift;
using wisdom_holman::KeplerIncrement;

// Units of the drift tests: periapsis at 1 (the ellipse's a = 1 / (1 − e)), μ = 4π² as the
// drift reads it.
const double kMu = 4.0 * std::numbers::pi * std::numbers::pi;
constexpr long double kPi = std::numbers::pi_v<long double>;

struct ExactState {
    long double x, y;
};

// A body at periapsis (on +x, moving along +y), rounded to double as the drift sees it.
struct DriftedBody {
    Vec3 position{}, velocity{}, position_error{}, velocity_error{};

    // The state summed with compensation, as the stepper keeps its Jacobi state.
    void drift(double dt) {
        const KeplerIncrement change = kepler_drift(kMu, position, velocity, dt);
        for (int axis = 0; axis < 3; ++axis) {
            compensated_add(position[axis], position_error[axis], change.position_km[axis]);
            compensated_add(velocity[axis], velocity_error[axis], change.velocity_km_s[axis]);
        }
    }
};

DriftedBody at_periapsis(double e) {
    DriftedBody body;
    body.position = {1.0, 0.0, 0.0};
    body.velocity = {0.0, std::sqrt(kMu * (1.0 + e)), 0.0};
    return body;
}

// The exact motion of that rounded start after time t, solved in long double: Kepler's equation
// for the ellipse, its hyperbolic form beyond e = 1.
ExactState exact_from(const DriftedBody& start, long double t) {
    const long double mu = kMu;
    const long double rp = start.position[0];
    const long double vp = start.velocity[1];
    const long double inverse_a = 2.0L / rp - vp * vp / mu; // 1/a, negative on a hyperbola
    const long double e = rp * vp * vp / mu - 1.0L;
    const long double a = 1.0L / std::abs(inverse_a);
    const long double n = std::sqrt(mu / (a * a * a));
    if (inverse_a > 0.0L) {
        long double mean = std::fmod(n * t, 2.0L * kPi);
        long double anomaly = e < 0.8L ? mean : kPi;
        for (int i = 0; i < 100; ++i) {
            const long double change =
                (anomaly - e * std::sin(anomaly) - mean) / (1.0L - e * std::cos(anomaly));
            anomaly -= change;
            if (std::abs(change) < 1e-19L) {
                break;
            }
        }
        return {a * (std::cos(anomaly) - e), a * std::sqrt(1.0L - e * e) * std::sin(anomaly)};
    }
    const long double mean = n * t;
    long double anomaly = std::asinh(mean / e);
    for (int i = 0; i < 200; ++i) {
        const long double change =
            (e * std::sinh(anomaly) - anomaly - mean) / (e * std::cosh(anomaly) - 1.0L);
        anomaly -= change;
        if (std::abs(change) < 1e-19L * std::max(1.0L, std::abs(anomaly))) {
            break;
        }
    }
    return {a * (e - std::cosh(anomaly)), a * std::sqrt(e * e - 1.0L) * std::sinh(anomaly)};
}

// The orbit's size: a for an ellipse, the distance on a hyperbola.
long double orbit_size(double e, const ExactState& at) {
    return e < 1.0 ? 1.0L / (1.0L - e) : std::max(1.0L, std::hypot(at.x, at.y));
}

struct DriftCase {
    double eccentricity;
    double step; // periods of the ellipse; time units on the hyperbola
    int steps;
    // Of the orbit's size. A state of e = 0.99 rounded to double near periapsis carries an energy
    // (1 + e) / (1 − e) = 199 times less exact than a circle's: its own rounding, not the drift's.
    double tolerance = 1e-12;

    double step_time() const {
        return eccentricity < 1.0 ? step * std::pow(1.0 / (1.0 - eccentricity), 1.5) : step;
    }
};

class KeplerDriftAgainstTheExactSolution : public ::testing::TestWithParam<DriftCase> {};

// The position after every drift against the exact one, to 1e-12 of the orbit's size (the
// distance, on the hyperbola). Spans are those over which double precision can hold the phase:
// the rounding of each drift's end state shifts the period by about 1e-16, which loses 1e-12 of
// phase within a few hundred orbits.
TEST_P(KeplerDriftAgainstTheExactSolution, StaysOnTheExactOrbit) {
    const DriftCase c = GetParam();
    DriftedBody body = at_periapsis(c.eccentricity);
    const DriftedBody start = body;
    double worst = 0.0;
    for (int k = 1; k <= c.steps; ++k) {
        body.drift(c.step_time());
        const ExactState exact = exact_from(start, k * static_cast<long double>(c.step_time()));
        const double error =
            static_cast<double>(std::hypot(body.position[0] - exact.x, body.position[1] - exact.y) /
                                orbit_size(c.eccentricity, exact));
        worst = std::max(worst, error);
        ASSERT_EQ(body.position[2], 0.0);
    }
    EXPECT_LT(worst, c.tolerance) << "e " << c.eccentricity << " step " << c.step;
}

INSTANTIATE_TEST_SUITE_P(TinyAndHugeSteps, KeplerDriftAgainstTheExactSolution,
                         ::testing::Values(DriftCase{0.0, 1e-6, 20000}, DriftCase{0.5, 1e-6, 20000},
                                           DriftCase{0.99, 1e-6, 20000}, DriftCase{0.0, 31.3125, 4},
                                           DriftCase{0.5, 31.3125, 4}, DriftCase{0.99, 31.3125, 2},
                                           DriftCase{0.99, 0.4921875, 2},
                                           DriftCase{1.5, 1e-6, 20000},
                                           DriftCase{1.5, 1000.125, 1000},
                                           DriftCase{1.5, 0.0078125, 100000}));

// Over a million orbits the orbit itself (its energy, angular momentum and eccentricity vector)
// keeps to 1e-12 (e = 0.99: to its rounding, see DriftCase), in drifts of a seventh of an orbit
// and in drifts of a thousand orbits. Its phase cannot: a period known to 1e-16 is off by 1e-10
// of an orbit after a million.
class KeplerDriftOverAMillionOrbits : public ::testing::TestWithParam<DriftCase> {};

struct OrbitInvariants {
    long double energy, angular_momentum, ex, ey;
};

OrbitInvariants invariants(const DriftedBody& body) {
    const long double x = body.position[0], y = body.position[1];
    const long double vx = body.velocity[0], vy = body.velocity[1];
    const long double r = std::hypot(x, y);
    const long double h = x * vy - y * vx;
    const long double mu = kMu;
    return {0.5L * (vx * vx + vy * vy) - mu / r, h, vy * h / mu - x / r, -vx * h / mu - y / r};
}

TEST_P(KeplerDriftOverAMillionOrbits, KeepsTheOrbit) {
    const DriftCase c = GetParam();
    DriftedBody body = at_periapsis(c.eccentricity);
    const OrbitInvariants start = invariants(body);
    for (int k = 0; k < c.steps; ++k) {
        body.drift(c.step_time());
    }
    const OrbitInvariants end = invariants(body);
    EXPECT_LT(std::abs(static_cast<double>((end.energy - start.energy) / start.energy)),
              c.tolerance);
    EXPECT_LT(std::abs(static_cast<double>((end.angular_momentum - start.angular_momentum) /
                                           start.angular_momentum)),
              c.tolerance);
    // The eccentricity vector is the orbit's orientation and shape: its change times a is a
    // length on the orbit.
    EXPECT_LT(static_cast<double>(std::hypot(end.ex - start.ex, end.ey - start.ey)), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Orbits, KeplerDriftOverAMillionOrbits,
                         ::testing::Values(DriftCase{0.0, 0.1373, 7283321},
                                           DriftCase{0.5, 0.1373, 7283321},
                                           DriftCase{0.99, 0.1373, 7283321, 2e-10},
                                           DriftCase{0.0, 1000.1234567, 1000},
                                           DriftCase{0.5, 1000.1234567, 1000},
                                           DriftCase{0.99, 1000.1234567, 1000, 2e-10}));

// Ten million drifts of a thirty-third of an orbit, solved on the short path in double with its G
// functions in long double: a drift rounded in double there walks the energy away linearly
// (above 1e-12 by the end).
INSTANTIATE_TEST_SUITE_P(ShortDrifts, KeplerDriftOverAMillionOrbits,
                         ::testing::Values(DriftCase{0.0, 0.03, 10000000},
                                           DriftCase{0.5, 0.03, 10000000}));

TEST(KeplerDrift, BackwardUndoesForward) {
    DriftedBody body = at_periapsis(0.9);
    const Vec3 start = body.position;
    body.drift(0.3);
    body.drift(-0.3);
    EXPECT_LT(test::norm(test::minus(body.position, start)), 1e-14);
}

// The drift of many rows at once is the drift of each alone, to the bit: short and long drifts,
// ellipses and a hyperbola, a body at the attractor, a row without mass to pull it.
TEST(KeplerDrift, ManyRowsAtOnceGiveTheBitsOfOneAtATime) {
    struct Row {
        double mu;
        Vec3 position, velocity;
    };
    const std::vector<Row> rows = {
        {0.0, {}, {}}, // row 0 is left alone
        {kMu, {1.0, 0.0, 0.0}, {0.0, 2.0 * std::numbers::pi, 0.0}},
        {kMu, {0.3, -0.9, 0.1}, {5.0, 1.2, -0.4}},
        {2.0 * kMu, {-2.0, 0.5, 0.0}, {0.0, -9.0, 3.0}}, // hyperbolic
        {kMu, {0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}},         // at the attractor
        {0.0, {1.0, 1.0, 0.0}, {0.5, 0.0, 0.0}},         // no attractor
        {kMu, {10.0, 0.0, 0.0}, {0.0, 0.1, 0.0}},        // near the apoapsis of e ≈ 1
        {kMu, {1.0, 0.2, 0.3}, {-1.0, 6.0, 0.5}},
        {kMu, {0.7, 0.7, 0.0}, {-4.0, 4.5, 0.2}},
        {kMu, {1.1, 0.0, -0.2}, {0.3, 5.5, 1.0}}, // a second group of rows
    };
    Vec3Array x, v;
    x.resize(rows.size());
    v.resize(rows.size());
    std::vector<double> mu;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        x.set_row(i, rows[i].position);
        v.set_row(i, rows[i].velocity);
        mu.push_back(rows[i].mu);
    }
    for (const double dt : {1e-4, -0.003, 0.02, 0.37, 12.5}) {
        SCOPED_TRACE(dt);
        Vec3Array dx, dv;
        wisdom_holman::kepler_drifts(mu, x, v, dt, 1, dx, dv);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const KeplerIncrement alone = kepler_drift(mu[i], x.row(i), v.row(i), dt);
            EXPECT_EQ(dx.row(i), alone.position_km);
            EXPECT_EQ(dv.row(i), alone.velocity_km_s);
        }
    }
}

double energy_of(const GravityEngine& engine, const Vec3Array& x, const Vec3Array& v) {
    const std::vector<double>& m = engine.masses();
    double energy = 0.0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        energy += 0.5 * m[i] * (v.x[i] * v.x[i] + v.y[i] * v.y[i] + v.z[i] * v.z[i]);
        for (std::size_t j = i + 1; j < m.size(); ++j) {
            energy -= G_KM * m[i] * m[j] / distance_km(x, i, j);
        }
    }
    return energy;
}

SystemModel outer_solar_system() {
    return SystemModel::load(std::string(VANTOREL_TEST_DATA) + "/physics/outer_solar_system.json");
}

// The corrector of each order on the outer Solar System, at 200-day steps over 2,000 years: the
// error of first order in the planets' masses falls with the order, down towards the error of
// second order that no corrector of this kind removes.
TEST(WisdomHolman, CorrectedErrorFallsWithTheCorrectorOrder) {
    GravityEngine engine;
    engine.initialize(outer_solar_system(), Integrator::velocity_verlet);
    const double step = 200.0 * 86400.0;
    const double start_energy = energy_of(engine, engine.positions(), engine.velocities());
    std::vector<double> errors;
    for (const int order : {1, 3, 5, 7, 11}) {
        wisdom_holman::WisdomHolmanStepper stepper;
        stepper.restart(engine.positions(), engine.velocities(), engine.masses(), step, order);
        Vec3Array x, v;
        double worst = 0.0;
        for (int k = 1; k <= 3650; ++k) {
            stepper.step();
            if (k % 10 == 0) {
                stepper.state_after(0.0, x, v);
                worst = std::max(worst, std::abs(energy_of(engine, x, v) / start_energy - 1.0));
            }
        }
        errors.push_back(worst);
    }
    EXPECT_LT(errors[1], errors[0] / 10.0);
    for (std::size_t k = 2; k < errors.size(); ++k) {
        EXPECT_LT(errors[k], errors[k - 1] / 1.5) << "order index " << k;
    }
}

// Star and planet: no interaction is left, so the run is the exact Kepler motion at any step.
class WisdomHolmanTwoBody : public ::testing::TestWithParam<double> {};

TEST_P(WisdomHolmanTwoBody, IsExactToRounding) {
    const double a = 1.5e8;
    SystemModel system = test::star_and_planet(a, 0.6, 10);
    system.physics = parse_json(R"({"gravity": {"integrator": "wisdom_holman", )"
                                R"("time_step_seconds": )" +
                                format_real(GetParam() * test::orbital_period_seconds(a)) +
                                R"(, "max_substeps_per_tick": 100000, "softening_km": 0}})");
    GravityEngine engine;
    engine.initialize(system);
    const Vec3 start = test::minus(engine.positions().row(1), engine.positions().row(0));
    const double period = test::orbital_period_seconds(a);
    for (int orbit = 0; orbit < 50; ++orbit) {
        const GravityDiagnostics record = engine.advance(period);
        EXPECT_LT(std::abs(record.relative_energy_drift), 1e-13);
    }
    const Vec3 end = test::minus(engine.positions().row(1), engine.positions().row(0));
    EXPECT_LT(test::norm(test::minus(end, start)), 1e-11 * a);
}

INSTANTIATE_TEST_SUITE_P(AnyStep, WisdomHolmanTwoBody, ::testing::Values(1e-3, 0.1, 0.37, 3.7));

// Looking at the state (the corrector on a copy) never changes the run, and the time cut into
// calls of any length gives the same whole steps.
TEST(WisdomHolman, LookingDoesNotChangeTheRun) {
    const SystemModel system = outer_solar_system();
    GravityEngine once;
    once.initialize(system);
    GravityEngine often;
    often.initialize(system);
    const double span = 100.0 * 365.25 * 86400.0;
    once.advance(span);
    for (int call = 0; call < 1000; ++call) {
        often.advance(span / 1000.0);
    }
    EXPECT_EQ(once.steps_taken(), often.steps_taken());
    for (std::size_t i = 0; i < once.masses().size(); ++i) {
        EXPECT_LT(test::norm(test::minus(once.positions().row(i), often.positions().row(i))),
                  1e-9 * test::norm(once.positions().row(i)) + 1e-3);
    }
}

TEST(WisdomHolman, StepsAtATenthOfTheShortestPeriod) {
    SystemModel system = test::star_and_planet(1.5e8, 0.0, 10);
    system.physics = parse_json(R"({"gravity": {"time_step_seconds": 1e9}})");
    GravityEngine engine;
    engine.initialize(system, Integrator::wisdom_holman);
    EXPECT_NEAR(engine.timestep_seconds(), test::orbital_period_seconds(1.5e8) / 10.0, 1e-3);
    engine.initialize(system, Integrator::yoshida4);
    EXPECT_NEAR(engine.timestep_seconds(), test::orbital_period_seconds(1.5e8) / 120.0, 1e-3);
}

// A perturbation restarts the stepper from the shown state: the drift restarts from 0 and the
// run goes on near it.
TEST(WisdomHolman, RestartsAfterAPerturbation) {
    GravityEngine engine;
    engine.initialize(outer_solar_system());
    engine.advance(50.0 * 365.25 * 86400.0);
    engine.velocity_multiplier(engine.object_ids()[2], 1.001);
    const GravityDiagnostics record = engine.advance(50.0 * 365.25 * 86400.0);
    EXPECT_LT(std::abs(record.relative_energy_drift), 1e-10);
}

// The corrected map is time-symmetric to first order in the planets' masses: the outer Solar
// System run 1,000 years forward, turned around and run back returns to its start.
TEST(WisdomHolman, ForwardThenBackwardReturnsToTheStart) {
    GravityEngine engine;
    engine.initialize(outer_solar_system());
    const Vec3Array start = engine.positions();
    const double span = 1000.0 * 365.25 * 86400.0;
    engine.advance(span);
    std::vector<BodyStart> turned;
    for (std::size_t i = 0; i < engine.masses().size(); ++i) {
        const Vec3 v = engine.velocities().row(i);
        turned.push_back({engine.object_ids()[i],
                          engine.names()[i],
                          engine.masses()[i],
                          0.0,
                          engine.positions().row(i),
                          {-v[0], -v[1], -v[2]}});
    }
    RunSettings settings;
    settings.integrator = Integrator::wisdom_holman;
    settings.timestep_seconds = engine.timestep_seconds();
    settings.max_substeps = engine.max_substeps();
    settings.softening_km = 0.0;
    GravityEngine backward;
    backward.initialize(turned, settings);
    backward.advance(span);
    for (std::size_t i = 0; i < start.size(); ++i) {
        EXPECT_LT(test::norm(test::minus(backward.positions().row(i), start.row(i))),
                  1e-9 * test::norm(start.row(i)) + 1.0)
            << engine.names()[i];
    }
}

// A moon is what Wisdom–Holman treats poorly: the engine names it (the first body off the rule)
// for the initialization status; the outer Solar System breaks no rule.
TEST(WisdomHolman, NamesTheFirstBodyOfAHierarchy) {
    GravityEngine planets;
    planets.initialize(outer_solar_system());
    EXPECT_FALSE(planets.planetary_rule_break());

    SystemModel with_moon = test::star_and_planet(1.5e8, 0.0, 10);
    with_moon.objects.push_back(test::make_object({.id = "moon",
                                                   .name = "Moon",
                                                   .parent = "earth",
                                                   .physical = R"({"mass_kg": 7.342e22})",
                                                   .orbit = R"({"semi_major_axis_km": 384400})"}));
    with_moon.objects.push_back(test::make_object({.id = "mars",
                                                   .name = "Mars",
                                                   .parent = "sun",
                                                   .physical = R"({"mass_kg": 6.4e23})",
                                                   .orbit = R"({"semi_major_axis_km": 2.28e8})"}));
    GravityEngine engine;
    engine.initialize(with_moon, Integrator::wisdom_holman);
    ASSERT_TRUE(engine.planetary_rule_break());
    EXPECT_EQ(wisdom_holman::planetary_rule_text(*engine.planetary_rule_break(), engine.names())
                  .substr(0, 26),
              "Moon is pulled by Earth wi");

    SystemModel binary = test::star_and_planet(1.5e8, 0.0, 10);
    binary.objects[1].physical = parse_json(R"({"mass_kg": 1e30})");
    engine.initialize(binary, Integrator::wisdom_holman);
    ASSERT_TRUE(engine.planetary_rule_break());
    EXPECT_FALSE(engine.planetary_rule_break()->puller);
    EXPECT_EQ(engine.planetary_rule_break()->body, 1u);
    engine.initialize(binary, Integrator::ias15); // the note belongs to Wisdom–Holman alone
    EXPECT_FALSE(engine.planetary_rule_break());
}

// A head-on passage through the star (no angular momentum) is a collision orbit: onto a star with
// a surface the run stops at the contact as for the other integrators; between point bodies the
// drift follows the orbit's regular continuation (straight back out) and the run goes on, its
// state finite. A body started at the star's centre is refused before the run.
TEST(WisdomHolman, AHeadOnPassageThroughTheStar) {
    struct Case {
        const char* label;
        const char* star_radius_km;
        const char* planet_start; // orbit record of the planet
        std::string event;
    };
    const std::vector<Case> cases = {
        {"falls from rest", "695700", R"({"initial_position_km": [1.5e8, 0, 0]})",
         "Physical contact detected: Star / Planet"},
        {"thrown straight out and back", "695700",
         R"({"initial_position_km": [1.5e8, 0, 0], "initial_velocity_km_s": [20, 0, 0]})",
         "Physical contact detected: Star / Planet"},
        {"falls from rest onto a point star", "0", R"({"initial_position_km": [1.5e8, 0, 0]})", ""},
        {"point bodies thrown out and back", "0",
         R"({"initial_position_km": [1.5e8, 0, 0], "initial_velocity_km_s": [20, 0, 0]})", ""},
        {"started at the star", "0",
         R"({"initial_position_km": [0, 0, 0], "initial_velocity_km_s": [0, 30, 0]})", "refused"},
    };
    const double span = 400.0 * 86400.0; // s; the fall from 1 AU takes 65 days
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SystemModel system = test::make_system(
            {{.id = "star",
              .name = "Star",
              .type = "star",
              .physical =
                  std::string(R"({"mass_kg": 1.98847e30, "radius_km": )") + c.star_radius_km + "}",
              .orbit = R"({"initial_position_km": [0, 0, 0]})"},
             {.id = "planet",
              .name = "Planet",
              .physical = R"({"mass_kg": 6e24, "radius_km": 0})",
              .orbit = c.planet_start}},
            R"({"gravity": {"integrator": "wisdom_holman", "time_step_seconds": 3600, )"
            R"("max_substeps_per_tick": 100000, "softening_km": 0}})");
        GravityEngine engine;
        if (c.event == "refused") {
            EXPECT_THROW(engine.initialize(system), GravityError);
            continue;
        }
        engine.initialize(system);
        const GravityDiagnostics record = engine.advance(span);
        EXPECT_EQ(record.last_event, c.event);
        EXPECT_EQ(record.simulated_seconds < span, !c.event.empty());
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(std::isfinite(test::norm(engine.positions().row(i))));
            EXPECT_TRUE(std::isfinite(test::norm(engine.velocities().row(i))));
        }
        if (c.event.empty()) {
            // Out again: the planet is back beyond a tenth of its start distance.
            EXPECT_GT(test::norm(test::minus(engine.positions().row(1), engine.positions().row(0))),
                      1.5e7);
        }
    }
}

// A star and a belt of 600 small bodies, enough for the worker pool to share the energy sums and
// the contact scans: the run is the same bits on any number of threads.
TEST(WisdomHolman, GivesTheSameBitsOnAnyNumberOfThreads) {
    std::mt19937_64 random(600);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double sun_mass_kg = 1.98847e30;
    std::vector<BodyStart> bodies{{"star", "Star", sun_mass_kg, 695700.0, {}, {}}};
    for (int i = 0; i < 600; ++i) {
        const double a_km = (2.0 + 1.5 * unit(random)) * 1.496e8;
        const double phase = 2.0 * std::numbers::pi * unit(random);
        const double tilt = 0.05 * (unit(random) - 0.5);
        const double speed_km_s = std::sqrt(G_KM * sun_mass_kg / a_km);
        const std::string id = "b" + std::to_string(i);
        bodies.push_back(
            {id,
             id,
             1e20 * (1.0 + unit(random)),
             100.0,
             {a_km * std::cos(phase), a_km * std::sin(phase), 0.0},
             {-speed_km_s * std::sin(phase) * std::cos(tilt),
              speed_km_s * std::cos(phase) * std::cos(tilt), speed_km_s * std::sin(tilt)}});
    }
    RunSettings settings;
    settings.integrator = Integrator::wisdom_holman;
    settings.timestep_seconds = 20.0 * 86400.0;
    settings.max_substeps = 1000;
    settings.softening_km = 0.0;
    test::expect_same_bits_on_threads({1, 2, 4, 8}, [&](GravityEngine& engine) {
        std::vector<GravityDiagnostics> records{engine.initialize(bodies, settings)};
        records.push_back(engine.advance(150.0 * 86400.0));
        records.push_back(engine.advance(205.0 * 86400.0)); // ends between whole steps
        return records;
    });
}

} // namespace
} // namespace vantorel
