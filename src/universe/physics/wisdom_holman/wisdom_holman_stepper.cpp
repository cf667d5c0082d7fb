#include "universe/physics/wisdom_holman/wisdom_holman_stepper.hpp"

#include <cmath>

#include "universe/physics/compensated_sum.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/wisdom_holman/kepler_drift.hpp"

namespace vantorel::wisdom_holman {

void WisdomHolmanStepper::restart(const Vec3Array& positions_km, const Vec3Array& velocities_km_s,
                                  std::span<const double> masses_kg, double step_seconds,
                                  int corrector_order) {
    const std::size_t n = masses_kg.size();
    _set_masses_and_step(masses_kg, step_seconds, corrector_order);
    frame_.to_jacobi(positions_km, x_);
    frame_.to_jacobi(velocities_km_s, v_);
    x_error_.assign_zeros(n);
    v_error_.assign_zeros(n);
    kick_positions_ = positions_km;
    if (n == 0) {
        return;
    }
    // The run starts from C⁻¹ of the given state, then opens the first step's half drift.
    run_operations(inverse_corrector_, step_seconds_, x_, v_, look_inertial_);
    drift(x_, v_, 0.5 * step_seconds_, true);
}

void WisdomHolmanStepper::_set_masses_and_step(std::span<const double> masses_kg,
                                               double step_seconds, int corrector_order) {
    const std::size_t n = masses_kg.size();
    masses_kg_.assign(masses_kg.begin(), masses_kg.end());
    frame_ = JacobiFrame(masses_kg);
    gm_.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        gm_[i] = G_KM * masses_kg[i];
    }
    step_seconds_ = step_seconds;
    corrector_order_ = corrector_order;
    corrector_ = corrector_operations(corrector_order, false);
    inverse_corrector_ = corrector_operations(corrector_order, true);
}

void WisdomHolmanStepper::step(TangentVector* tangent) {
    if (x_.size() == 0) {
        return;
    }
    kick(x_, v_, step_seconds_, kick_positions_, true);
    if (tangent == nullptr) {
        drift(x_, v_, step_seconds_, true);
        return;
    }
    // The tangent's drift is taken at the roots the bodies' drift solved, before it moves them.
    kepler_drifts(frame_.kepler_mus(), x_, v_, step_seconds_, 1, position_change_,
                  velocity_change_, &universal_anomalies_);
    tangent_step_.apply(frame_, gm_, x_, v_, kick_positions_, step_seconds_, universal_anomalies_,
                        *tangent);
    add_drift(x_, v_, step_seconds_, true);
}

void WisdomHolmanStepper::state_after(double extra_seconds, Vec3Array& positions_km,
                                      Vec3Array& velocities_km_s) {
    look_x_ = x_;
    look_v_ = v_;
    if (x_.size() > 0) {
        drift(look_x_, look_v_, -0.5 * step_seconds_, false);
        run_operations(corrector_, step_seconds_, look_x_, look_v_, look_inertial_);
        if (extra_seconds > 0.0) {
            run_operations(inverse_corrector_, extra_seconds, look_x_, look_v_, look_inertial_);
            drift(look_x_, look_v_, 0.5 * extra_seconds, false);
            kick(look_x_, look_v_, extra_seconds, look_inertial_, false);
            drift(look_x_, look_v_, 0.5 * extra_seconds, false);
            run_operations(corrector_, extra_seconds, look_x_, look_v_, look_inertial_);
        }
    }
    frame_.to_inertial(look_x_, positions_km);
    frame_.to_inertial(look_v_, velocities_km_s);
}

void WisdomHolmanStepper::run_operations(const std::vector<CorrectorOperation>& operations,
                                         double step_seconds, Vec3Array& x, Vec3Array& v,
                                         Vec3Array& inertial) {
    for (const CorrectorOperation& operation : operations) {
        if (operation.kick) {
            kick(x, v, operation.fraction * step_seconds, inertial, false);
        } else {
            drift(x, v, operation.fraction * step_seconds, false);
        }
    }
}

void WisdomHolmanStepper::drift(Vec3Array& x, Vec3Array& v, double dt, bool main_state) {
    kepler_drifts(frame_.kepler_mus(), x, v, dt, 1, position_change_, velocity_change_);
    add_drift(x, v, dt, main_state);
}

void WisdomHolmanStepper::add_drift(Vec3Array& x, Vec3Array& v, double dt, bool main_state) {
    const std::size_t n = x.size();
    const auto add = [&](std::vector<double>& sum, std::vector<double>& error, std::size_t i,
                         double increment) {
        if (main_state) {
            compensated_add(sum[i], error[i], increment);
        } else {
            sum[i] += increment;
        }
    };
    add(x.x, x_error_.x, 0, v.x[0] * dt);
    add(x.y, x_error_.y, 0, v.y[0] * dt);
    add(x.z, x_error_.z, 0, v.z[0] * dt);
    for (std::size_t i = 1; i < n; ++i) {
        add(x.x, x_error_.x, i, position_change_.x[i]);
        add(x.y, x_error_.y, i, position_change_.y[i]);
        add(x.z, x_error_.z, i, position_change_.z[i]);
        add(v.x, v_error_.x, i, velocity_change_.x[i]);
        add(v.y, v_error_.y, i, velocity_change_.y[i]);
        add(v.z, v_error_.z, i, velocity_change_.z[i]);
    }
}

void WisdomHolmanStepper::kick(const Vec3Array& x, Vec3Array& v, double dt, Vec3Array& inertial,
                               bool main_state) {
    interaction_accelerations(x, inertial);
    const Vec3Array& a = jacobi_accelerations_;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (main_state) {
            compensated_add(v.x[i], v_error_.x[i], a.x[i] * dt);
            compensated_add(v.y[i], v_error_.y[i], a.y[i] * dt);
            compensated_add(v.z[i], v_error_.z[i], a.z[i] * dt);
        } else {
            v.x[i] += a.x[i] * dt;
            v.y[i] += a.y[i] * dt;
            v.z[i] += a.z[i] * dt;
        }
    }
}

void WisdomHolmanStepper::interaction_accelerations(const Vec3Array& x, Vec3Array& inertial) {
    const std::size_t n = x.size();
    frame_.to_inertial(x, inertial);
    accelerations_.assign_zeros(n);
    Vec3Array& a = accelerations_;
    // Every pair but the central body and the first planet: their pull is that planet's Kepler
    // problem, which the drift solves exactly.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = (i == 0 ? 2 : i + 1); j < n; ++j) {
            const double dx = inertial.x[j] - inertial.x[i];
            const double dy = inertial.y[j] - inertial.y[i];
            const double dz = inertial.z[j] - inertial.z[i];
            const double r2 = dx * dx + dy * dy + dz * dz;
            const double inverse_r3 = 1.0 / (r2 * std::sqrt(r2));
            const double towards_j = gm_[j] * inverse_r3;
            const double towards_i = gm_[i] * inverse_r3;
            a.x[i] += towards_j * dx;
            a.y[i] += towards_j * dy;
            a.z[i] += towards_j * dz;
            a.x[j] -= towards_i * dx;
            a.y[j] -= towards_i * dy;
            a.z[j] -= towards_i * dz;
        }
    }
    // Accelerations transform as positions; from the second planet on, the Kepler pull of the
    // interior mass (G η_i, see JacobiFrame) that the drift already applies is taken back out.
    frame_.to_jacobi(a, jacobi_accelerations_);
    Vec3Array& ja = jacobi_accelerations_;
    for (std::size_t i = 2; i < n; ++i) {
        const double r2 = x.x[i] * x.x[i] + x.y[i] * x.y[i] + x.z[i] * x.z[i];
        const double weight = frame_.kepler_mu(i) / (r2 * std::sqrt(r2));
        ja.x[i] += weight * x.x[i];
        ja.y[i] += weight * x.y[i];
        ja.z[i] += weight * x.z[i];
    }
}

} // namespace vantorel::wisdom_holman
