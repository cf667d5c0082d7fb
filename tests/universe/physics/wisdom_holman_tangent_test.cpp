// The tangent maps of the Wisdom–Holman step judged against what they are the derivative of: the
// Kepler drift's against central differences of kepler_drift on every kind of orbit and drift,
// and the whole step's against the difference of two stepped runs started a little apart.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "universe/physics/constants.hpp"
#include "universe/physics/wisdom_holman/kepler_drift.hpp"
#include "universe/physics/wisdom_holman/tangent_drift.hpp"
#include "universe/physics/wisdom_holman/wisdom_holman_stepper.hpp"

namespace vantorel {
namespace {

using wisdom_holman::JacobiFrame;
using wisdom_holman::kepler_drift;
using wisdom_holman::KeplerIncrement;
using wisdom_holman::tangent_kepler_drift;
using wisdom_holman::WisdomHolmanStepper;

constexpr double kMu = 1.32712e11; // km³/s², the Sun's
constexpr double kAu = 1.495978707e8;

struct DriftCase {
    const char* name;
    double eccentricity;
    double true_anomaly_deg;
    double inclination_deg;
    double drift_periods; // of the orbit; of the periapsis passage's time scale on a hyperbola
};

// The start of an orbit of periapsis distance 1 AU at the given true anomaly, its plane tilted
// about the x axis.
std::array<Vec3, 2> orbit_state(const DriftCase& c) {
    const double p = kAu * (1.0 + c.eccentricity);
    const double nu = c.true_anomaly_deg * std::numbers::pi / 180.0;
    const double r = p / (1.0 + c.eccentricity * std::cos(nu));
    const double k = std::sqrt(kMu / p);
    const double tilt = c.inclination_deg * std::numbers::pi / 180.0;
    const auto tilted = [tilt](double x, double y) {
        return Vec3{x, y * std::cos(tilt), y * std::sin(tilt)};
    };
    return {tilted(r * std::cos(nu), r * std::sin(nu)),
            tilted(-k * std::sin(nu), k * (c.eccentricity + std::cos(nu)))};
}

double drift_seconds(const DriftCase& c) {
    const double scale = c.eccentricity < 1.0 ? kAu / (1.0 - c.eccentricity) : kAu;
    return c.drift_periods * 2.0 * std::numbers::pi * std::sqrt(scale * scale * scale / kMu);
}

class TangentKeplerDrift : public ::testing::TestWithParam<DriftCase> {};

// Each of the six columns of the drift's Jacobian against the central difference of the drift
// along that direction (steps of 1e-6 of the orbit's distance and speed): they agree to 1e-7 of
// the column's size, the difference's own truncation and rounding.
TEST_P(TangentKeplerDrift, IsTheDerivativeOfTheDrift) {
    const DriftCase& c = GetParam();
    const auto [x, v] = orbit_state(c);
    const double t = drift_seconds(c);
    const double position_step = 1e-6 * length(x);
    const double velocity_step = 1e-6 * length(v);
    for (int column = 0; column < 6; ++column) {
        Vec3 dx{};
        Vec3 dv{};
        (column < 3 ? dx : dv)[column % 3] = 1.0;
        const double step = column < 3 ? position_step : velocity_step;
        const auto moved = [&](double sign) {
            Vec3 x1 = x;
            Vec3 v1 = v;
            (column < 3 ? x1 : v1)[column % 3] += sign * step;
            const KeplerIncrement change = kepler_drift(kMu, x1, v1, t);
            return std::array<Vec3, 2>{plus(x1, change.position_km),
                                       plus(v1, change.velocity_km_s)};
        };
        const std::array<Vec3, 2> ahead = moved(1.0);
        const std::array<Vec3, 2> behind = moved(-1.0);
        tangent_kepler_drift(kMu, x, v, t, dx, dv);
        // std::max below would pass over a NaN.
        ASSERT_TRUE(std::isfinite(length(dx)) && std::isfinite(length(dv))) << "column " << column;
        // Positions per km and velocities per km/s are compared in the orbit's own units.
        const double time_scale = length(x) / length(v);
        double size = 0.0;
        double error = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double expected_x = (ahead[0][axis] - behind[0][axis]) / (2.0 * step);
            const double expected_v = (ahead[1][axis] - behind[1][axis]) / (2.0 * step);
            size = std::max({size, std::abs(expected_x), std::abs(expected_v) * time_scale});
            error = std::max({error, std::abs(dx[axis] - expected_x),
                              std::abs(dv[axis] - expected_v) * time_scale});
        }
        EXPECT_LT(error, 1e-7 * size) << "column " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orbits, TangentKeplerDrift,
    ::testing::Values(DriftCase{"circle_a_twentieth", 0.0, 30.0, 0.0, 0.05},
                      DriftCase{"ellipse_tilted", 0.3, 100.0, 20.0, 0.13},
                      DriftCase{"ellipse_backwards", 0.3, 250.0, 5.0, -0.21},
                      DriftCase{"ellipse_past_whole_periods", 0.5, 40.0, 10.0, 3.7},
                      DriftCase{"eccentric_through_periapsis", 0.95, -20.0, 0.0, 0.01},
                      DriftCase{"near_parabola", 0.9999, -10.0, 30.0, 0.003},
                      DriftCase{"hyperbola", 1.8, -40.0, 15.0, 0.4},
                      DriftCase{"hyperbola_far_out", 1.2, 60.0, 0.0, 20.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TangentKeplerDrift, IsAStraightLineWithoutAnAttractor) {
    Vec3 dx{1.0, 2.0, 3.0};
    Vec3 dv{0.5, -0.25, 0.0};
    tangent_kepler_drift(0.0, {kAu, 0, 0}, {0, 30, 0}, 10.0, dx, dv);
    EXPECT_EQ(dx, (Vec3{6.0, -0.5, 3.0}));
    EXPECT_EQ(dv, (Vec3{0.5, -0.25, 0.0}));
}

// Rows at once, across more than one group of them, give each row's own map to the bit; the row
// before first_row is left alone.
TEST(TangentKeplerDrifts, AreEachRowsOwnMap) {
    const std::vector<DriftCase> orbits = {
        {"circle", 0.0, 30.0, 0.0, 0.0},
        {"ellipse", 0.3, 100.0, 20.0, 0.0},
        {"backwards", 0.3, 250.0, 5.0, 0.0},
        {"eccentric", 0.95, -20.0, 0.0, 0.0},
        {"near_parabola", 0.9999, -10.0, 30.0, 0.0},
        {"hyperbola", 1.8, -40.0, 15.0, 0.0},
        {"far_out", 1.2, 60.0, 0.0, 0.0},
        {"tilted", 0.5, 40.0, 10.0, 0.0},
        {"second_group", 0.1, 170.0, 60.0, 0.0},
    };
    const std::size_t n = orbits.size() + 3; // row 0, the orbits, one without an attractor
    Vec3Array x, v, dx, dv;
    x.assign_zeros(n);
    v.assign_zeros(n);
    dx.assign_zeros(n);
    dv.assign_zeros(n);
    std::vector<double> mu(n, kMu);
    for (std::size_t k = 0; k < orbits.size(); ++k) {
        const std::array<Vec3, 2> start = orbit_state(orbits[k]);
        x.set_row(k + 1, start[0]);
        v.set_row(k + 1, start[1]);
    }
    x.set_row(n - 1, {kAu, 0, 0});
    v.set_row(n - 1, {0, 30, 0});
    mu[n - 1] = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(i);
        dx.set_row(i, {1.0 + k, -2.0, 0.5 * k});
        dv.set_row(i, {0.01, 0.02 * k, -0.03});
    }
    const double year = 365.25 * 86400.0;
    for (const double dt : {86400.0, -0.3 * year, 2.5 * year}) {
        SCOPED_TRACE(dt);
        Vec3Array position_change, velocity_change;
        std::vector<double> anomalies;
        wisdom_holman::kepler_drifts(mu, x, v, dt, 1, position_change, velocity_change, &anomalies);
        Vec3Array carried_x = dx;
        Vec3Array carried_v = dv;
        wisdom_holman::tangent_kepler_drifts(mu, x, v, dt, anomalies, 1, carried_x, carried_v);
        EXPECT_EQ(carried_x.row(0), dx.row(0));
        EXPECT_EQ(carried_v.row(0), dv.row(0));
        for (std::size_t i = 1; i < n; ++i) {
            SCOPED_TRACE(i);
            Vec3 alone_x = dx.row(i);
            Vec3 alone_v = dv.row(i);
            tangent_kepler_drift(mu[i], x.row(i), v.row(i), dt, anomalies[i], alone_x, alone_v);
            EXPECT_EQ(carried_x.row(i), alone_x);
            EXPECT_EQ(carried_v.row(i), alone_v);
        }
    }
}

// A star and three planets, the outer two heavy and close enough to pull each other hard, on
// eccentric, inclined orbits, so that every term of the interaction (and its Jacobi correction)
// shows in the tangent.
struct Planets {
    std::vector<double> masses_kg{1.98847e30, 3.3e26, 1.9e28, 9.5e27};
    Vec3Array positions_km;
    Vec3Array velocities_km_s;

    Planets() {
        positions_km.assign_zeros(4);
        velocities_km_s.assign_zeros(4);
        const double radii[] = {0.7 * kAu, 1.3 * kAu, 1.8 * kAu};
        for (int k = 0; k < 3; ++k) {
            const double phase = 2.1 * k + 0.3;
            const double speed = 1.08 * std::sqrt(G_KM * masses_kg[0] / radii[k]);
            positions_km.set_row(k + 1, {radii[k] * std::cos(phase), radii[k] * std::sin(phase),
                                         0.02 * radii[k] * (k - 1)});
            velocities_km_s.set_row(
                k + 1, {-speed * std::sin(phase), speed * std::cos(phase), 0.03 * speed * k});
        }
    }
};

// The stepper's integrated state (uncorrected Jacobi rows, half a drift past its last whole step,
// in inertial rows): without a corrector it shows that state drifted back by half a step, which
// is drifted forward again here.
Vec3Array integrated(WisdomHolmanStepper& stepper, const JacobiFrame& frame, bool velocities) {
    Vec3Array r;
    Vec3Array u;
    stepper.state_after(0.0, r, u);
    Vec3Array x;
    Vec3Array v;
    frame.to_jacobi(r, x);
    frame.to_jacobi(u, v);
    const double half = 0.5 * stepper.step_seconds();
    for (std::size_t i = 0; i < x.size(); ++i) {
        const KeplerIncrement change =
            i == 0 ? KeplerIncrement{{v.x[0] * half, v.y[0] * half, v.z[0] * half}, {}}
                   : kepler_drift(frame.kepler_mu(i), x.row(i), v.row(i), half);
        x.set_row(i, plus(x.row(i), change.position_km));
        v.set_row(i, plus(v.row(i), change.velocity_km_s));
    }
    Vec3Array out;
    frame.to_inertial(velocities ? v : x, out);
    return out;
}

// The tangent carried by 40 steps (two inner orbits, three close passes of the outer pair)
// against the central difference of runs started 1e-7 of the state apart along it.
TEST(WisdomHolmanTangentStep, IsTheDerivativeOfTheSteps) {
    const Planets planets;
    const JacobiFrame frame(planets.masses_kg);
    const double step = 0.05 * 2.0 * std::numbers::pi *
                        std::sqrt(std::pow(0.7 * kAu, 3) / (G_KM * planets.masses_kg[0]));
    // Scaled to the state's own sizes: 1 AU and 30 km/s.
    const double relative = 1e-7;
    Vec3Array direction_x;
    Vec3Array direction_v;
    direction_x.assign_zeros(4);
    direction_v.assign_zeros(4);
    for (std::size_t i = 0; i < 4; ++i) {
        const double k = static_cast<double>(i);
        direction_x.set_row(i, {std::sin(k + 1.0), std::cos(2.0 * k), 0.5 * std::sin(3.0 * k)});
        direction_v.set_row(i, {std::cos(k + 0.5), std::sin(k - 2.0), 0.3});
    }
    const auto started = [&](double sign) {
        Vec3Array x = planets.positions_km;
        Vec3Array v = planets.velocities_km_s;
        for (std::size_t i = 0; i < 4; ++i) {
            x.set_row(i, plus(x.row(i), {sign * relative * kAu * direction_x.x[i],
                                         sign * relative * kAu * direction_x.y[i],
                                         sign * relative * kAu * direction_x.z[i]}));
            v.set_row(i, plus(v.row(i), {sign * relative * 30.0 * direction_v.x[i],
                                         sign * relative * 30.0 * direction_v.y[i],
                                         sign * relative * 30.0 * direction_v.z[i]}));
        }
        WisdomHolmanStepper stepper;
        stepper.restart(x, v, planets.masses_kg, step, 1);
        return stepper;
    };
    WisdomHolmanStepper centre = started(0.0);
    WisdomHolmanStepper ahead = started(1.0);
    WisdomHolmanStepper behind = started(-1.0);
    const auto difference = [&](bool velocities) {
        const Vec3Array a = integrated(ahead, frame, velocities);
        const Vec3Array b = integrated(behind, frame, velocities);
        Vec3Array d;
        d.assign_zeros(4);
        for (std::size_t i = 0; i < 4; ++i) {
            d.set_row(i,
                      {(a.x[i] - b.x[i]) / (2.0 * relative), (a.y[i] - b.y[i]) / (2.0 * relative),
                       (a.z[i] - b.z[i]) / (2.0 * relative)});
        }
        return d;
    };
    Vec3Array tangent_x = difference(false);
    Vec3Array tangent_v = difference(true);
    wisdom_holman::TangentVector tangent{tangent_x, tangent_v};
    for (int k = 0; k < 40; ++k) {
        centre.step(&tangent);
        ahead.step();
        behind.step();
    }
    const Vec3Array expected_x = difference(false);
    const Vec3Array expected_v = difference(true);
    const double time_scale = kAu / 30.0;
    double size = 0.0;
    double error = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            const double ex = expected_x.row(i)[axis];
            const double ev = expected_v.row(i)[axis] * time_scale;
            size = std::max({size, std::abs(ex), std::abs(ev)});
            error = std::max({error, std::abs(tangent_x.row(i)[axis] - ex),
                              std::abs(tangent_v.row(i)[axis] * time_scale - ev)});
        }
    }
    EXPECT_GT(size, 10.0 * kAu); // the tangent grew: the pull of the pair shows in it
    EXPECT_LT(error, 1e-5 * size);
}

} // namespace
} // namespace vantorel
