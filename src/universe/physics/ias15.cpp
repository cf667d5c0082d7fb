#include "universe/physics/ias15.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "universe/physics/compensated_sum.hpp"

namespace vantorel {

namespace {

constexpr std::size_t kNodes = 7;

// The step fractions of the 7 Gauss–Radau nodes of order 15 (Everhart 1985), after the start 0.
constexpr std::array<double, kNodes + 1> kNode = {
    0.0,
    0.0562625605369221464656521910318,
    0.180240691736892364987579942780,
    0.352624717113169637373907769648,
    0.547153626330555383001448554766,
    0.734210177215410531523210605558,
    0.885320946839095768090359771030,
    0.977520613561287501891174488626,
};

// A rejected step is redone when the control asks for less than this fraction of it, and no step
// grows by more than its inverse.
constexpr double kSafety = 0.25;
// 7!: the step is the timescale times the 7th root of ε·7!, the size of the error term of a
// polynomial of degree 7 taken over a step of that timescale.
constexpr double kFactorial7 = 5040.0;
// Below this share of the largest acceleration, a body's acceleration, jerk and snap are all
// rounding (about 1e-16 of the pulls that cancelled) and it does not set the step. A real body
// this weakly pulled lies some three million times farther out than the most strongly pulled
// one, where its own time scale is far longer anyway.
constexpr double kNoiseShare = 1e-13;
// The corrector has converged when a sweep changes the last coefficient by less than this
// fraction of the largest acceleration: the rounding level of a double.
constexpr double kConverged = 1e-16;
constexpr int kMaxSweeps = 12;

struct Tables {
    // 1 / (h_n − h_k) for k < n.
    double inverse_gap[kNodes + 1][kNodes + 1] = {};
    // Coefficient of τ^j in τ (τ − h_1) ... (τ − h_{n−1}), the n-th Newton basis polynomial.
    double newton[kNodes + 1][kNodes + 1] = {};
    // binomial[j][k] = C(j, k).
    double binomial[kNodes + 2][kNodes + 2] = {};
    // The position at node n: x0 + s v0 + s² (a0 / 2 + Σ_j position[n][j] b_j), s = h_n dt, the
    // double integral of b_j τ^(j+1) being τ^(j+3) / ((j + 2)(j + 3)). Node kNodes + 1 is the
    // step's end (τ = 1).
    double position[kNodes + 2][kNodes] = {};
    // The velocity at node n: v0 + s (a0 + Σ_j node_velocity[n][j] b_j), s = h_n dt, the
    // integral of b_j τ^(j+1) being τ^(j+2) / (j + 2).
    double node_velocity[kNodes + 1][kNodes] = {};
    // The velocity at the end: v0 + dt (a0 + Σ_j velocity[j] b_j).
    double velocity[kNodes] = {};
};

constexpr Tables make_tables() {
    Tables t;
    for (std::size_t n = 1; n <= kNodes; ++n) {
        for (std::size_t k = 0; k < n; ++k) {
            t.inverse_gap[n][k] = 1.0 / (kNode[n] - kNode[k]);
        }
    }
    t.newton[1][1] = 1.0;
    for (std::size_t n = 2; n <= kNodes; ++n) {
        for (std::size_t j = 1; j <= n; ++j) {
            t.newton[n][j] = t.newton[n - 1][j - 1] - kNode[n - 1] * t.newton[n - 1][j];
        }
    }
    for (std::size_t j = 0; j <= kNodes + 1; ++j) {
        t.binomial[j][0] = 1.0;
        for (std::size_t k = 1; k <= j; ++k) {
            t.binomial[j][k] = t.binomial[j - 1][k - 1] + (k < j ? t.binomial[j - 1][k] : 0.0);
        }
    }
    for (std::size_t n = 1; n <= kNodes + 1; ++n) {
        const double node = n <= kNodes ? kNode[n] : 1.0;
        double power = node;
        for (std::size_t j = 0; j < kNodes; ++j, power *= node) {
            t.position[n][j] = power / static_cast<double>((j + 2) * (j + 3));
        }
    }
    for (std::size_t n = 1; n <= kNodes; ++n) {
        double power = kNode[n];
        for (std::size_t j = 0; j < kNodes; ++j, power *= kNode[n]) {
            t.node_velocity[n][j] = power / static_cast<double>(j + 2);
        }
    }
    for (std::size_t j = 0; j < kNodes; ++j) {
        t.velocity[j] = 1.0 / static_cast<double>(j + 2);
    }
    return t;
}

constexpr Tables kTables = make_tables();

// The weights of b_j in the acceleration, dt·jerk and dt²·snap at one step fraction h.
struct TimeScalePoint {
    double acceleration[kNodes] = {}; // h^(j+1)
    double jerk[kNodes] = {};         // (j+1) h^j
    double snap[kNodes] = {};         // (j+1) j h^(j−1)
};

constexpr std::array<TimeScalePoint, kNodes + 2> make_time_scale_points() {
    std::array<TimeScalePoint, kNodes + 2> points{};
    for (std::size_t p = 0; p < points.size(); ++p) {
        const double h = p <= kNodes ? kNode[p] : 1.0;
        double power = 1.0; // h^j
        for (std::size_t j = 0; j < kNodes; ++j) {
            const double order = static_cast<double>(j + 1);
            points[p].acceleration[j] = power * h;
            points[p].jerk[j] = order * power;
            // (j+1) j h^(j−1) is (j+1) times the jerk weight of b_(j−1).
            points[p].snap[j] = j == 0 ? 0.0 : order * points[p].jerk[j - 1];
            power *= h;
        }
    }
    return points;
}

// The step's start, its 7 nodes and its end.
constexpr std::array<TimeScalePoint, kNodes + 2> kTimeScalePoints = make_time_scale_points();

// The corrector at node n (a template, so that its short loops unroll): from the acceleration f
// at the node, the divided difference g_n, and the change it makes to b; at the last node also
// the largest change of the last coefficient and the largest acceleration.
template <std::size_t n>
void correct_at_node(std::size_t count, const double* f, const double* a0,
                     std::array<double*, kNodes> g, std::array<double*, kNodes> b, double& change,
                     double& largest, double& poison) {
    for (std::size_t k = 0; k < count; ++k) {
        double d = (f[k] - a0[k]) * kTables.inverse_gap[n][0];
        for (std::size_t m = 1; m < n; ++m) {
            d = (d - g[m - 1][k]) * kTables.inverse_gap[n][m];
        }
        const double delta = d - g[n - 1][k];
        g[n - 1][k] = d;
        for (std::size_t j = 1; j <= n; ++j) {
            b[j - 1][k] += kTables.newton[n][j] * delta;
        }
        // f × 0 is 0 for every finite f, NaN otherwise.
        poison += f[k] * 0.0;
        if constexpr (n == kNodes) {
            change = std::max(change, std::abs(delta));
            largest = std::max(largest, std::abs(f[k]));
        }
    }
}

template <std::size_t... n>
constexpr auto node_correctors(std::index_sequence<n...>) {
    return std::array{&correct_at_node<n + 1>...};
}

constexpr auto kCorrectAtNode = node_correctors(std::make_index_sequence<kNodes>{});

// first + Σ_j weights[j] b[j][k].
double weighted(double first, const double* weights,
                const std::array<std::vector<double>, kNodes>& b, std::size_t k) {
    return first + weights[0] * b[0][k] + weights[1] * b[1][k] + weights[2] * b[2][k] +
           weights[3] * b[3][k] + weights[4] * b[4][k] + weights[5] * b[5][k] +
           weights[6] * b[6][k];
}

std::array<double*, 3> columns(Vec3Array& a) {
    return {a.x.data(), a.y.data(), a.z.data()};
}

std::array<const double*, 3> columns(const Vec3Array& a) {
    return {a.x.data(), a.y.data(), a.z.data()};
}

// Copies the three columns into one flat vector from `offset` on, axis after axis.
void flatten(const Vec3Array& from, std::vector<double>& to, std::size_t offset = 0) {
    const std::size_t n = from.size();
    const auto column = columns(from);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        std::copy(column[axis], column[axis] + n,
                  to.begin() + static_cast<long>(offset + axis * n));
    }
}

} // namespace

void Ias15::restart(double first_step_seconds) {
    next_step_ = first_step_seconds;
    has_prediction_ = false;
    for (std::vector<double>* values : {&position_error_, &velocity_error_}) {
        std::fill(values->begin(), values->end(), 0.0);
    }
    for (Coefficients* c : {&b_, &e_, &g_}) {
        for (std::vector<double>& values : *c) {
            std::fill(values.begin(), values.end(), 0.0);
        }
    }
}

void Ias15::_resize(std::size_t body_values, std::size_t values) {
    if (x0_.size() == values && body_values_ == body_values) {
        return;
    }
    const std::size_t kept = body_values_ == body_values ? std::min(values, x0_.size()) : 0;
    const auto fit = [values, kept](std::vector<double>& v) {
        v.resize(values);
        std::fill(v.begin() + static_cast<long>(kept), v.end(), 0.0);
    };
    for (std::vector<double>* v :
         {&x0_, &v0_, &a0_, &position_error_, &velocity_error_, &node_acceleration_}) {
        fit(*v);
    }
    for (Coefficients* c : {&b_, &e_, &g_}) {
        for (std::vector<double>& v : *c) {
            fit(v);
        }
    }
    if (kept == 0) {
        has_prediction_ = false;
    }
    body_values_ = body_values;
    node_positions_.resize(body_values / 3);
    node_velocities_.resize(body_values / 3);
    node_accelerations_.resize(body_values / 3);
}

void Ias15::scale_companion(double factor) {
    const auto scale = [this, factor](std::vector<double>& values) {
        for (std::size_t k = body_values_; k < values.size(); ++k) {
            values[k] *= factor;
        }
    };
    for (Coefficients* c : {&b_, &e_}) {
        for (std::vector<double>& values : *c) {
            scale(values);
        }
    }
    scale(position_error_);
    scale(velocity_error_);
}

void Ias15::_predict_position(double dt, std::size_t node, std::size_t offset,
                              Vec3Array& positions) const {
    const std::size_t n = positions.size();
    const auto out = columns(positions);
    const double* c = kTables.position[node];
    const double s = (node <= kNodes ? kNode[node] : 1.0) * dt;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = offset + axis * n + i;
            const double increment = s * v0_[k] + s * s * weighted(a0_[k] * 0.5, c, b_, k);
            out[axis][i] = x0_[k] + (increment + position_error_[k]);
        }
    }
}

void Ias15::_predict_velocity(double dt, std::size_t node) {
    const std::size_t n = node_velocities_.size();
    const auto out = columns(node_velocities_);
    const double* c = kTables.node_velocity[node];
    const double s = kNode[node] * dt;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = axis * n + i;
            out[axis][i] = v0_[k] + (s * weighted(a0_[k], c, b_, k) + velocity_error_[k]);
        }
    }
}

bool Ias15::_solve(double dt, const Vec3Array& start_velocities, const Forces& forces,
                   Companion* companion) {
    const std::size_t values = x0_.size();
    // The Newton form of the predicted polynomial: b_(j−1) = Σ_(n≥j) newton[n][j] g_n.
    for (std::size_t k = 0; k < values; ++k) {
        for (std::size_t n = kNodes; n >= 1; --n) {
            double g = b_[n - 1][k];
            for (std::size_t m = n + 1; m <= kNodes; ++m) {
                g -= kTables.newton[m][n] * g_[m - 1][k];
            }
            g_[n - 1][k] = g;
        }
    }
    std::array<double*, kNodes> g{};
    std::array<double*, kNodes> b{};
    std::array<double*, kNodes> companion_g{};
    std::array<double*, kNodes> companion_b{};
    for (std::size_t j = 0; j < kNodes; ++j) {
        g[j] = g_[j].data();
        b[j] = b_[j].data();
        companion_g[j] = g[j] + body_values_;
        companion_b[j] = b[j] + body_values_;
    }
    double previous_change = std::numeric_limits<double>::infinity();
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        double change = 0.0;
        double poison = 0.0;
        largest_acceleration_ = 0.0;
        for (std::size_t n = 1; n <= kNodes; ++n) {
            _predict_position(dt, n, 0, node_positions_);
            if (velocity_dependent_) {
                _predict_velocity(dt, n);
            }
            forces(node_positions_, velocity_dependent_ ? node_velocities_ : start_velocities,
                   node_accelerations_);
            flatten(node_accelerations_, node_acceleration_);
            kCorrectAtNode[n - 1](body_values_, node_acceleration_.data(), a0_.data(), g, b, change,
                                  largest_acceleration_, poison);
            if (companion != nullptr) {
                _predict_position(dt, n, body_values_, node_companion_positions_);
                companion->forces(node_positions_, node_companion_positions_,
                                  node_companion_accelerations_);
                flatten(node_companion_accelerations_, node_acceleration_, body_values_);
                double unused_change = 0.0;
                double unused_largest = 0.0;
                double unused_poison = 0.0;
                kCorrectAtNode[n - 1](values - body_values_,
                                      node_acceleration_.data() + body_values_,
                                      a0_.data() + body_values_, companion_g, companion_b,
                                      unused_change, unused_largest, unused_poison);
            }
            if (poison != 0.0) {
                return false;
            }
        }
        const double relative = largest_acceleration_ > 0.0 ? change / largest_acceleration_ : 0.0;
        // The sweeps converge linearly: what the next would still change is this change times
        // the ratio of the last two. Stop when that is below the rounding level, or when
        // rounding makes the sweeps oscillate about it.
        const double still_to_come = sweep > 0 ? relative * (relative / previous_change) : relative;
        if (still_to_come < kConverged || (sweep > 1 && relative >= previous_change)) {
            break;
        }
        previous_change = relative;
    }
    return true;
}

void Ias15::_commit(double dt, std::size_t offset, Vec3Array& positions, Vec3Array& velocities) {
    const std::size_t n = positions.size();
    const auto x = columns(positions);
    const auto v = columns(velocities);
    const double* c = kTables.position[kNodes + 1];
    const double* w = kTables.velocity;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = offset + axis * n + i;
            const double position_terms = weighted(a0_[k] * 0.5, c, b_, k);
            const double velocity_terms = weighted(a0_[k], w, b_, k);
            compensated_add(x[axis][i], position_error_[k], dt * v0_[k] + dt * dt * position_terms);
            compensated_add(v[axis][i], velocity_error_[k], dt * velocity_terms);
        }
    }
}

void Ias15::_scale(double ratio) {
    double power = ratio;
    for (std::size_t j = 0; j < kNodes; ++j, power *= ratio) {
        for (Coefficients* c : {&b_, &e_}) {
            for (double& value : (*c)[j]) {
                value *= power;
            }
        }
    }
}

void Ias15::_predict_next(double ratio) {
    // A polynomial fitted over one step says little about a stretch many times longer (after a
    // step cut short to end an advance): the next step then starts from no prediction.
    if (ratio > 1.0 / kSafety) {
        for (Coefficients* c : {&b_, &e_}) {
            for (std::vector<double>& values : *c) {
                std::fill(values.begin(), values.end(), 0.0);
            }
        }
        has_prediction_ = false;
        return;
    }
    const std::size_t values = x0_.size();
    std::array<double, kNodes + 1> power{};
    power[0] = 1.0;
    for (std::size_t j = 1; j <= kNodes; ++j) {
        power[j] = power[j - 1] * ratio;
    }
    // The polynomial of this step read from its end, τ = 1 + ratio τ'; what the last prediction
    // missed is added as well (Everhart), since it changes slowly from step to step.
    for (std::size_t k = 0; k < values; ++k) {
        for (std::size_t j = 0; j < kNodes; ++j) {
            double predicted = 0.0;
            for (std::size_t m = j; m < kNodes; ++m) {
                predicted += kTables.binomial[m + 1][j + 1] * b_[m][k];
            }
            predicted *= power[j + 1];
            const double missed = has_prediction_ ? b_[j][k] - e_[j][k] : 0.0;
            e_[j][k] = predicted;
            // b_[m] for m > j is still this step's: the sum above reads only those.
            b_[j][k] = predicted + missed;
        }
    }
    has_prediction_ = true;
}

double Ias15::_shortest_time_scale(double dt) const {
    // With the polynomial in the step fraction τ, at τ = h the acceleration is a0 + Σ b_j h^(j+1),
    // dt·jerk = Σ (j+1) b_j h^j and dt²·snap = Σ (j+1) j b_j h^(j−1). The low coefficients carry
    // these, which keeps the estimate above the rounding noise of the highest. It is read at the
    // step's start, its nodes and its end: a flyby whose closest approach lies inside the step
    // shows only there.
    const std::size_t n = body_values_ / 3;
    // A body whose pulls cancel by symmetry (a star between two equal planets on one orbit)
    // has an acceleration, jerk and snap of rounding noise only, whose ratios say nothing: it
    // has no motion of its own for the step to follow. Noise is told by its size against the
    // largest acceleration at the step's start.
    double largest_acceleration = 0.0; // squared
    for (std::size_t i = 0; i < n; ++i) {
        double acceleration = 0.0;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            acceleration += a0_[axis * n + i] * a0_[axis * n + i];
        }
        largest_acceleration = std::max(largest_acceleration, acceleration);
    }
    const double negligible = kNoiseShare * kNoiseShare * largest_acceleration;
    double shortest = std::numeric_limits<double>::infinity();
    for (const TimeScalePoint& point : kTimeScalePoints) {
        for (std::size_t i = 0; i < n; ++i) {
            double acceleration = 0.0;
            double jerk = 0.0;
            double snap = 0.0;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const std::size_t k = axis * n + i;
                double a = a0_[k];
                double j = 0.0;
                double s = 0.0;
                for (std::size_t m = 0; m < kNodes; ++m) {
                    a += point.acceleration[m] * b_[m][k];
                    j += point.jerk[m] * b_[m][k];
                    s += point.snap[m] * b_[m][k];
                }
                acceleration += a * a;
                jerk += j * j;
                snap += s * s;
            }
            if (acceleration <= negligible && jerk <= negligible && snap <= negligible) {
                continue;
            }
            const double denominator = jerk + std::sqrt(acceleration * snap);
            if (denominator > 0.0) {
                double scale = std::sqrt(2.0 * acceleration / denominator);
                // Where a body's acceleration passes through zero (between two equal pulls, as
                // in the figure-eight) |a|/|jerk| says nothing of how fast its motion changes:
                // |jerk|/|snap| does, and equals the other on an orbit.
                if (snap > 0.0) {
                    scale = std::max(scale, std::sqrt(jerk / snap));
                }
                shortest = std::min(shortest, dt * scale);
            }
        }
    }
    return shortest;
}

std::optional<double> Ias15::step(Vec3Array& positions, Vec3Array& velocities,
                                  Vec3Array& accelerations, double at_most_seconds, double epsilon,
                                  double shortest_seconds, const Forces& forces,
                                  Companion* companion) {
    const std::size_t body_values = positions.size() * 3;
    const std::size_t rows = companion != nullptr ? companion->positions.size() : 0;
    _resize(body_values, body_values + rows * 3);
    flatten(positions, x0_);
    flatten(velocities, v0_);
    flatten(accelerations, a0_);
    if (companion != nullptr) {
        flatten(companion->positions, x0_, body_values);
        flatten(companion->velocities, v0_, body_values);
        flatten(companion->accelerations, a0_, body_values);
        node_companion_positions_.resize(rows);
        node_companion_accelerations_.resize(rows);
    }
    double trial = next_step_ > 0.0 ? next_step_ : at_most_seconds;
    double dt = std::min(trial, at_most_seconds);
    for (;;) {
        // The control's own choice, not one cut short to end an advance, tells a collapse.
        if (!(trial >= shortest_seconds)) {
            return std::nullopt;
        }
        if (!_solve(dt, velocities, forces, companion)) {
            return std::nullopt;
        }
        const double needed = std::pow(epsilon * kFactorial7, 1.0 / 7.0) * _shortest_time_scale(dt);
        if (std::isnan(needed)) {
            return std::nullopt;
        }
        if (needed < kSafety * dt) {
            _scale(needed / dt);
            trial = needed;
            dt = needed;
            continue;
        }
        _commit(dt, 0, positions, velocities);
        forces(positions, velocities, accelerations);
        if (companion != nullptr) {
            _commit(dt, body_values_, companion->positions, companion->velocities);
            companion->forces(positions, companion->positions, companion->accelerations);
        }
        // Growth is measured from the step the control chose, not from one cut short.
        const double next = std::min(needed, trial / kSafety);
        _predict_next(next / dt);
        next_step_ = next;
        return dt;
    }
}

} // namespace vantorel
