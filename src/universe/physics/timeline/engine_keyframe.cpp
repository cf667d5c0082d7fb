#include "universe/physics/timeline/engine_keyframe.hpp"

#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace {

std::size_t array_bytes(const Vec3Array& values) {
    return 3 * values.size() * sizeof(double);
}

bool all_zero(const Vec3Array& values) {
    const auto zero = [](double value) { return value == 0.0; };
    return std::all_of(values.x.begin(), values.x.end(), zero) &&
           std::all_of(values.y.begin(), values.y.end(), zero) &&
           std::all_of(values.z.begin(), values.z.end(), zero);
}

std::size_t merge_bytes(const MergeRecord& merge) {
    return sizeof(MergeRecord) + merge.absorbed_id.size() + merge.absorbed_name.size() +
           merge.survivor_id.size() + merge.survivor_name.size();
}

} // namespace

std::size_t keyframe_bytes(const EngineKeyframe& keyframe) {
    std::size_t bytes = sizeof(EngineKeyframe);
    bytes += keyframe.rows.size() * sizeof(std::uint32_t);
    bytes += (keyframe.masses_kg.size() + keyframe.radii_km.size()) * sizeof(double);
    for (const Vec3Array* values :
         {&keyframe.positions_km, &keyframe.velocities_km_s, &keyframe.accelerations_km_s2,
          &keyframe.position_errors_km, &keyframe.velocity_errors_km_s}) {
        bytes += array_bytes(*values);
    }
    const Ias15Keyframe& ias15 = keyframe.ias15;
    bytes += (ias15.position_error_km.size() + ias15.velocity_error_km_s.size()) * sizeof(double);
    for (std::size_t j = 0; j < Ias15Keyframe::kNodes; ++j) {
        bytes += (ias15.b[j].size() + ias15.e[j].size()) * sizeof(double);
    }
    for (const MergeRecord& merge : keyframe.merges) {
        bytes += merge_bytes(merge);
    }
    if (keyframe.chaos.indicator) {
        // The tangent's positions, velocities and accelerations, and the masses it reads.
        bytes += sizeof(ChaosIndicator) + 10 * keyframe.rows.size() * sizeof(double);
    }
    if (keyframe.planetary.stepper) {
        // Jacobi positions and velocities, their remainders, the kick positions and scratch (the
        // tangent step's among it).
        bytes +=
            sizeof(wisdom_holman::WisdomHolmanStepper) + 42 * keyframe.rows.size() * sizeof(double);
    }
    const GravityDiagnostics& record = keyframe.diagnostics;
    bytes += record.last_event.size();
    if (record.min_pair) {
        bytes += record.min_pair->first.size() + record.min_pair->second.size();
    }
    for (const MergeRecord& merge : record.merges) {
        bytes += merge_bytes(merge);
    }
    return bytes;
}

bool ChaosKeyframe::operator==(const ChaosKeyframe& other) const {
    if (indicator.has_value() != other.indicator.has_value()) {
        return false;
    }
    return !indicator ||
           (indicator->megno() == other.indicator->megno() &&
            indicator->lyapunov_time_seconds() == other.indicator->lyapunov_time_seconds() &&
            indicator->tangent_positions() == other.indicator->tangent_positions());
}

bool PlanetaryKeyframe::operator==(const PlanetaryKeyframe& other) const {
    return stepper.has_value() == other.stepper.has_value() &&
           start_seconds == other.start_seconds && steps == other.steps &&
           (!stepper || stepper->kick_positions() == other.stepper->kick_positions());
}

Ias15Keyframe Ias15::keyframe() const {
    static_assert(kNodes == Ias15Keyframe::kNodes);
    Ias15Keyframe state;
    state.next_step_seconds = next_step_;
    state.has_prediction = has_prediction_;
    state.body_values = body_values_;
    state.position_error_km = position_error_;
    state.velocity_error_km_s = velocity_error_;
    state.b = b_;
    // Without a prediction the next step reads nothing of e_.
    if (has_prediction_) {
        state.e = e_;
    }
    return state;
}

void Ias15::restore(const Ias15Keyframe& state) {
    // Sized like the restored values first, so that the next step does not take them for another
    // run's; g_ the next solve derives from b_, the rest is scratch.
    x0_.clear();
    body_values_ = 0;
    _resize(state.body_values, state.position_error_km.size());
    next_step_ = state.next_step_seconds;
    has_prediction_ = state.has_prediction;
    position_error_ = state.position_error_km;
    velocity_error_ = state.velocity_error_km_s;
    b_ = state.b;
    if (state.has_prediction) {
        e_ = state.e;
    }
}

EngineKeyframe GravityEngine::keyframe() const {
    EngineKeyframe state;
    // Rows by (id, name) in order: bodies that share both are interchangeable.
    std::size_t row = 0;
    for (std::size_t i = 0; i < object_ids_.size(); ++i, ++row) {
        while (initial_object_ids_[row] != object_ids_[i] || initial_names_[row] != names_[i]) {
            ++row;
        }
        state.rows.push_back(static_cast<std::uint32_t>(row));
    }
    state.masses_kg = masses_;
    state.radii_km = radii_;
    state.positions_km = positions_;
    state.velocities_km_s = velocities_;
    state.accelerations_km_s2 = accelerations_;
    if (!all_zero(position_errors_) || !all_zero(velocity_errors_)) {
        state.position_errors_km = position_errors_;
        state.velocity_errors_km_s = velocity_errors_;
    }
    state.ias15 = ias15_.keyframe();
    state.integrator = integrator_;
    state.relativity = relativity_;
    state.on_contact = on_contact_;
    state.simulated_seconds = simulated_seconds_;
    state.timestep_seconds = timestep_seconds_;
    state.file_step_seconds = file_step_seconds_;
    state.ias15_epsilon = ias15_epsilon_;
    state.softening_km = softening_km_;
    state.max_substeps = max_substeps_;
    state.steps_taken = steps_taken_;
    state.reference_energy_j = initial_energy_j_;
    state.reference_angular_momentum = initial_angular_momentum_;
    state.angular_momentum_scale = angular_momentum_scale_;
    state.energy_offset_j = energy_offset_j_;
    state.angular_momentum_offset = angular_momentum_offset_;
    state.merge_dissipated_j = merge_dissipated_j_;
    state.merges = merges_;
    state.chaos.indicator = chaos_;
    if (integrator_ == Integrator::wisdom_holman) {
        state.planetary = {planetary_, planetary_start_seconds_, planetary_steps_};
    }
    state.diagnostics = diagnostics_;
    return state;
}

namespace {

void check_rows(const EngineKeyframe& state, std::size_t start_bodies) {
    const std::size_t n = state.rows.size();
    bool fits = n > 0 && state.masses_kg.size() == n && state.radii_km.size() == n &&
                state.positions_km.size() == n && state.velocities_km_s.size() == n &&
                state.accelerations_km_s2.size() == n &&
                state.position_errors_km.size() == state.velocity_errors_km_s.size() &&
                (state.position_errors_km.size() == 0 || state.position_errors_km.size() == n);
    for (std::size_t i = 0; fits && i < n; ++i) {
        fits = state.rows[i] < start_bodies && (i == 0 || state.rows[i - 1] < state.rows[i]);
    }
    const Ias15Keyframe& ias15 = state.ias15;
    const std::size_t values = ias15.position_error_km.size();
    fits = fits && (values == 0 || (ias15.body_values == 3 * n && values >= 3 * n)) &&
           ias15.velocity_error_km_s.size() == values;
    for (std::size_t j = 0; fits && j < Ias15Keyframe::kNodes; ++j) {
        fits =
            ias15.b[j].size() == values && ias15.e[j].size() == (ias15.has_prediction ? values : 0);
    }
    if (!fits) {
        throw std::invalid_argument("The keyframe does not fit the bodies of this run.");
    }
}

} // namespace

void GravityEngine::restore(const EngineKeyframe& state) {
    if (!initialized_) {
        throw GravityError("Gravity has not been initialized.");
    }
    check_rows(state, initial_object_ids_.size());
    object_ids_.clear();
    names_.clear();
    for (const std::uint32_t row : state.rows) {
        object_ids_.push_back(initial_object_ids_[row]);
        names_.push_back(initial_names_[row]);
    }
    _index_bodies();
    masses_ = state.masses_kg;
    radii_ = state.radii_km;
    positions_ = state.positions_km;
    velocities_ = state.velocities_km_s;
    accelerations_ = state.accelerations_km_s2;
    if (state.position_errors_km.size() == 0) {
        position_errors_.assign_zeros(masses_.size());
        velocity_errors_.assign_zeros(masses_.size());
    } else {
        position_errors_ = state.position_errors_km;
        velocity_errors_ = state.velocity_errors_km_s;
    }
    integrator_ = state.integrator;
    relativity_ = state.relativity;
    ias15_.set_velocity_dependent(relativity_ != Relativity::newtonian);
    ias15_.restore(state.ias15);
    on_contact_ = state.on_contact;
    simulated_seconds_ = state.simulated_seconds;
    timestep_seconds_ = state.timestep_seconds;
    file_step_seconds_ = state.file_step_seconds;
    ias15_epsilon_ = state.ias15_epsilon;
    softening_km_ = state.softening_km;
    max_substeps_ = state.max_substeps;
    steps_taken_ = state.steps_taken;
    initial_energy_j_ = state.reference_energy_j;
    initial_angular_momentum_ = state.reference_angular_momentum;
    angular_momentum_scale_ = state.angular_momentum_scale;
    energy_offset_j_ = state.energy_offset_j;
    angular_momentum_offset_ = state.angular_momentum_offset;
    merge_dissipated_j_ = state.merge_dissipated_j;
    merges_ = state.merges;
    chaos_ = state.chaos.indicator;
    if (state.planetary.stepper) {
        planetary_ = *state.planetary.stepper;
        planetary_start_seconds_ = state.planetary.start_seconds;
        planetary_steps_ = state.planetary.steps;
    }
    diagnostics_ = state.diagnostics;
    // The near pairs are a cache that gives the same contacts whenever it is rebuilt.
    contacts_.forget();
}

} // namespace vantorel
