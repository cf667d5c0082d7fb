#include "universe/physics/ias15.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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
};

Tables make_tables() {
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
    return t;
}

const Tables& tables() {
    static const Tables t = make_tables();
    return t;
}

std::array<double*, 3> columns(Vec3Array& a) {
    return {a.x.data(), a.y.data(), a.z.data()};
}

std::array<const double*, 3> columns(const Vec3Array& a) {
    return {a.x.data(), a.y.data(), a.z.data()};
}

// Copies the three columns into one flat vector, axis after axis.
void flatten(const Vec3Array& from, std::vector<double>& to) {
    const std::size_t n = from.size();
    const auto column = columns(from);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        std::copy(column[axis], column[axis] + n, to.begin() + static_cast<long>(axis * n));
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

void Ias15::_resize(std::size_t values) {
    if (x0_.size() == values) {
        return;
    }
    for (std::vector<double>* v :
         {&x0_, &v0_, &a0_, &position_error_, &velocity_error_, &node_acceleration_}) {
        v->assign(values, 0.0);
    }
    for (Coefficients* c : {&b_, &e_, &g_}) {
        for (std::vector<double>& v : *c) {
            v.assign(values, 0.0);
        }
    }
    has_prediction_ = false;
    node_positions_.resize(values / 3);
    node_accelerations_.resize(values / 3);
}

void Ias15::_predict_position(double dt, double node) {
    const std::size_t n = node_positions_.size();
    const auto out = columns(node_positions_);
    const double s = node * dt;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = axis * n + i;
            // ∫∫ of a0 + Σ b_j τ^(j+1): the τ^(j+3) term is divided by (j + 2)(j + 3).
            const double polynomial =
                a0_[k] / 2.0 +
                node * (b_[0][k] / 6.0 +
                        node * (b_[1][k] / 12.0 +
                                node * (b_[2][k] / 20.0 +
                                        node * (b_[3][k] / 30.0 +
                                                node * (b_[4][k] / 42.0 +
                                                        node * (b_[5][k] / 56.0 +
                                                                node * b_[6][k] / 72.0))))));
            const double increment = s * v0_[k] + s * s * polynomial;
            out[axis][i] = x0_[k] + (increment + position_error_[k]);
        }
    }
}

bool Ias15::_solve(double dt, const Forces& forces) {
    const Tables& t = tables();
    const std::size_t values = x0_.size();
    // The Newton form of the predicted polynomial: b_(j−1) = Σ_(n≥j) newton[n][j] g_n.
    for (std::size_t k = 0; k < values; ++k) {
        for (std::size_t n = kNodes; n >= 1; --n) {
            double g = b_[n - 1][k];
            for (std::size_t m = n + 1; m <= kNodes; ++m) {
                g -= t.newton[m][n] * g_[m - 1][k];
            }
            g_[n - 1][k] = g;
        }
    }
    double previous_change = std::numeric_limits<double>::infinity();
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        double change = 0.0;
        largest_acceleration_ = 0.0;
        for (std::size_t n = 1; n <= kNodes; ++n) {
            _predict_position(dt, kNode[n]);
            forces(node_positions_, node_accelerations_);
            flatten(node_accelerations_, node_acceleration_);
            bool finite = true;
            for (std::size_t k = 0; k < values; ++k) {
                const double f = node_acceleration_[k];
                finite = finite && std::isfinite(f);
                // The divided difference over the nodes 0 ... n.
                double g = (f - a0_[k]) * t.inverse_gap[n][0];
                for (std::size_t m = 1; m < n; ++m) {
                    g = (g - g_[m - 1][k]) * t.inverse_gap[n][m];
                }
                const double delta = g - g_[n - 1][k];
                g_[n - 1][k] = g;
                for (std::size_t j = 1; j <= n; ++j) {
                    b_[j - 1][k] += t.newton[n][j] * delta;
                }
                if (n == kNodes) {
                    change = std::max(change, std::abs(delta));
                    largest_acceleration_ = std::max(largest_acceleration_, std::abs(f));
                }
            }
            if (!finite) {
                return false;
            }
        }
        const double relative = largest_acceleration_ > 0.0 ? change / largest_acceleration_ : 0.0;
        // Stop at the rounding level, or when rounding makes the sweeps oscillate about it.
        if (relative < kConverged || (sweep > 1 && relative >= previous_change)) {
            break;
        }
        previous_change = relative;
    }
    return true;
}

void Ias15::_commit(double dt, Vec3Array& positions, Vec3Array& velocities) {
    const std::size_t n = positions.size();
    const auto x = columns(positions);
    const auto v = columns(velocities);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = axis * n + i;
            const double position_terms = a0_[k] / 2.0 + b_[0][k] / 6.0 + b_[1][k] / 12.0 +
                                          b_[2][k] / 20.0 + b_[3][k] / 30.0 + b_[4][k] / 42.0 +
                                          b_[5][k] / 56.0 + b_[6][k] / 72.0;
            const double velocity_terms = a0_[k] + b_[0][k] / 2.0 + b_[1][k] / 3.0 +
                                          b_[2][k] / 4.0 + b_[3][k] / 5.0 + b_[4][k] / 6.0 +
                                          b_[5][k] / 7.0 + b_[6][k] / 8.0;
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
    const Tables& t = tables();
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
                predicted += t.binomial[m + 1][j + 1] * b_[m][k];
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

std::optional<double> Ias15::step(Vec3Array& positions, Vec3Array& velocities,
                                  Vec3Array& accelerations, double at_most_seconds, double epsilon,
                                  double shortest_seconds, const Forces& forces) {
    _resize(positions.size() * 3);
    flatten(positions, x0_);
    flatten(velocities, v0_);
    flatten(accelerations, a0_);
    double trial = next_step_ > 0.0 ? next_step_ : at_most_seconds;
    double dt = std::min(trial, at_most_seconds);
    for (;;) {
        if (!_solve(dt, forces)) {
            return std::nullopt;
        }
        double largest_last = 0.0;
        for (const double value : b_[kNodes - 1]) {
            largest_last = std::max(largest_last, std::abs(value));
        }
        const double error =
            largest_acceleration_ > 0.0 ? largest_last / largest_acceleration_ : 0.0;
        const double needed = error > 0.0 ? dt * std::pow(epsilon / error, 1.0 / 7.0)
                                          : std::numeric_limits<double>::infinity();
        if (std::isnan(needed)) {
            return std::nullopt;
        }
        if (needed < kSafety * dt) {
            if (!(needed >= shortest_seconds)) {
                return std::nullopt;
            }
            _scale(needed / dt);
            trial = needed;
            dt = needed;
            continue;
        }
        _commit(dt, positions, velocities);
        forces(positions, accelerations);
        // Growth is measured from the step the control chose, not from one cut short.
        const double next = std::min(needed, trial / kSafety);
        _predict_next(next / dt);
        next_step_ = next;
        return dt;
    }
}

} // namespace vantorel
