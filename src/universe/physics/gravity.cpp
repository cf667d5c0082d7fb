#include "universe/physics/gravity.hpp"

#include <algorithm>
#include <cmath>

#include "universe/json/number_format.hpp"
#include "universe/physics/collisions/step_merges.hpp"
#include "universe/physics/compensated_sum.hpp"
#include "universe/physics/gravity_inputs.hpp"
#include "universe/physics/overflow/finite_state.hpp"
#include "universe/physics/relativity/post_newtonian_energy.hpp"

namespace vantorel {

namespace {

// Bodies closer than this (km) at the start are taken to sit at the same place.
constexpr double kSamePositionKm = 0.001;
// A remainder of an advance call up to this (s) is dropped instead of taking a tiny step.
constexpr double kNegligibleSeconds = 1e-9;
// An ias15 step needed below this fraction of the first step tried has collapsed: only bodies
// that practically coincide ask for it, and the run would crawl there for ever.
constexpr double kCollapsedStepFraction = 1e-12;
// An angular momentum below this fraction of Σ m|r||v| is what rounding of stored figures leaves
// of zero (the figure-eight): drift is then measured against Σ m|r||v| instead.
constexpr double kNegligibleAngularMomentum = 1e-9;

bool is_finite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Typed starts come from code, not from files: a value out of range is a misuse.
void check_typed_start(const std::vector<BodyStart>& bodies, const RunSettings& settings) {
    for (const BodyStart& body : bodies) {
        if (!(std::isfinite(body.mass_kg) && body.mass_kg > 0.0) ||
            !(std::isfinite(body.radius_km) && body.radius_km >= 0.0) ||
            !is_finite(body.position_km) || !is_finite(body.velocity_km_s)) {
            throw std::invalid_argument(body.name +
                                        ": a body needs a finite mass > 0, a finite radius >= 0 "
                                        "and a finite position and velocity.");
        }
    }
    if (!(std::isfinite(settings.timestep_seconds) && settings.timestep_seconds > 0.0) ||
        settings.max_substeps < 1 ||
        !(std::isfinite(settings.softening_km) && settings.softening_km >= 0.0) ||
        !(std::isfinite(settings.file_step_seconds) && settings.file_step_seconds > 0.0)) {
        throw std::invalid_argument(
            "Run settings need a finite step > 0, at least one substep and a softening >= 0.");
    }
    gravity_inputs::check_ias15_epsilon(settings.ias15_epsilon);
}

} // namespace

double GravityEngine::_mass_kg(const CelestialObject& object) {
    return RecordFacts(object).gravitating_mass_kg();
}

double GravityEngine::_radius_km(const CelestialObject& object) {
    return RecordFacts(object).contact_radius_km();
}

Matrix3 GravityEngine::_rotation_matrix(const CelestialObject& object) {
    return rotation_matrix(RecordFacts(object).orientation());
}

RelativeState GravityEngine::_relative_kepler_state(const CelestialObject& child,
                                                    double parent_mass_kg, double child_mass_kg) {
    return relative_kepler_state(child, parent_mass_kg, child_mass_kg);
}

GravityDiagnostics GravityEngine::initialize(const SystemModel& system,
                                             std::optional<Integrator> integrator) {
    *this = GravityEngine{}; // nothing of an earlier run survives, even when this one fails
    const DesignedStart start = designed_start(system);
    _take_bodies(start.bodies);
    // Read after the bodies are taken: a system that is refused is refused for its bodies first.
    return _start(run_settings(system, start, integrator));
}

GravityDiagnostics GravityEngine::initialize(const std::vector<BodyStart>& bodies,
                                             const RunSettings& settings) {
    *this = GravityEngine{};
    if (bodies.empty()) {
        throw GravityError("This system has no objects with positive mass.");
    }
    check_typed_start(bodies, settings);
    _take_bodies(bodies);
    return _start(settings);
}

void GravityEngine::_take_bodies(const std::vector<BodyStart>& bodies) {
    positions_.assign_zeros(bodies.size());
    velocities_.assign_zeros(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const BodyStart& body = bodies[i];
        object_ids_.push_back(body.id);
        names_.push_back(body.name);
        index_by_id_.emplace(body.id, i);
        masses_.push_back(body.mass_kg);
        radii_.push_back(body.radius_km);
        positions_.set_row(i, body.position_km);
        velocities_.set_row(i, body.velocity_km_s);
    }
    if (bodies.size() > 1) {
        _check_same_position();
    }
    _remove_barycentre();
}

GravityDiagnostics GravityEngine::_start(const RunSettings& settings) {
    timestep_seconds_ = settings.timestep_seconds;
    max_substeps_ = settings.max_substeps;
    softening_km_ = settings.softening_km;
    integrator_ = settings.integrator;
    unknown_integrator_ = settings.unknown_integrator;
    file_step_seconds_ = settings.file_step_seconds;
    ias15_epsilon_ = settings.ias15_epsilon;
    on_contact_ = settings.on_contact;
    relativity_ = settings.relativity;
    if (integrator_ == Integrator::wisdom_holman && relativity_ != Relativity::newtonian) {
        // Its drift is the Newtonian Kepler orbit; post-Newtonian terms would need a split of
        // their own.
        throw GravityError("Wisdom\u2013Holman integrates Newtonian gravity only: choose ias15 for "
                           "a post-Newtonian run.");
    }
    ias15_.set_velocity_dependent(relativity_ != Relativity::newtonian);
    if (integrator_ == Integrator::wisdom_holman) {
        planetary_rule_break_ = wisdom_holman::first_planetary_rule_break(masses_, positions_);
    }
    _restart_stepping(file_step_seconds_);

    _accelerations(positions_, velocities_, accelerations_);
    initial_positions_ = positions_;
    initial_velocities_ = velocities_;
    initial_object_ids_ = object_ids_;
    initial_names_ = names_;
    initial_masses_ = masses_;
    initial_radii_ = radii_;
    simulated_seconds_ = 0.0;
    initial_energy_j_ = _total_energy_j();
    _refuse_non_finite_state(initial_energy_j_);
    _set_momentum_reference();
    initialized_ = true;
    diagnostics_ = _diagnostics(0.0, 0.0, 0.0);
    return diagnostics_;
}

void GravityEngine::_check_same_position() const {
    // Only the closest pair is tested; on ties the first pair scanned stays.
    double closest = std::numeric_limits<double>::infinity();
    std::size_t first = 0;
    std::size_t second = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        for (std::size_t j = i + 1; j < names_.size(); ++j) {
            const double separation = distance_km(positions_, i, j);
            if (separation < closest) {
                closest = separation;
                first = i;
                second = j;
            }
        }
    }
    if (closest < kSamePositionKm) {
        throw GravityError(names_[first] + " and " + names_[second] +
                           " begin at the same physical position. Give one of them a parent/orbit "
                           "or an explicit initial position before starting gravity.");
    }
}

void GravityEngine::_remove_barycentre() {
    double total_mass = 0.0;
    for (const double mass : masses_) {
        total_mass += mass;
    }
    // Weights m_i / M rather than Σ m_i r_i / M: a lone body then lands exactly on the origin.
    Vec3 centre{};
    Vec3 drift{};
    for (std::size_t i = 0; i < masses_.size(); ++i) {
        const double weight = masses_[i] / total_mass;
        const Vec3 r = positions_.row(i);
        const Vec3 v = velocities_.row(i);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            centre[axis] += weight * r[axis];
            drift[axis] += weight * v[axis];
        }
    }
    for (std::size_t i = 0; i < masses_.size(); ++i) {
        positions_.set_row(i, plus(positions_.row(i), {-centre[0], -centre[1], -centre[2]}));
        velocities_.set_row(i, plus(velocities_.row(i), {-drift[0], -drift[1], -drift[2]}));
    }
}

void GravityEngine::_restart_stepping(double ias15_first_step) {
    position_errors_.assign_zeros(masses_.size());
    velocity_errors_.assign_zeros(masses_.size());
    ias15_.restart(ias15_first_step);
    if (integrator_ == Integrator::wisdom_holman) {
        // The shown state is the true one: the stepper starts again from it.
        planetary_.restart(positions_, velocities_, masses_, timestep_seconds_);
        planetary_start_seconds_ = simulated_seconds_;
        planetary_steps_ = 0;
    }
}

void GravityEngine::set_step_seconds(double seconds) {
    const double step = std::max(seconds, 0.1);
    file_step_seconds_ = step;
    timestep_seconds_ = step;
    _restart_stepping(step);
}

void GravityEngine::set_ias15_epsilon(double epsilon) {
    gravity_inputs::check_ias15_epsilon(epsilon);
    ias15_epsilon_ = epsilon;
}

void GravityEngine::_set_momentum_reference() {
    initial_angular_momentum_ = _angular_momentum();
    double scale = 0.0;
    for (std::size_t i = 0; i < masses_.size(); ++i) {
        scale += masses_[i] * length(positions_.row(i)) * length(velocities_.row(i));
    }
    const double magnitude = length(initial_angular_momentum_);
    angular_momentum_scale_ = magnitude > kNegligibleAngularMomentum * scale ? magnitude : scale;
}

Vec3 GravityEngine::_angular_momentum() const {
    Vec3 total{};
    for (std::size_t i = 0; i < masses_.size(); ++i) {
        const Vec3 l = cross(positions_.row(i), velocities_.row(i));
        for (std::size_t axis = 0; axis < 3; ++axis) {
            total[axis] += masses_[i] * l[axis];
        }
    }
    return total;
}

void GravityEngine::reset() {
    if (!initialized_) {
        return;
    }
    positions_ = initial_positions_;
    velocities_ = initial_velocities_;
    if (!merges_.empty()) {
        object_ids_ = initial_object_ids_;
        names_ = initial_names_;
        masses_ = initial_masses_;
        radii_ = initial_radii_;
        _index_bodies();
        merges_.clear();
    }
    merge_dissipated_j_ = 0.0;
    energy_offset_j_ = 0.0;
    angular_momentum_offset_ = {};
    contacts_.forget();
    if (integrator_ == Integrator::ias15) {
        timestep_seconds_ = file_step_seconds_;
    }
    simulated_seconds_ = 0.0;
    _restart_stepping(file_step_seconds_);
    _accelerations(positions_, velocities_, accelerations_);
    _restart_chaos_indicator();
    diagnostics_ = _diagnostics(0.0, 0.0, 0.0);
}

void GravityEngine::set_chaos_indicator(bool on) {
    if (!initialized_) {
        throw GravityError("Gravity has not been initialized.");
    }
    if (on == chaos_.has_value()) {
        return;
    }
    if (on && !offers_chaos_indicator(integrator_)) {
        throw GravityError("The chaos indicator (MEGNO) needs the " +
                           std::string(chaos_indicator_integrators()) + " integrator.");
    }
    if (on) {
        chaos_.emplace();
        _restart_chaos_indicator();
    } else {
        chaos_.reset();
    }
    diagnostics_.megno.reset();
    diagnostics_.lyapunov_time_s.reset();
    if (chaos_) {
        diagnostics_.megno = chaos_->megno();
        diagnostics_.lyapunov_time_s = chaos_->lyapunov_time_seconds();
    }
}

void GravityEngine::_restart_chaos_indicator() {
    if (chaos_) {
        chaos_->start(positions_, masses_, G_KM, softening_km_, simulated_seconds_);
    }
}

void GravityEngine::_accelerations(const Vec3Array& at_positions, const Vec3Array& at_velocities,
                                   Vec3Array& out) {
    forces_.compute(at_positions, masses_, G_KM, softening_km_, out);
    _add_relativistic_terms(at_positions, at_velocities, out);
}

void GravityEngine::_add_relativistic_terms(const Vec3Array& at_positions,
                                            const Vec3Array& at_velocities, Vec3Array& out) {
    if (relativity_ == Relativity::first_post_newtonian) {
        post_newtonian_.add(at_positions, at_velocities, masses_, G_KM, SPEED_OF_LIGHT_KM_S, out);
    }
}

namespace {

void accumulate(double& sum, double& error, double increment, bool compensated) {
    if (compensated) {
        compensated_add(sum, error, increment);
    } else {
        sum += increment;
    }
}

} // namespace

void GravityEngine::_step_verlet(double dt, bool compensated) {
    const std::size_t n = masses_.size();
    const double half_dt2 = 0.5 * dt * dt;
    Vec3Array& r = positions_;
    Vec3Array& v = velocities_;
    const Vec3Array& a = accelerations_;
    for (std::size_t i = 0; i < n; ++i) {
        accumulate(r.x[i], position_errors_.x[i], v.x[i] * dt + a.x[i] * half_dt2, compensated);
        accumulate(r.y[i], position_errors_.y[i], v.y[i] * dt + a.y[i] * half_dt2, compensated);
        accumulate(r.z[i], position_errors_.z[i], v.z[i] * dt + a.z[i] * half_dt2, compensated);
    }
    const double half_dt = 0.5 * dt;
    if (relativity_ == Relativity::newtonian) {
        _accelerations(positions_, velocities_, next_accelerations_);
    } else {
        // The velocities after the first half kick: the relativistic terms, which read them, are
        // then integrated to first order in the step.
        kick_velocities_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            kick_velocities_.x[i] = v.x[i] + a.x[i] * half_dt;
            kick_velocities_.y[i] = v.y[i] + a.y[i] * half_dt;
            kick_velocities_.z[i] = v.z[i] + a.z[i] * half_dt;
        }
        _accelerations(positions_, kick_velocities_, next_accelerations_);
    }
    const Vec3Array& next = next_accelerations_;
    for (std::size_t i = 0; i < n; ++i) {
        accumulate(v.x[i], velocity_errors_.x[i], (a.x[i] + next.x[i]) * half_dt, compensated);
        accumulate(v.y[i], velocity_errors_.y[i], (a.y[i] + next.y[i]) * half_dt, compensated);
        accumulate(v.z[i], velocity_errors_.z[i], (a.z[i] + next.z[i]) * half_dt, compensated);
    }
    std::swap(accelerations_, next_accelerations_);
}

void GravityEngine::_step(double dt) {
    switch (integrator_) {
    case Integrator::yoshida4: {
        // The symmetric composition of three velocity Verlet steps that cancels the third-order
        // error: w1 dt, w0 dt, w1 dt with w1 = 1 / (2 − 2^(1/3)), w0 = 1 − 2 w1 (negative: the
        // middle step goes back in time).
        const double cube_root_2 = std::cbrt(2.0);
        const double w1 = 1.0 / (2.0 - cube_root_2);
        const double w0 = -cube_root_2 / (2.0 - cube_root_2);
        for (const double w : {w1, w0, w1}) {
            _step_verlet(w * dt, true);
            if (chaos_) {
                chaos_->verlet_step(positions_, w * dt);
            }
        }
        break;
    }
    case Integrator::velocity_verlet:
    case Integrator::ias15:         // ias15 steps in _advance_adaptive,
    case Integrator::wisdom_holman: // Wisdom–Holman in _advance_planetary
        _step_verlet(dt);
        break;
    }
    simulated_seconds_ += dt;
    ++steps_taken_;
    if (chaos_) {
        chaos_->record_step(simulated_seconds_);
    }
}

GravityDiagnostics GravityEngine::advance(double requested_seconds,
                                          const std::function<bool()>& out_of_time) {
    if (!initialized_) {
        throw GravityError("Gravity has not been initialized.");
    }
    const double requested = requested_seconds > 0.0 ? requested_seconds : 0.0; // NaN asks nothing
    if (requested == 0.0) {
        diagnostics_ = _diagnostics(0.0, 0.0, 0.0);
        return diagnostics_;
    }
    GravityDiagnostics record;
    switch (integrator_) {
    case Integrator::ias15:
        record = _advance_adaptive(requested, out_of_time);
        break;
    case Integrator::wisdom_holman:
        record = _advance_planetary(requested, out_of_time);
        break;
    case Integrator::velocity_verlet:
    case Integrator::yoshida4:
        record = _advance_fixed(requested, out_of_time);
        break;
    }
    _refuse_non_finite_state(record.total_energy_j);
    diagnostics_ = std::move(record);
    return diagnostics_;
}

GravityDiagnostics GravityEngine::_advance_fixed(double requested,
                                                 const std::function<bool()>& out_of_time) {
    const double cap = timestep_seconds_ * static_cast<double>(max_substeps_);
    double advanced = std::min(requested, cap);
    // Whole steps, then one shorter step for a remainder worth taking; capped time is dropped.
    std::optional<std::pair<std::size_t, std::size_t>> contact;
    std::vector<MergeRecord> merged;
    for (double remaining = advanced; remaining > kNegligibleSeconds;) {
        const double dt = std::min(timestep_seconds_, remaining);
        previous_positions_ = positions_;
        _step(dt);
        _refuse_non_finite_state();
        remaining -= dt;
        contact = contacts_.first_touch(previous_positions_, positions_, radii_);
        // The run stops where the bodies touched, or where the caller's time ran out; the rest
        // of the request is dropped like capped time.
        if (_stop_for_contact(contact, merged) ||
            (out_of_time && remaining > kNegligibleSeconds && out_of_time())) {
            advanced -= remaining;
            break;
        }
    }
    const double capped = std::max(requested - advanced, 0.0);
    return _diagnostics(requested, advanced, capped, contact, std::move(merged));
}

GravityDiagnostics GravityEngine::_advance_adaptive(double requested,
                                                    const std::function<bool()>& out_of_time) {
    const Ias15::Forces forces = [this](const Vec3Array& at, const Vec3Array& moving,
                                        Vec3Array& out) { _accelerations(at, moving, out); };
    const double shortest = file_step_seconds_ * kCollapsedStepFraction;
    const double start = simulated_seconds_;
    std::optional<Ias15::Companion> tangent;
    if (chaos_) {
        tangent.emplace(chaos_->companion());
    }
    double remaining = requested;
    std::optional<std::pair<std::size_t, std::size_t>> contact;
    std::vector<MergeRecord> merged;
    for (std::int64_t steps = 0; remaining > kNegligibleSeconds && steps < max_substeps_; ++steps) {
        previous_positions_ = positions_;
        const std::optional<double> taken =
            ias15_.step(positions_, velocities_, accelerations_, remaining, ias15_epsilon_,
                        shortest, forces, tangent ? &*tangent : nullptr);
        if (!taken) {
            diagnostics_ = _diagnostics(0.0, 0.0, 0.0);
            throw GravityError(_collapse_message(shortest));
        }
        ++steps_taken_;
        _refuse_non_finite_state();
        timestep_seconds_ = *taken;
        // The last step is the remainder itself, so the run ends exactly at the requested time.
        remaining = *taken == remaining ? 0.0 : remaining - *taken;
        simulated_seconds_ = start + (requested - remaining);
        if (chaos_) {
            chaos_->record_step(simulated_seconds_, &ias15_);
        }
        contact = contacts_.first_touch(previous_positions_, positions_, radii_);
        if (_stop_for_contact(contact, merged) ||
            (out_of_time && remaining > kNegligibleSeconds && out_of_time())) {
            break;
        }
    }
    // A remainder too small to step counts as advanced, as it does for the fixed steps.
    const double advanced = remaining > kNegligibleSeconds ? requested - remaining : requested;
    return _diagnostics(requested, advanced, requested - advanced, contact, std::move(merged));
}

bool GravityEngine::_stop_for_contact(std::optional<std::pair<std::size_t, std::size_t>>& contact,
                                      std::vector<MergeRecord>& merged) {
    if (!contact) {
        return false;
    }
    if (on_contact_ == ContactRule::pause) {
        return true;
    }
    _merge_touching(merged);
    contact.reset(); // no contact remains
    return false;
}

void GravityEngine::_merge_touching(std::vector<MergeRecord>& merged) {
    // Measured on the whole run, so that every term the energy holds (the post-Newtonian ones
    // too) is accounted for.
    const double energy_before = _total_energy_j();
    const Vec3 angular_momentum_before = _angular_momentum();
    const std::vector<MergeRecord> step =
        merge_touching({object_ids_, names_, masses_, radii_, positions_, velocities_},
                       previous_positions_, contacts_, simulated_seconds_);
    const double lost = energy_before - _total_energy_j();
    merge_dissipated_j_ += lost;
    energy_offset_j_ += lost;
    const Vec3 angular_momentum_after = _angular_momentum();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        angular_momentum_offset_[axis] +=
            angular_momentum_before[axis] - angular_momentum_after[axis];
    }
    _index_bodies();
    // Every integrator restarts here on the new bodies: the fixed steps need the accelerations of
    // the merged positions, ias15 a predictor without the path of the bodies that left, and an
    // integrator that keeps a state of its own (Jacobi coordinates) rebuilds it in
    // _restart_stepping.
    _accelerations(positions_, velocities_, accelerations_);
    _restart_stepping(ias15_.next_step_seconds());
    // The tangent belongs to the bodies that were: MEGNO starts afresh on the new ones.
    _restart_chaos_indicator();
    merges_.insert(merges_.end(), step.begin(), step.end());
    merged.insert(merged.end(), step.begin(), step.end());
}

void GravityEngine::_index_bodies() {
    index_by_id_.clear();
    for (std::size_t i = 0; i < object_ids_.size(); ++i) {
        index_by_id_.emplace(object_ids_[i], i); // a repeated id keeps its first body
    }
}

GravityDiagnostics GravityEngine::_advance_planetary(double requested,
                                                     const std::function<bool()>& out_of_time) {
    const double step = timestep_seconds_;
    const double cap = step * static_cast<double>(max_substeps_);
    double advanced = std::min(requested, cap);
    const double start = simulated_seconds_;
    const double target = start + advanced;
    const auto reached = [&] {
        return planetary_start_seconds_ + static_cast<double>(planetary_steps_) * step;
    };
    const auto another_step = [&] { return reached() + step <= target + kNegligibleSeconds; };
    // The path of each step runs from the positions of the last kick to those of this one.
    std::optional<std::pair<std::size_t, std::size_t>> contact;
    std::vector<MergeRecord> merged;
    bool stopped = false;
    previous_positions_ = positions_;
    std::optional<wisdom_holman::TangentVector> tangent;
    if (chaos_) {
        tangent.emplace(chaos_->planetary_tangent());
    }
    while (!stopped && another_step()) {
        planetary_.step(tangent ? &*tangent : nullptr);
        ++planetary_steps_;
        ++steps_taken_;
        if (chaos_) {
            chaos_->record_step(reached());
        }
        contact = contacts_.first_touch(previous_positions_, planetary_.kick_positions(), radii_);
        if (contact) {
            // The state at this whole step, where a merge (which restarts the stepper there)
            // or the pause takes it.
            simulated_seconds_ = reached();
            _show_planetary_state();
            stopped = _stop_for_contact(contact, merged);
            previous_positions_ = positions_;
            continue;
        }
        stopped = out_of_time && another_step() && out_of_time();
        previous_positions_ = planetary_.kick_positions();
    }
    // Stopped early (a contact that pauses, the caller's time): the run ends at the whole step.
    // Counted as asked when not stopped: a request below the rounding of the clock still counts
    // as advanced, so that a caller's remaining time always falls.
    simulated_seconds_ = stopped ? reached() : target;
    if (stopped) {
        advanced = std::max(simulated_seconds_ - start, 0.0);
    }
    _show_planetary_state();
    return _diagnostics(requested, advanced, std::max(requested - advanced, 0.0), contact,
                        std::move(merged));
}

void GravityEngine::_show_planetary_state() {
    const double past_whole_steps = std::max(simulated_seconds_ - (planetary_start_seconds_ +
                                                                   static_cast<double>(planetary_steps_) *
                                                                       timestep_seconds_),
                                             0.0);
    planetary_.state_after(past_whole_steps, positions_, velocities_);
    _accelerations(positions_, velocities_, accelerations_);
}

double GravityEngine::_total_energy_j(PairScan* scan) const {
    const std::size_t n = masses_.size();
    double kinetic = 0.0; // kg km²/s²
    for (std::size_t i = 0; i < n; ++i) {
        const double v2 = velocities_.x[i] * velocities_.x[i] +
                          velocities_.y[i] * velocities_.y[i] + velocities_.z[i] * velocities_.z[i];
        kinetic += 0.5 * masses_[i] * v2;
    }
    const double potential =
        pair_potential(positions_, masses_, radii_, G_KM, forces_.pool(), scan);
    double energy = kinetic + potential; // kg km²/s²
    if (relativity_ == Relativity::first_post_newtonian) {
        energy += post_newtonian_energy_terms(positions_, velocities_, masses_, G_KM,
                                              SPEED_OF_LIGHT_KM_S);
    }
    return energy * 1'000'000.0; // km² to m²
}

GravityDiagnostics
GravityEngine::_diagnostics(double requested, double advanced, double capped,
                            std::optional<std::pair<std::size_t, std::size_t>> step_contact,
                            std::vector<MergeRecord> merged) const {
    GravityDiagnostics record;
    record.body_count = static_cast<std::int64_t>(masses_.size());
    record.simulated_seconds = simulated_seconds_;
    record.timestep_seconds = timestep_seconds_;
    record.requested_seconds = requested;
    record.advanced_seconds = advanced;
    record.capped_seconds = capped;
    PairScan scan;
    record.total_energy_j = _total_energy_j(&scan);
    record.relative_energy_drift =
        initial_energy_j_ == 0.0 ? 0.0
                                 : (record.total_energy_j - initial_energy_j_ + energy_offset_j_) /
                                       std::abs(initial_energy_j_);
    record.min_separation_km = scan.min_separation_km;
    if (angular_momentum_scale_ > 0.0) {
        const Vec3 l = _angular_momentum();
        Vec3 change{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            change[axis] =
                l[axis] - initial_angular_momentum_[axis] + angular_momentum_offset_[axis];
        }
        record.relative_angular_momentum_drift = length(change) / angular_momentum_scale_;
    }
    if (chaos_) {
        record.megno = chaos_->megno();
        record.lyapunov_time_s = chaos_->lyapunov_time_seconds();
    }
    if (scan.closest) {
        record.min_pair.emplace(names_[scan.closest->first], names_[scan.closest->second]);
    }
    // Only the first touching pair in scan order is reported. A pair that touched during the last
    // step may have parted again by its end; it is the one the run stopped for.
    if (step_contact) {
        scan.first_contact = step_contact;
    }
    // Merge mode leaves no contact standing: bodies that touch at the start merge in the first step.
    if (scan.first_contact && on_contact_ == ContactRule::pause) {
        record.last_event = "Physical contact detected: " + names_[scan.first_contact->first] +
                            " / " + names_[scan.first_contact->second];
    }
    record.merges = std::move(merged);
    return record;
}

std::size_t GravityEngine::_body_index(const std::string& object_id) const {
    if (!initialized_) {
        throw GravityError("Gravity has not been initialized.");
    }
    const auto found = index_by_id_.find(object_id);
    if (found == index_by_id_.end()) {
        throw GravityError("Object '" + object_id + "' is not a massive gravity body.");
    }
    return found->second;
}

void GravityEngine::velocity_multiplier(const std::string& object_id, double factor) {
    const std::size_t body = _body_index(object_id);
    if (!std::isfinite(factor) || factor < 0.0) {
        throw GravityError("Velocity multiplier must be a finite value >= 0.");
    }
    // The other bodies keep their velocities: the centre of mass drifts afterwards.
    const Vec3 velocity = velocities_.row(body);
    const Vec3 perturbed{velocity[0] * factor, velocity[1] * factor, velocity[2] * factor};
    velocities_.set_row(body, perturbed);
    const double energy_j = _total_energy_j();
    if (!is_finite(perturbed) || !std::isfinite(energy_j)) {
        velocities_.set_row(body, velocity); // a refused perturbation changes nothing
        throw GravityError("The perturbed velocity of " + names_[body] + " is not finite.");
    }
    _accelerations(positions_, velocities_, accelerations_);
    // The path learnt so far no longer applies; ias15 keeps the step it had found.
    _restart_stepping(ias15_.next_step_seconds());
    initial_energy_j_ = energy_j; // the drift restarts from the perturbed state
    energy_offset_j_ = 0.0;
    angular_momentum_offset_ = {};
    _set_momentum_reference();
    _restart_chaos_indicator();
    diagnostics_ = _diagnostics(0.0, 0.0, 0.0);
}

BodyRuntimeDiagnostics GravityEngine::body_runtime_diagnostics(const std::string& object_id) const {
    const std::size_t body = _body_index(object_id);
    BodyRuntimeDiagnostics record;
    record.name = names_[body];
    record.position_km = positions_.row(body);
    record.velocity_km_s = velocities_.row(body);
    record.speed_km_s = length(record.velocity_km_s);
    record.acceleration_km_s2 = accelerations_.row(body);
    record.acceleration_m_s2 = length(record.acceleration_km_s2) * 1000.0;
    return record;
}

std::optional<MergeRecord> GravityEngine::absorption_of(const std::string& object_id) const {
    const auto found = std::find_if(merges_.begin(), merges_.end(), [&](const MergeRecord& merge) {
        return merge.absorbed_id == object_id;
    });
    if (found == merges_.end() || index_by_id_.contains(object_id)) {
        return std::nullopt; // a repeated id may still name a body in the run
    }
    return *found;
}

PositionMap GravityEngine::physical_positions() const {
    PositionMap map;
    for (std::size_t i = 0; i < object_ids_.size(); ++i) {
        map.emplace(object_ids_[i], positions_.row(i));
    }
    return map;
}

void GravityEngine::_refuse_non_finite_state(std::optional<double> energy_j) const {
    std::optional<std::size_t> body = first_non_finite_motion(positions_, velocities_);
    if (!body && energy_j && !std::isfinite(*energy_j)) {
        body = energy_overflow_body(positions_, velocities_, masses_, G_KM);
    }
    if (body) {
        throw GravityError(non_finite_state_message(names_[*body]));
    }
}

std::string GravityEngine::_collapse_message(double shortest_seconds) const {
    PairScan scan;
    _total_energy_j(&scan);
    std::string bodies = "bodies";
    if (scan.closest) {
        bodies = names_[scan.closest->first] + " and " + names_[scan.closest->second] + " (" +
                 format_N3(scan.min_separation_km) + " km apart)";
    }
    return "The ias15 step collapsed at " + format_N3(simulated_seconds_) + " s: " + bodies +
           " practically coincide, and a step of at least " + format_NG6(shortest_seconds) +
           " s cannot keep to the precision. Give the bodies radii so that their contact stops "
           "the run, or a softening length.";
}

} // namespace vantorel
