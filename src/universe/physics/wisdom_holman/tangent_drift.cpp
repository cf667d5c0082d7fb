#include "universe/physics/wisdom_holman/tangent_drift.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "universe/physics/wisdom_holman/kepler_drift.hpp"

namespace vantorel::wisdom_holman {

namespace {

// Below this |z| c4 and c5 come from their series, c0 … c3 from c_k = 1/k! − z c_{k+2}; above
// it from cos/sin (cosh/sinh) of √|z| with the same relation read the other way. Neither loses
// more than a few digits to cancellation on its side of the bound.
constexpr double kSeriesReach = 4.0;
constexpr int kSeriesTerms = 12; // |z| ≤ 4: the first term left out is below 1e-20 of c4

// Fewer terms for the small |z| of the short drifts of a step: the first left out stays below
// 1e-20 of c4.
int series_terms(double z) {
    const double size = std::abs(z);
    return size < 1e-4 ? 3 : size < 1e-2 ? 5 : size < 0.3 ? 7 : kSeriesTerms;
}

constexpr std::array<double, 2 * kSeriesTerms + 6> kInverseFactorials = [] {
    std::array<double, 2 * kSeriesTerms + 6> table{};
    double factorial = 1.0;
    for (std::size_t k = 0; k < table.size(); ++k) {
        factorial *= k == 0 ? 1.0 : static_cast<double>(k);
        table[k] = 1.0 / factorial;
    }
    return table;
}();

// Stumpff's c0(z) … c5(z), c_k(z) = Σ_j (−z)^j / (k + 2j)!.
std::array<double, 6> stumpff(double z) {
    std::array<double, 6> c{};
    if (std::abs(z) < kSeriesReach) {
        for (int j = series_terms(z) - 1; j >= 0; --j) {
            c[4] = kInverseFactorials[4 + 2 * j] - z * c[4];
            c[5] = kInverseFactorials[5 + 2 * j] - z * c[5];
        }
        c[3] = kInverseFactorials[3] - z * c[5];
        c[2] = kInverseFactorials[2] - z * c[4];
        c[1] = 1.0 - z * c[3];
        c[0] = 1.0 - z * c[2];
        return c;
    }
    const double w = std::sqrt(std::abs(z));
    c[0] = z > 0.0 ? std::cos(w) : std::cosh(w);
    c[1] = (z > 0.0 ? std::sin(w) : std::sinh(w)) / w;
    for (std::size_t k = 2; k < c.size(); ++k) {
        c[k] = (kInverseFactorials[k - 2] - c[k - 2]) / z;
    }
    return c;
}

// G_k(β, s) = s^k c_k(β s²), k = 0 … 5.
using GFunctions = std::array<double, 6>;

GFunctions g_functions(double beta, double s) {
    GFunctions g = stumpff(beta * s * s);
    double power = 1.0;
    for (double& value : g) {
        value *= power;
        power *= s;
    }
    return g;
}

// The drift at its root: the orbit's start quantities, the G functions and the end distance.
struct DriftAt {
    bool straight; // at the attractor, μ ≤ 0 or t = 0
    double r0, inverse_r0, eta, beta, zeta;
    GFunctions g;
    double r, inverse_r;
};

// The first of the map's two stages: its chain of a root, two divisions and the series.
[[gnu::always_inline]] inline DriftAt drift_at(double mu, const Vec3& x0, const Vec3& v0, double t,
                                               double s) {
    DriftAt at{};
    at.r0 = length(x0);
    at.straight = !(at.r0 > 0.0) || !(mu > 0.0) || t == 0.0;
    if (at.straight) {
        return at;
    }
    at.inverse_r0 = 1.0 / at.r0;
    at.eta = dot(x0, v0);
    at.beta = 2.0 * mu * at.inverse_r0 - dot(v0, v0);
    at.zeta = mu - at.beta * at.r0;
    at.g = g_functions(at.beta, s);
    at.r = at.r0 + at.eta * at.g[1] + at.zeta * at.g[2];
    at.inverse_r = 1.0 / at.r;
    return at;
}

// The second stage: the tangent carried through the drift.
[[gnu::always_inline]] inline void carry(const DriftAt& at, double mu, const Vec3& x0,
                                         const Vec3& v0, double t, double s, Vec3& dx, Vec3& dv) {
    if (at.straight) {
        for (int axis = 0; axis < 3; ++axis) {
            dx[axis] += dv[axis] * t;
        }
        return;
    }
    const double r0 = at.r0;
    const double inverse_r0 = at.inverse_r0;
    const double eta = at.eta;
    const double beta = at.beta;
    const double zeta = at.zeta;
    const GFunctions& g = at.g;
    const double inverse_r = at.inverse_r;
    const double f = 1.0 - mu * g[2] * inverse_r0;
    const double g_time = t - mu * g[3];
    const double f_dot = -mu * g[1] * inverse_r * inverse_r0;
    const double g_dot = 1.0 - mu * g[2] * inverse_r;

    // The changes of the orbit's quantities along the tangent.
    const double d_r0 = dot(x0, dx) * inverse_r0;
    const double d_eta = dot(dx, v0) + dot(x0, dv);
    const double d_beta = -2.0 * mu * d_r0 * inverse_r0 * inverse_r0 - 2.0 * dot(v0, dv);
    const double d_zeta = -beta * d_r0 - r0 * d_beta;
    // ∂G_k/∂β for k = 1, 2, 3.
    const double b1 = 0.5 * (g[3] - s * g[2]);
    const double b2 = 0.5 * (2.0 * g[4] - s * g[3]);
    const double b3 = 0.5 * (3.0 * g[5] - s * g[4]);
    // Kepler's equation holds at fixed t: r δs + s δr0 + G2 δη + G3 δζ + (η ∂G2/∂β + ζ ∂G3/∂β) δβ = 0.
    const double d_s =
        -(s * d_r0 + g[2] * d_eta + g[3] * d_zeta + (eta * b2 + zeta * b3) * d_beta) * inverse_r;
    const double d_g1 = g[0] * d_s + b1 * d_beta;
    const double d_g2 = g[1] * d_s + b2 * d_beta;
    const double d_g3 = g[2] * d_s + b3 * d_beta;
    const double d_r = d_r0 + g[1] * d_eta + eta * d_g1 + g[2] * d_zeta + zeta * d_g2;
    const double d_f = -mu * (d_g2 - g[2] * d_r0 * inverse_r0) * inverse_r0;
    const double d_g_time = -mu * d_g3;
    const double d_f_dot =
        -mu * (d_g1 - g[1] * (d_r * inverse_r + d_r0 * inverse_r0)) * inverse_r * inverse_r0;
    const double d_g_dot = -mu * (d_g2 - g[2] * d_r * inverse_r) * inverse_r;

    const Vec3 start_dx = dx;
    const Vec3 start_dv = dv;
    for (int axis = 0; axis < 3; ++axis) {
        dx[axis] =
            f * start_dx[axis] + g_time * start_dv[axis] + d_f * x0[axis] + d_g_time * v0[axis];
        dv[axis] = f_dot * start_dx[axis] + g_dot * start_dv[axis] + d_f_dot * x0[axis] +
                   d_g_dot * v0[axis];
    }
}

} // namespace

void tangent_kepler_drift(double mu, const Vec3& x0, const Vec3& v0, double t, Vec3& dx, Vec3& dv) {
    double s = 0.0;
    kepler_drift(mu, x0, v0, t, &s);
    tangent_kepler_drift(mu, x0, v0, t, s, dx, dv);
}

void tangent_kepler_drift(double mu, const Vec3& x0, const Vec3& v0, double t, double s, Vec3& dx,
                          Vec3& dv) {
    carry(drift_at(mu, x0, v0, t, s), mu, x0, v0, t, s, dx, dv);
}

void tangent_kepler_drifts(std::span<const double> mu_km3_s2, const Vec3Array& positions_km,
                           const Vec3Array& velocities_km_s, double dt_seconds,
                           std::span<const double> universal_anomalies, std::size_t first_row,
                           Vec3Array& tangent_positions, Vec3Array& tangent_velocities) {
    const std::size_t n = positions_km.size();
    // Each stage runs over a group of rows before the next begins, so that the rows' independent
    // chains of dependent operations overlap.
    constexpr std::size_t kGroup = 8;
    std::array<DriftAt, kGroup> at;
    for (std::size_t base = first_row; base < n; base += kGroup) {
        const std::size_t rows = std::min(kGroup, n - base);
        for (std::size_t k = 0; k < rows; ++k) {
            const std::size_t i = base + k;
            at[k] = drift_at(mu_km3_s2[i], positions_km.row(i), velocities_km_s.row(i), dt_seconds,
                             universal_anomalies[i]);
        }
        for (std::size_t k = 0; k < rows; ++k) {
            const std::size_t i = base + k;
            Vec3 dx = tangent_positions.row(i);
            Vec3 dv = tangent_velocities.row(i);
            carry(at[k], mu_km3_s2[i], positions_km.row(i), velocities_km_s.row(i), dt_seconds,
                  universal_anomalies[i], dx, dv);
            tangent_positions.set_row(i, dx);
            tangent_velocities.set_row(i, dv);
        }
    }
}

} // namespace vantorel::wisdom_holman
