#include "universe/physics/wisdom_holman/kepler_drift.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>

namespace vantorel::wisdom_holman {

namespace {

// Stumpff's c2(z) and c3(z), c_k(z) = Σ_j (−z)^j / (k + 2j)!, and from them c0 and c1. The series
// is summed only for |z| ≤ kSeriesReach; a larger |z| is quartered first and the result built back
// with the quadrupling identities, which keeps every term small and the values exact to rounding
// for ellipses (z ≤ 4π² after the period is taken out) and hyperbolas alike.
constexpr double kSeriesReach = 0.1;
constexpr int kSeriesTerms = 7; // |z| ≤ 0.1: the last term left out is below 1e-20 of the first

// Fewer terms for the small |z| of short drifts: the first term left out stays below 1e-18 of
// the sum in double and below 1e-21 in long double.
int series_terms(double z, bool wide) {
    const double size = std::abs(z);
    if (wide) {
        return size < 1e-6 ? 3 : size < 1e-3 ? 5 : size < 1e-2 ? 6 : kSeriesTerms;
    }
    return size < 1e-6 ? 3 : size < 1e-3 ? 4 : size < 1e-2 ? 5 : kSeriesTerms;
}

// 1/k! in long double, for the final evaluation of each drift (the iteration reads them rounded).
constexpr std::array<long double, 2 * kSeriesTerms + 4> kInverseFactorials = [] {
    std::array<long double, 2 * kSeriesTerms + 4> table{};
    long double factorial = 1.0L;
    for (std::size_t k = 0; k < table.size(); ++k) {
        factorial *= k == 0 ? 1.0L : static_cast<long double>(k);
        table[k] = 1.0L / factorial;
    }
    return table;
}();

template <typename Real>
struct Stumpff {
    Real c0, c1, c2, c3;
};

template <typename Real>
Stumpff<Real> stumpff(Real z) {
    int quarterings = 0;
    while (std::abs(z) > static_cast<Real>(kSeriesReach)) {
        z *= static_cast<Real>(0.25);
        ++quarterings;
    }
    // Horner from the highest term: c2 = 1/2! − z/4! + z²/6! ..., c3 = 1/3! − z/5! + ...
    Real c2 = 0;
    Real c3 = 0;
    const int terms = series_terms(static_cast<double>(z), sizeof(Real) > sizeof(double));
    for (int j = terms - 1; j >= 0; --j) {
        c2 = static_cast<Real>(kInverseFactorials[2 + 2 * j]) - z * c2;
        c3 = static_cast<Real>(kInverseFactorials[3 + 2 * j]) - z * c3;
    }
    Real c1 = 1 - z * c3;
    Real c0 = 1 - z * c2;
    for (; quarterings > 0; --quarterings) {
        c3 = static_cast<Real>(0.25) * (c2 + c0 * c3);
        c2 = static_cast<Real>(0.5) * c1 * c1;
        c1 = c0 * c1;
        c0 = 2 * c0 * c0 - 1;
    }
    return {c0, c1, c2, c3};
}

// G_k(β, s) = s^k c_k(β s²), the functions of the universal anomaly s.
template <typename Real>
struct GFunctions {
    Real g0, g1, g2, g3;
};

template <typename Real>
GFunctions<Real> g_functions(Real beta, Real s) {
    const Stumpff<Real> c = stumpff(beta * s * s);
    const Real s2 = s * s;
    return {c.c0, s * c.c1, s2 * c.c2, s2 * s * c.c3};
}

constexpr int kMaxIterations = 64;
// Halley's iteration converges cubically: once a step changes s by less than this fraction, the
// error left is below 1e-18 of s.
constexpr double kCubicLastStep = 1e-6;

using Wide = long double;

// The orbit at the start of a drift, in long double.
struct Start {
    Wide r0;   // km
    Wide eta;  // r0 · dr0/dt, km²/s
    Wide beta; // 2μ/r0 − v² = μ/a, km²/s²
    Wide zeta; // μ − β r0, km³/s²
};

// The part of c2 and c3 past their first two terms, c2 = 1/2 − z/24 + z² p2(z) and
// c3 = 1/6 − z/120 + z² p3(z): below z²/720 of the whole, so that for |z| ≤ kSeriesReach their
// rounding in double stays far below that of the long double leading terms. Terms by the size
// of z, the first left out below 1e-20 of c2.
struct StumpffTails {
    double p2, p3;
};

constexpr int kTailTerms = 6;
static_assert(7 + 2 * (kTailTerms - 1) < static_cast<int>(kInverseFactorials.size()));

// The table rounded to double once, so that the tails read no long double.
constexpr std::array<double, kInverseFactorials.size()> kInverseFactorialsRounded = [] {
    std::array<double, kInverseFactorials.size()> table{};
    for (std::size_t k = 0; k < table.size(); ++k) {
        table[k] = static_cast<double>(kInverseFactorials[k]);
    }
    return table;
}();

[[gnu::always_inline]] inline StumpffTails stumpff_tails(double z) {
    const double size = std::abs(z);
    const int terms = size < 1e-6 ? 1 : size < 1e-3 ? 3 : size < 1e-2 ? 4 : kTailTerms;
    double p2 = 0.0;
    double p3 = 0.0;
    for (int j = terms - 1; j >= 0; --j) {
        p2 = kInverseFactorialsRounded[6 + 2 * j] - z * p2;
        p3 = kInverseFactorialsRounded[7 + 2 * j] - z * p3;
    }
    return {p2, p3};
}

// A drift short against the orbit (|β s²| ≤ kSeriesReach) is solved in double: s from the series
// of t(s) inverted to fourth order (its error of the fifth power of the drift's share of the
// orbit) and one Halley step. An s off by its rounding only moves the body along its own orbit;
// what must be exact to better than double is the G functions' agreement with each other at that
// s (short_g_functions), or the energy walks.
struct ShortSolution {
    double s;
    double z; // β s²
    StumpffTails tails;
    double zeta; // as in Start, for r
};

// The start quantities and the series' guess of s, in two stages so that a group of drifts runs
// each stage for all its rows before the next (their chains of divisions and roots overlap).
// Not usable when the drift is too long for the series (or the body is at the attractor, μ ≤ 0 or
// dt = 0: the general path handles those).
struct ShortGuess {
    double r0, eta, beta, zeta; // as in Start
    double s, z;                // the guess, β s²
    bool usable;
};

[[gnu::always_inline]] inline ShortGuess short_guess(const Vec3& x, const Vec3& v, double mu,
                                                     double time) {
    const double r0 = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (!(r0 > 0.0) || !(mu > 0.0) || time == 0.0) {
        return {};
    }
    const double inverse_r0 = 1.0 / r0;
    const double eta = x[0] * v[0] + x[1] * v[1] + x[2] * v[2];
    const double beta = 2.0 * mu * inverse_r0 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const double zeta = mu - beta * r0;
    // τ = s + b2 s² + b3 s³ + b4 s⁴ + …, τ = t / r0, inverted.
    const double tau = time * inverse_r0;
    const double b2 = 0.5 * eta * inverse_r0;
    const double b3 = zeta * inverse_r0 * (1.0 / 6.0);
    const double b4 = -eta * beta * inverse_r0 * (1.0 / 24.0);
    const double a3 = 2.0 * b2 * b2 - b3;
    const double a4 = b2 * (5.0 * b3 - 5.0 * b2 * b2) - b4;
    const double s = tau * (1.0 + tau * (-b2 + tau * (a3 + tau * a4)));
    const double z = beta * s * s;
    const bool usable =
        std::abs(b2 * tau) < 0.01 && std::abs(b3 * tau * tau) < 0.01 && std::abs(z) <= kSeriesReach;
    return {r0, eta, beta, zeta, s, z, usable};
}

// One Halley step from the guess; nullopt when it was not the last one needed.
[[gnu::always_inline]] inline std::optional<ShortSolution> short_refine(const ShortGuess& guess,
                                                                        double time) {
    if (!guess.usable) {
        return std::nullopt;
    }
    const double r0 = guess.r0;
    const double eta = guess.eta;
    const double zeta = guess.zeta;
    double s = guess.s;
    double z = guess.z;
    const StumpffTails tails = stumpff_tails(z);
    const double c2 = 0.5 - z * (1.0 / 24.0) + z * z * tails.p2;
    const double c3 = (1.0 / 6.0) - z * (1.0 / 120.0) + z * z * tails.p3;
    const double g0 = 1.0 - z * c2;
    const double g1 = s * (1.0 - z * c3);
    const double g2 = s * s * c2;
    const double g3 = s * s * s * c3;
    const double f = r0 * s + eta * g2 + zeta * g3 - time;
    const double slope = r0 + eta * g1 + zeta * g2;
    const double curvature = eta * g0 + zeta * g1;
    const double d = -f * slope / (slope * slope - 0.5 * f * curvature);
    if (!(std::abs(d) <= kCubicLastStep * std::abs(s))) {
        return std::nullopt;
    }
    s += d;
    z = guess.beta * s * s;
    return ShortSolution{s, z, stumpff_tails(z), zeta};
}

// The G functions at a short drift's s in long double: s², the leading terms of c2 and c3 and the
// products in long double; z and the tails in double. β, and with it z, may stay in double here:
// its rounding reaches c2 and c3 only through z/12 and z/20 of them, and the energy only at the
// drift's share of the orbit squared.
[[gnu::always_inline]] inline GFunctions<Wide> short_g_functions(const ShortSolution& solved) {
    const Wide s = solved.s;
    const Wide s2 = s * s;
    const Wide z = solved.z;
    const Wide z2 = static_cast<Wide>(solved.z * solved.z);
    const Wide c2 = 0.5L - z * kInverseFactorials[4] + z2 * static_cast<Wide>(solved.tails.p2);
    const Wide c3 =
        kInverseFactorials[3] - z * kInverseFactorials[5] + z2 * static_cast<Wide>(solved.tails.p3);
    return {1 - z * c2, s * (1 - z * c3), s2 * c2, s2 * s * c3};
}

// Any drift: Halley's iteration in double inside a bracket of the root, which F, rising with s,
// always has.
double solve_universal(const Start& wide, double time) {
    const double r0 = static_cast<double>(wide.r0);
    const double eta = static_cast<double>(wide.eta);
    const double beta = static_cast<double>(wide.beta);
    const double zeta = static_cast<double>(wide.zeta);
    const auto residual = [&](double s, GFunctions<double>& g) {
        g = g_functions(beta, s);
        return r0 * s + eta * g.g2 + zeta * g.g3 - time;
    };
    GFunctions<double> g{};
    double s_low = 0.0;
    double s_high = 0.0;
    if (beta > 0.0) {
        // Within one period (the caller took out the whole ones) s advances by 2π / √β.
        const double s_orbit = 2.0 * std::numbers::pi / std::sqrt(beta);
        s_low = time > 0.0 ? 0.0 : -s_orbit;
        s_high = time > 0.0 ? s_orbit : 0.0;
    } else {
        // Unbound: from the straight-line guess, halve while the functions overflow and double
        // while the time is not yet inside.
        double reach = std::abs(time) / r0;
        for (int tries = 0; tries < 4 * kMaxIterations; ++tries) {
            const double f = residual(time > 0.0 ? reach : -reach, g);
            if (!std::isfinite(f)) {
                reach *= 0.5;
            } else if (time > 0.0 ? f < 0.0 : f > 0.0) {
                reach *= 2.0;
            } else {
                break;
            }
        }
        s_low = time > 0.0 ? 0.0 : -reach;
        s_high = time > 0.0 ? reach : 0.0;
    }
    double s = time / r0;
    if (!(s > s_low && s < s_high)) {
        s = 0.5 * (s_low + s_high);
    }
    double last_residual = std::numeric_limits<double>::infinity();
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        const double f = residual(s, g);
        if (f == 0.0) {
            break;
        }
        if (f < 0.0) {
            s_low = s;
        } else {
            s_high = s;
        }
        const double slope = r0 + eta * g.g1 + zeta * g.g2;
        const double curvature = eta * g.g0 + zeta * g.g1;
        double next = s - f / (slope - 0.5 * f * curvature / slope);
        // Far out on a hyperbola F grows like an exponential and Halley's steps stay short
        // (|F| falls by e² a step): where a step did not take |F| down a hundredfold, the next
        // halves the bracket instead.
        const bool halley = next > s_low && next < s_high && std::abs(f) < 0.01 * last_residual;
        last_residual = std::abs(f);
        if (!halley) {
            next = 0.5 * (s_low + s_high);
        }
        const double change = next - s;
        s = next;
        if ((halley && std::abs(change) <= kCubicLastStep * std::abs(s)) ||
            s_high - s_low <= 2.0 * std::numeric_limits<double>::epsilon() * std::abs(s)) {
            break;
        }
    }
    return s;
}

// The state at the start of a drift in long double: a drift rounded in double is off by an ulp in
// ways that repeat from step to step on a regular orbit, and the energy would walk away linearly
// over millions of drifts.
struct WideState {
    Wide x[3], v[3], mu, inverse_r0;
    Start orbit;
};

// r0, η and 1/r0 in long double; β and ζ are left to the caller (a short drift needs no β).
[[gnu::always_inline]] inline WideState wide_start(double mu, const Vec3& x, const Vec3& v) {
    WideState w{{x[0], x[1], x[2]}, {v[0], v[1], v[2]}, mu, 0, {}};
    const Wide r0 = std::sqrt(w.x[0] * w.x[0] + w.x[1] * w.x[1] + w.x[2] * w.x[2]);
    w.inverse_r0 = 1 / r0;
    w.orbit.r0 = r0;
    w.orbit.eta = w.x[0] * w.v[0] + w.x[1] * w.v[1] + w.x[2] * w.v[2];
    return w;
}

[[gnu::always_inline]] inline WideState wide_state(double mu, const Vec3& x, const Vec3& v) {
    WideState w = wide_start(mu, x, v);
    w.orbit.beta = 2 * w.mu * w.inverse_r0 - (w.v[0] * w.v[0] + w.v[1] * w.v[1] + w.v[2] * w.v[2]);
    w.orbit.zeta = w.mu - w.orbit.beta * w.orbit.r0;
    return w;
}

[[gnu::always_inline]] inline KeplerIncrement increment(const WideState& w,
                                                        const GFunctions<Wide>& g) {
    // Lagrange's f and g, taken less their value at t = 0 where that is 1, so that the increment
    // keeps the digits a sum with the state would lose; g = t − μ G3 by Kepler's equation, summed
    // from its own terms so that it keeps its digits where it is small (half an orbit from a fast
    // periapsis).
    const Start& o = w.orbit;
    const Wide inverse_r = 1 / (o.r0 + o.eta * g.g1 + o.zeta * g.g2);
    const Wide f_less_1 = -w.mu * g.g2 * w.inverse_r0;
    const Wide g_time = o.r0 * g.g1 + o.eta * g.g2;
    const Wide f_dot = -w.mu * g.g1 * inverse_r * w.inverse_r0;
    const Wide g_dot_less_1 = -w.mu * g.g2 * inverse_r;
    KeplerIncrement out;
    for (int axis = 0; axis < 3; ++axis) {
        out.position_km[axis] = static_cast<double>(f_less_1 * w.x[axis] + g_time * w.v[axis]);
        out.velocity_km_s[axis] = static_cast<double>(f_dot * w.x[axis] + g_dot_less_1 * w.v[axis]);
    }
    return out;
}

// ζ enters only r, and there at the drift's share of the orbit squared: in double too.
[[gnu::always_inline]] inline KeplerIncrement short_drift(double mu, const Vec3& x, const Vec3& v,
                                                          const ShortSolution& solved) {
    WideState w = wide_start(mu, x, v);
    w.orbit.zeta = solved.zeta;
    return increment(w, short_g_functions(solved));
}

} // namespace

KeplerIncrement kepler_drift(double mu, const Vec3& x, const Vec3& v, double dt,
                             double* universal_anomaly) {
    if (const std::optional<ShortSolution> solved = short_refine(short_guess(x, v, mu, dt), dt)) {
        if (universal_anomaly != nullptr) {
            *universal_anomaly = solved->s;
        }
        return short_drift(mu, x, v, *solved);
    }
    const WideState w = wide_state(mu, x, v);
    if (!(w.orbit.r0 > 0) || !(mu > 0.0) || dt == 0.0) {
        if (universal_anomaly != nullptr) {
            *universal_anomaly = 0.0;
        }
        return {{v[0] * dt, v[1] * dt, v[2] * dt}, {}};
    }
    // A bound orbit repeats itself: only the time past whole periods needs solving.
    const Start& o = w.orbit;
    Wide time = dt;
    Wide whole_periods = 0;
    // |t| > T = 2π μ / β^(3/2) tested without the root and the division of T.
    const Wide two_pi_mu = 2 * std::numbers::pi_v<Wide> * w.mu;
    if (o.beta > 0 && time * time * o.beta * o.beta * o.beta > two_pi_mu * two_pi_mu) {
        const Wide period = two_pi_mu / (o.beta * std::sqrt(o.beta));
        time = std::fmod(time, period);
        whole_periods = std::round((static_cast<Wide>(dt) - time) / period);
    }
    const double s = solve_universal(o, static_cast<double>(time));
    if (universal_anomaly != nullptr) {
        // Each period advances s by 2π / √β.
        *universal_anomaly =
            whole_periods == 0
                ? s
                : static_cast<double>(s + whole_periods * 2 * std::numbers::pi_v<Wide> /
                                              std::sqrt(o.beta));
    }
    return increment(w, g_functions(o.beta, static_cast<Wide>(s)));
}

void kepler_drifts(std::span<const double> mu_km3_s2, const Vec3Array& positions_km,
                   const Vec3Array& velocities_km_s, double dt_seconds, std::size_t first_row,
                   Vec3Array& position_change_km, Vec3Array& velocity_change_km_s,
                   std::vector<double>* universal_anomalies) {
    const std::size_t n = positions_km.size();
    position_change_km.resize(n);
    velocity_change_km_s.resize(n);
    if (universal_anomalies != nullptr) {
        universal_anomalies->resize(n);
    }
    // Each stage runs over a group of rows before the next begins, so that the rows' independent
    // chains of dependent operations overlap.
    constexpr std::size_t kGroup = 8;
    std::array<ShortGuess, kGroup> guesses;
    std::array<std::optional<ShortSolution>, kGroup> solved;
    for (std::size_t base = first_row; base < n; base += kGroup) {
        const std::size_t rows = std::min(kGroup, n - base);
        for (std::size_t k = 0; k < rows; ++k) {
            const std::size_t i = base + k;
            guesses[k] =
                short_guess(positions_km.row(i), velocities_km_s.row(i), mu_km3_s2[i], dt_seconds);
        }
        for (std::size_t k = 0; k < rows; ++k) {
            solved[k] = short_refine(guesses[k], dt_seconds);
        }
        for (std::size_t k = 0; k < rows; ++k) {
            const std::size_t i = base + k;
            const Vec3 x = positions_km.row(i);
            const Vec3 v = velocities_km_s.row(i);
            double* anomaly = universal_anomalies != nullptr ? &(*universal_anomalies)[i] : nullptr;
            if (solved[k] && anomaly != nullptr) {
                *anomaly = solved[k]->s;
            }
            const KeplerIncrement change =
                solved[k] ? short_drift(mu_km3_s2[i], x, v, *solved[k])
                          : kepler_drift(mu_km3_s2[i], x, v, dt_seconds, anomaly);
            position_change_km.set_row(i, change.position_km);
            velocity_change_km_s.set_row(i, change.velocity_km_s);
        }
    }
}

} // namespace vantorel::wisdom_holman
