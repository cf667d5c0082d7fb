// The chaos indicator judged by what MEGNO must show: ⟨Y⟩ near 2 on a Kepler orbit and on the
// figure-eight (as REBOUND measures it), growth on the Pythagorean three-body problem, bodies that
// move exactly as without it, its restarts, the integrators that offer it, and variational forces
// that are the derivative of the forces, threaded or not.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "universe/json/json.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/chaos/variational_forces.hpp"
#include "universe/physics/gravity.hpp"

namespace vantorel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

RunSettings settings(Integrator integrator, double step_seconds) {
    RunSettings run;
    run.integrator = integrator;
    run.timestep_seconds = step_seconds;
    run.file_step_seconds = step_seconds;
    run.max_substeps = 100'000'000;
    run.softening_km = 0.0;
    return run;
}

// A Sun and an Earth on a circular orbit of 1 AU; period about 365.25 days.
std::vector<BodyStart> kepler_pair() {
    const double au = 149597870.7;
    const double speed = std::sqrt(G_KM * (1.98847e30 + 5.9722e24) / au);
    return {{"sun", "Sun", 1.98847e30, 0.0, {0, 0, 0}, {0, 0, 0}},
            {"earth", "Earth", 5.9722e24, 0.0, {au, 0, 0}, {0, speed, 0}}};
}

// The Pythagorean problem (Burrau 1913) in units of G = 1: masses 3, 4, 5 at rest at (1, 3),
// (−2, −1), (1, −1), here with the mass unit 1e30 kg and the length unit 1e8 km.
constexpr double kMassUnitKg = 1e30;
constexpr double kLengthUnitKm = 1e8;
const double kTimeUnitSeconds =
    std::sqrt(kLengthUnitKm * kLengthUnitKm * kLengthUnitKm / (G_KM * kMassUnitKg));

std::vector<BodyStart> pythagorean() {
    const auto body = [](const char* id, double mass, double x, double y) {
        return BodyStart{
            id, id, mass * kMassUnitKg, 0.0, {x * kLengthUnitKm, y * kLengthUnitKm, 0}, {0, 0, 0}};
    };
    return {body("a", 3, 1, 3), body("b", 4, -2, -1), body("c", 5, 1, -1)};
}

constexpr double kYear = 365.25 * 86400.0;

// A Sun and two Jupiters on opposite sides, the inner ("a") on a circular orbit of 1 AU, the
// outer ("b") of semi-major axis `ratio` AU and the given eccentricity, starting at apoapsis.
std::vector<BodyStart> jupiter_pair(double ratio, double eccentricity) {
    const double au = 149597870.7;
    const double sun = 1.98847e30;
    const double jupiter = 1.89813e27;
    const double mu = G_KM * (sun + jupiter);
    const double apoapsis = ratio * au * (1.0 + eccentricity);
    const double outer_speed = std::sqrt(mu * (1.0 - eccentricity) / apoapsis);
    return {{"sun", "Sun", sun, 0.0, {0, 0, 0}, {0, 0, 0}},
            {"a", "a", jupiter, 0.0, {au, 0, 0}, {0, std::sqrt(mu / au), 0}},
            {"b", "b", jupiter, 0.0, {-apoapsis, 0, 0}, {0, -outer_speed, 0}}};
}

// Near the 2:1 resonance with an eccentric outer orbit: chaotic with a Lyapunov time of about
// 8 years, yet the planets never pass close (Wisdom–Holman's split holds throughout).
std::vector<BodyStart> resonant_jupiters() {
    return jupiter_pair(1.5, 0.2);
}

struct Case {
    const char* name;
    Integrator integrator;
    double step_seconds;
    // A chaotic system the integrator suits, with a body "a", and the time its runs are
    // counted in.
    std::vector<BodyStart> (*chaotic)() = pythagorean;
    double time_unit_seconds = kTimeUnitSeconds;
};

class ChaosIndicator : public testing::TestWithParam<Case> {};

TEST_P(ChaosIndicator, SettlesAtTwoOnAKeplerOrbit) {
    GravityEngine engine;
    engine.initialize(kepler_pair(), settings(GetParam().integrator, GetParam().step_seconds));
    engine.set_chaos_indicator(true);
    EXPECT_EQ(engine.diagnostics().megno, 0.0);
    EXPECT_EQ(engine.diagnostics().lyapunov_time_s, kInfinity);
    const double year = 365.25 * 86400.0;
    GravityDiagnostics record;
    for (int k = 0; k < 200; ++k) {
        record = engine.advance(year);
    }
    ASSERT_TRUE(record.megno);
    EXPECT_NEAR(*record.megno, 2.0, 0.05);
    // A regular orbit has no exponential growth: any fitted time is far beyond the run.
    EXPECT_GT(*record.lyapunov_time_s, 200.0 * year);
}

TEST_P(ChaosIndicator, LeavesTheBodiesExactlyAsWithoutIt) {
    const Case& c = GetParam();
    RunSettings run = settings(c.integrator, c.step_seconds);
    GravityEngine plain;
    GravityEngine measured;
    plain.initialize(c.chaotic(), run);
    measured.initialize(c.chaotic(), run);
    measured.set_chaos_indicator(true);
    for (int k = 0; k < 5; ++k) {
        plain.advance(2.0 * c.time_unit_seconds);
        measured.advance(2.0 * c.time_unit_seconds);
    }
    EXPECT_EQ(plain.simulated_seconds(), measured.simulated_seconds());
    EXPECT_EQ(plain.steps_taken(), measured.steps_taken());
    EXPECT_TRUE(plain.positions() == measured.positions());
    EXPECT_TRUE(plain.velocities() == measured.velocities());
    EXPECT_FALSE(plain.diagnostics().megno);
}

TEST_P(ChaosIndicator, RestartsWithAPerturbationAndAReset) {
    const Case& c = GetParam();
    GravityEngine engine;
    engine.initialize(c.chaotic(), settings(c.integrator, c.step_seconds));
    engine.set_chaos_indicator(true);
    engine.advance(5.0 * c.time_unit_seconds);
    ASSERT_GT(*engine.diagnostics().megno, 0.0);
    engine.velocity_multiplier("a", 1.0);
    EXPECT_EQ(engine.diagnostics().megno, 0.0);
    EXPECT_EQ(engine.diagnostics().lyapunov_time_s, kInfinity);
    // From the restart on, ⟨Y⟩ is that of a run started there.
    const double after_restart = *engine.advance(c.time_unit_seconds).megno;
    EXPECT_GT(after_restart, 0.0);
    engine.reset();
    EXPECT_EQ(engine.diagnostics().megno, 0.0);
    engine.set_chaos_indicator(false);
    EXPECT_FALSE(engine.advance(c.time_unit_seconds).megno);
}

INSTANTIATE_TEST_SUITE_P(Integrators, ChaosIndicator,
                         testing::Values(Case{"ias15", Integrator::ias15, 3600.0},
                                         Case{"yoshida4", Integrator::yoshida4, 3600.0},
                                         Case{"wisdom_holman", Integrator::wisdom_holman, 86400.0,
                                              resonant_jupiters, kYear}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChaosIndicatorFigureEight, AgreesWithReboundOverAHundredPeriods) {
    SystemModel system = SystemModel::load(std::string(VANTOREL_SOURCE_ROOT) +
                                           "/systems/three_body_figure_eight.json");
    system.physics["gravity"]["max_substeps_per_tick"] = 2147483647;
    GravityEngine engine;
    engine.initialize(system, Integrator::ias15);
    engine.set_chaos_indicator(true);
    const double period = 367.7353 * 86400.0;
    GravityDiagnostics record;
    for (int k = 0; k < 10; ++k) {
        record = engine.advance(10.0 * period);
    }
    // REBOUND's IAS15 from the same state (its own random tangent) gives 2.0434 here.
    EXPECT_NEAR(*record.megno, 2.0434, 0.02);
}

// Only an adaptive step follows its close encounters: the fixed steps lose the energy there.
TEST(ChaosIndicatorPythagorean, GrowsBeforeTheEscape) {
    GravityEngine engine;
    engine.initialize(pythagorean(), settings(Integrator::ias15, 3600.0));
    engine.set_chaos_indicator(true);
    // After the first close encounters ⟨Y⟩ stays near 2 until t ≈ 36, then grows like λt/2
    // until the escape near t = 60 (REBOUND: 2.29 at t = 36, 7.24 and a Lyapunov time of 12 at
    // t = 60).
    const double at_36 = *engine.advance(36.0 * kTimeUnitSeconds).megno;
    const GravityDiagnostics record = engine.advance(24.0 * kTimeUnitSeconds);
    EXPECT_LT(at_36, 3.0);
    EXPECT_GT(*record.megno, 5.0);
    EXPECT_LT(*record.lyapunov_time_s, 20.0 * kTimeUnitSeconds);
    EXPECT_LT(std::abs(record.relative_energy_drift), 1e-9);
}

// Wisdom–Holman's tangent (about its uncorrected state) measures the same ⟨Y⟩ as ias15's on the
// outer Solar System over 10,000 years: both near 2 (REBOUND's WHFast and IAS15 give 2.008 to
// 2.04 there from their random tangents).
TEST(ChaosIndicatorWisdomHolman, AgreesWithIas15OnTheOuterSolarSystem) {
    SystemModel system =
        SystemModel::load(std::string(VANTOREL_TEST_DATA) + "/physics/outer_solar_system.json");
    system.physics["gravity"]["max_substeps_per_tick"] = 2147483647;
    system.physics["gravity"]["time_step_seconds"] = 10.0 * 86400.0;
    double megno[2] = {};
    for (const Integrator integrator : {Integrator::wisdom_holman, Integrator::ias15}) {
        GravityEngine engine;
        engine.initialize(system, integrator);
        engine.set_chaos_indicator(true);
        megno[integrator == Integrator::ias15] = *engine.advance(10'000.0 * kYear).megno;
    }
    EXPECT_NEAR(megno[0], 2.0, 0.05);
    EXPECT_NEAR(megno[0], megno[1], 0.01);
}

// Two Jupiters near the 2:1 resonance are chaotic, and Wisdom–Holman's tangent finds the same
// growth as ias15's; moved apart to a period ratio of 1.57 on circular orbits they are regular.
TEST(ChaosIndicatorWisdomHolman, GrowsAsIas15DoesOnAChaoticPair) {
    const RunSettings planetary = settings(Integrator::wisdom_holman, 5.0 * 86400.0);
    const RunSettings adaptive = settings(Integrator::ias15, 86400.0);
    struct Run {
        std::vector<BodyStart> bodies;
        RunSettings run;
        GravityDiagnostics end{};
    };
    std::vector<Run> runs = {{resonant_jupiters(), planetary},
                             {resonant_jupiters(), adaptive},
                             {jupiter_pair(1.35, 0.0), planetary},
                             {jupiter_pair(1.35, 0.0), adaptive}};
    for (Run& r : runs) {
        GravityEngine engine;
        engine.initialize(r.bodies, r.run);
        engine.set_chaos_indicator(true);
        r.end = engine.advance(400.0 * kYear);
    }
    for (std::size_t k : {0, 1}) {
        EXPECT_GT(*runs[k].end.megno, 15.0) << k;
        EXPECT_LT(*runs[k].end.lyapunov_time_s, 20.0 * kYear) << k;
        EXPECT_LT(std::abs(runs[k].end.relative_energy_drift), 1e-8) << k;
    }
    const double ratio = *runs[0].end.lyapunov_time_s / *runs[1].end.lyapunov_time_s;
    EXPECT_GT(ratio, 1.0 / 1.5);
    EXPECT_LT(ratio, 1.5);
    for (std::size_t k : {2, 3}) {
        EXPECT_NEAR(*runs[k].end.megno, 2.0, 0.05) << k;
        EXPECT_GT(*runs[k].end.lyapunov_time_s, 400.0 * kYear) << k;
    }
}

// ⟨Y⟩ grows like λt/2 (Cincotta & Simó 2000), so the Lyapunov time is 1 / (2 × the slope of
// ⟨Y⟩): on the resonant pair it is near 1/λ measured directly, by the growth of the distance to
// a neighbouring run brought back to 1e-3 (km and km/s) every year (Benettin's method). Half that
// slope, as REBOUND's reb_simulation_lyapunov reads it, would give twice the time.
TEST(ChaosIndicatorLyapunovTime, IsTheInverseOfTheExponentOfNeighbouringRuns) {
    const RunSettings run = settings(Integrator::ias15, 86400.0);
    const std::vector<BodyStart> start = resonant_jupiters();
    GravityEngine measured;
    measured.initialize(start, run);
    measured.set_chaos_indicator(true);
    constexpr double kApart = 1e-3;
    std::vector<double> offset(6 * start.size());
    for (std::size_t k = 0; k < offset.size(); ++k) {
        offset[k] = kApart * std::sin(1.7 * static_cast<double>(k) + 0.3) / 3.0;
    }
    double log_growth = 0.0;
    constexpr int kYears = 600;
    for (int year = 0; year < kYears; ++year) {
        std::vector<BodyStart> beside = start;
        for (std::size_t i = 0; i < beside.size(); ++i) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                beside[i].position_km[axis] =
                    measured.positions().row(i)[axis] + offset[6 * i + axis];
                beside[i].velocity_km_s[axis] =
                    measured.velocities().row(i)[axis] + offset[6 * i + 3 + axis];
            }
        }
        GravityEngine neighbour;
        neighbour.initialize(beside, run);
        measured.advance(kYear);
        neighbour.advance(kYear);
        double squares = 0.0;
        for (std::size_t i = 0; i < beside.size(); ++i) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                offset[6 * i + axis] =
                    neighbour.positions().row(i)[axis] - measured.positions().row(i)[axis];
                offset[6 * i + 3 + axis] =
                    neighbour.velocities().row(i)[axis] - measured.velocities().row(i)[axis];
                squares += offset[6 * i + axis] * offset[6 * i + axis] +
                           offset[6 * i + 3 + axis] * offset[6 * i + 3 + axis];
            }
        }
        const double apart = std::sqrt(squares);
        log_growth += std::log(apart / kApart);
        for (double& value : offset) {
            value *= kApart / apart;
        }
    }
    const double lambda = log_growth / (kYears * kYear);
    const double fitted = 1.0 / *measured.diagnostics().lyapunov_time_s;
    EXPECT_GT(fitted, lambda / 1.5);
    EXPECT_LT(fitted, lambda * 1.5);
}

TEST(ChaosIndicatorIntegrators, VelocityVerletDoesNotOfferIt) {
    GravityEngine engine;
    EXPECT_THROW(engine.set_chaos_indicator(true), GravityError);
    engine.initialize(kepler_pair(), settings(Integrator::velocity_verlet, 3600.0));
    try {
        engine.set_chaos_indicator(true);
        FAIL() << "velocity Verlet took the chaos indicator";
    } catch (const GravityError& error) {
        EXPECT_STREQ(
            error.what(),
            "The chaos indicator (MEGNO) needs the yoshida4, ias15 or wisdom_holman integrator.");
    }
    EXPECT_FALSE(engine.chaos_indicator());
    EXPECT_FALSE(engine.diagnostics().megno);
}

// Scattered bodies of unequal masses, deterministic.
Vec3Array scattered(std::size_t n, double scale, unsigned seed) {
    Vec3Array a;
    a.assign_zeros(n);
    unsigned state = seed;
    const auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return static_cast<double>(state >> 8) / static_cast<double>(1U << 24) - 0.5;
    };
    for (std::size_t i = 0; i < n; ++i) {
        a.set_row(i, {scale * next(), scale * next(), scale * next()});
    }
    return a;
}

TEST(VariationalForces, AreTheDerivativeOfTheForcesThreadedOrNot) {
    for (const std::size_t n : {std::size_t{5}, SoftenedForces::kThreadedFromBodies + 3}) {
        const Vec3Array r = scattered(n, 1e6, 7);
        const Vec3Array t = scattered(n, 1.0, 11);
        std::vector<double> m(n);
        for (std::size_t i = 0; i < n; ++i) {
            m[i] = 1e24 * static_cast<double>(1 + i % 5);
        }
        const double softening = 10.0;
        Vec3Array serial;
        Vec3Array threaded;
        VariationalForces(std::make_shared<WorkerPool>(0))
            .compute(r, t, m, G_KM, softening, serial);
        VariationalForces(std::make_shared<WorkerPool>(3))
            .compute(r, t, m, G_KM, softening, threaded);
        EXPECT_TRUE(serial == threaded) << n << " bodies";
        // The central difference of the plain forces along the tangent, step h km.
        const double h = 1.0;
        Vec3Array ahead = r;
        Vec3Array behind = r;
        for (std::size_t i = 0; i < n; ++i) {
            ahead.set_row(i, {r.x[i] + h * t.x[i], r.y[i] + h * t.y[i], r.z[i] + h * t.z[i]});
            behind.set_row(i, {r.x[i] - h * t.x[i], r.y[i] - h * t.y[i], r.z[i] - h * t.z[i]});
        }
        Vec3Array a_ahead;
        Vec3Array a_behind;
        reference_accelerations(ahead, m, G_KM, softening, a_ahead);
        reference_accelerations(behind, m, G_KM, softening, a_behind);
        for (std::size_t i = 0; i < n; i += n / 5) {
            const double expected = (a_ahead.x[i] - a_behind.x[i]) / (2.0 * h);
            EXPECT_NEAR(serial.x[i], expected, 1e-6 * std::abs(expected) + 1e-30) << i;
        }
    }
}

} // namespace
} // namespace vantorel
