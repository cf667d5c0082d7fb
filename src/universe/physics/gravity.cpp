#include "universe/physics/gravity.hpp"
#include "universe/model/vocabulary.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "universe/physics/gravity_inputs.hpp"

namespace vantorel {

namespace {

using gravity_inputs::object_number;

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
// Bodies closer than this (km) at the start are taken to sit at the same place.
constexpr double kSamePositionKm = 0.001;
// A remainder of an advance call up to this (s) is dropped instead of taking a tiny step.
constexpr double kNegligibleSeconds = 1e-9;
// Most steps per advance call the engine accepts from physics.gravity; far more than a timer tick
// can afford, and it keeps the step count exact in a double so the remainder loop always ends.
constexpr double kMaxSubstepsLimit = 2147483647.0;

constexpr gravity_inputs::KeyRule kNullIsAbsent{.null_is_absent = true};

Vec3 plus(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

double length(const Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 product{};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            for (std::size_t k = 0; k < 3; ++k) {
                product[row][column] += a[row][k] * b[k][column];
            }
        }
    }
    return product;
}

Vec3 apply(const Matrix3& matrix, const Vec3& v) {
    Vec3 result{};
    for (std::size_t row = 0; row < 3; ++row) {
        result[row] = matrix[row][0] * v[0] + matrix[row][1] * v[1] + matrix[row][2] * v[2];
    }
    return result;
}

// Rotation about the reference pole (z of the orbital-element frame) by angle radians.
Matrix3 rotation_about_z(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

Matrix3 rotation_about_x(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {{{1.0, 0.0, 0.0}, {0.0, c, -s}, {0.0, s, c}}};
}

// (X, Y, Z) of the orbital-element frame is stored as (X, Z, −Y): +y is the reference pole.
Vec3 to_physical_frame(const Vec3& v) {
    return {v[0], v[2], -v[1]};
}

double orbit_number(const CelestialObject& object, std::string_view key, double absent) {
    return object_number(object, object.orbit, "orbit", key).value_or(absent);
}

// μ = G (M + m) in km³/s², the mass sum floored at 1 kg.
double gravitational_parameter(double parent_mass_kg, double child_mass_kg) {
    return G_KM * std::max(parent_mass_kg + child_mass_kg, 1.0);
}

} // namespace

std::optional<DeclaredAmount> GravityEngine::_declared_mass_kg(const CelestialObject& object) {
    if (const auto kg =
            object_number(object, object.physical, "physical", "mass_kg", kNullIsAbsent)) {
        return DeclaredAmount{"physical.mass_kg", *kg};
    }
    if (object.type == object_type::black_hole) {
        if (const auto solar = object_number(object, object.black_hole, "black_hole", "mass_solar",
                                             kNullIsAbsent)) {
            return DeclaredAmount{"black_hole.mass_solar", *solar * SOLAR_MASS_KG};
        }
    }
    if (object.type == "star") {
        if (const auto solar =
                object_number(object, object.physical, "physical", "mass_solar", kNullIsAbsent)) {
            return DeclaredAmount{"physical.mass_solar", *solar * SOLAR_MASS_KG};
        }
    }
    return std::nullopt;
}

double GravityEngine::_mass_kg(const CelestialObject& object) {
    const auto declared = _declared_mass_kg(object);
    return declared ? std::max(declared->amount, 0.0) : 0.0;
}

std::optional<DeclaredAmount> GravityEngine::_declared_radius_km(const CelestialObject& object) {
    if (const auto radius =
            object_number(object, object.physical, "physical", "radius_km", kNullIsAbsent)) {
        return DeclaredAmount{"physical.radius_km", *radius};
    }
    if (object.type != object_type::black_hole) {
        return std::nullopt;
    }
    if (const auto schwarzschild = object_number(object, object.black_hole, "black_hole",
                                                 "schwarzschild_radius_km", kNullIsAbsent)) {
        return DeclaredAmount{"black_hole.schwarzschild_radius_km", *schwarzschild};
    }
    if (const auto solar =
            object_number(object, object.black_hole, "black_hole", "mass_solar", kNullIsAbsent)) {
        return DeclaredAmount{"black_hole.mass_solar", *solar * SCHWARZSCHILD_KM_PER_SOLAR_MASS};
    }
    return std::nullopt;
}

double GravityEngine::_radius_km(const CelestialObject& object) {
    const auto declared = _declared_radius_km(object);
    return declared ? std::max(declared->amount, 0.0) : 0.0;
}

Matrix3 GravityEngine::_rotation_matrix(const CelestialObject& object) {
    const double inclination = orbit_number(object, "inclination_deg", 0.0) * kDegreesToRadians;
    const double ascending_node =
        orbit_number(object, "longitude_ascending_node_deg", 0.0) * kDegreesToRadians;
    const double periapsis =
        orbit_number(object, "argument_periapsis_deg", 0.0) * kDegreesToRadians;
    // ω acts first, then i, then Ω.
    return multiply(multiply(rotation_about_z(ascending_node), rotation_about_x(inclination)),
                    rotation_about_z(periapsis));
}

RelativeState GravityEngine::_relative_kepler_state(const CelestialObject& child,
                                                    double parent_mass_kg, double child_mass_kg) {
    const double a = orbit_number(child, "semi_major_axis_km", 0.0);
    if (a <= 0.0) {
        return {}; // starts on its parent and moves with it
    }
    // NaN and ±inf are read here so that the range check below names them.
    const double e =
        object_number(child, child.orbit, "orbit", "eccentricity", {.finite_only = false})
            .value_or(0.0);
    if (!(e >= 0.0 && e < 1.0)) {
        throw GravityError(child.name +
                           ": gravity initialization currently requires 0 <= eccentricity < 1");
    }
    // A mean anomaly stands in for the true anomaly; Kepler's equation is not solved.
    std::optional<double> anomaly_deg =
        object_number(child, child.orbit, "orbit", "true_anomaly_deg");
    if (!anomaly_deg) {
        anomaly_deg = object_number(child, child.orbit, "orbit", "mean_anomaly_deg");
    }
    const double nu = anomaly_deg.value_or(0.0) * kDegreesToRadians;
    const double mu = gravitational_parameter(parent_mass_kg, child_mass_kg);
    const double p = a * (1.0 - e * e);
    if (p <= 0.0) {
        throw GravityError(child.name + ": invalid orbital semi-latus rectum");
    }
    const double r = p / (1.0 + e * std::cos(nu));
    const double k = std::sqrt(mu / p);
    const Vec3 perifocal_position{r * std::cos(nu), r * std::sin(nu), 0.0};
    const Vec3 perifocal_velocity{-k * std::sin(nu), k * (e + std::cos(nu)), 0.0};
    const Matrix3 rotation = _rotation_matrix(child);
    return {to_physical_frame(apply(rotation, perifocal_position)),
            to_physical_frame(apply(rotation, perifocal_velocity))};
}

std::vector<const CelestialObject*>
GravityEngine::place_designed_bodies(const SystemModel& system) {
    *this = GravityEngine{}; // nothing of an earlier run survives, even when this one fails
    std::vector<const CelestialObject*> bodies;
    _select_bodies(system, bodies);
    _place_bodies(bodies);
    return bodies;
}

GravityDiagnostics GravityEngine::initialize(const SystemModel& system,
                                             std::optional<Integrator> integrator) {
    const std::vector<const CelestialObject*> bodies = place_designed_bodies(system);
    if (bodies.size() > 1) {
        _check_same_position();
    }
    _remove_barycentre();
    _apply_run_settings(system, bodies);
    _choose_integrator(system.physics, integrator);

    _accelerations(positions_, accelerations_);
    initial_positions_ = positions_;
    initial_velocities_ = velocities_;
    simulated_seconds_ = 0.0;
    initial_energy_j_ = _total_energy_j();
    initialized_ = true;
    diagnostics_ = _diagnostics(0.0, 0.0, 0.0);
    return diagnostics_;
}

void GravityEngine::_select_bodies(const SystemModel& system,
                                   std::vector<const CelestialObject*>& bodies) {
    for (const CelestialObject& object : system.objects) {
        const double mass = _mass_kg(object);
        if (mass > 0.0) {
            bodies.push_back(&object);
            masses_.push_back(mass);
        }
    }
    if (bodies.empty()) {
        throw GravityError("This system has no objects with positive mass.");
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        object_ids_.push_back(bodies[i]->id);
        names_.push_back(bodies[i]->name);
        index_by_id_.emplace(bodies[i]->id, i);
        radii_.push_back(_radius_km(*bodies[i]));
    }
    positions_.assign_zeros(bodies.size());
    velocities_.assign_zeros(bodies.size());
}

std::optional<std::size_t> GravityEngine::_parent_body(const CelestialObject& object) const {
    if (!object.parent || object.parent->empty()) {
        return std::nullopt;
    }
    const auto found = index_by_id_.find(*object.parent);
    if (found == index_by_id_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void GravityEngine::_place_bodies(const std::vector<const CelestialObject*>& bodies) {
    enum class Placement { pending, in_progress, done };
    std::vector<Placement> placement(bodies.size(), Placement::pending);
    std::vector<std::size_t> chain; // the body, its parent, its grandparent, ... still to place
    for (std::size_t start = 0; start < bodies.size(); ++start) {
        // Walk up to the first ancestor that is placed or a root; no recursion, so a deep
        // hierarchy cannot exhaust the stack.
        chain.clear();
        for (std::optional<std::size_t> body = start; body && placement[*body] != Placement::done;
             body = _parent_body(*bodies[*body])) {
            if (placement[*body] == Placement::in_progress) {
                throw GravityError("Circular parent hierarchy detected at " + names_[*body] + ".");
            }
            placement[*body] = Placement::in_progress;
            chain.push_back(*body);
        }
        // Ancestors first.
        for (auto body = chain.rbegin(); body != chain.rend(); ++body) {
            const CelestialObject& object = *bodies[*body];
            if (const auto parent = _parent_body(object)) {
                const RelativeState relative =
                    _relative_kepler_state(object, masses_[*parent], masses_[*body]);
                positions_.set_row(*body, plus(positions_.row(*parent), relative.position_km));
                velocities_.set_row(*body, plus(velocities_.row(*parent), relative.velocity_km_s));
            } else {
                // A root: its orbital elements are not used.
                using gravity_inputs::object_start_vector;
                positions_.set_row(
                    *body, object_start_vector(object, "initial_position_km").value_or(Vec3{}));
                velocities_.set_row(
                    *body, object_start_vector(object, "initial_velocity_km_s").value_or(Vec3{}));
            }
            placement[*body] = Placement::done;
        }
    }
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

void GravityEngine::_apply_run_settings(const SystemModel& system,
                                        const std::vector<const CelestialObject*>& bodies) {
    using gravity_inputs::gravity_setting;
    double configured =
        std::max(gravity_setting(system.physics, "time_step_seconds").value_or(1800.0), 0.1);

    // The shortest orbit gets at least 120 steps.
    std::optional<double> shortest_period;
    const auto consider = [&shortest_period](double period) {
        if (period > 0.0 && (!shortest_period || period < *shortest_period)) {
            shortest_period = period;
        }
    };
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const CelestialObject& object = *bodies[i];
        consider(std::abs(orbit_number(object, "period_days", 0.0)) * SECONDS_PER_DAY);
        if (const auto parent = _parent_body(object)) {
            const double a = orbit_number(object, "semi_major_axis_km", 0.0);
            if (a > 0.0) {
                const double mu = gravitational_parameter(masses_[*parent], masses_[i]);
                consider(2.0 * std::numbers::pi * std::sqrt(a * a * a / mu));
            }
        }
    }
    if (shortest_period) {
        configured = std::min(configured, *shortest_period / 120.0);
    }
    timestep_seconds_ = std::max(configured, 0.1);

    const double substeps =
        std::trunc(gravity_setting(system.physics, "max_substeps_per_tick").value_or(256.0));
    max_substeps_ = static_cast<std::int64_t>(std::clamp(substeps, 1.0, kMaxSubstepsLimit));
    softening_km_ = std::max(gravity_setting(system.physics, "softening_km").value_or(1.0), 0.0);
}

void GravityEngine::_choose_integrator(const Json& physics, std::optional<Integrator> chosen) {
    if (chosen) {
        integrator_ = *chosen;
        return;
    }
    // Stored files must keep working: an unknown name runs velocity Verlet, and the caller says so.
    integrator_ = integrator_in(physics);
    unknown_integrator_ = unknown_integrator_in(physics);
}

void GravityEngine::reset() {
    if (!initialized_) {
        return;
    }
    positions_ = initial_positions_;
    velocities_ = initial_velocities_;
    contacts_.forget();
    _accelerations(positions_, accelerations_);
    simulated_seconds_ = 0.0;
    diagnostics_ = _diagnostics(0.0, 0.0, 0.0);
}

void GravityEngine::_accelerations(const Vec3Array& at_positions, Vec3Array& out) {
    forces_.compute(at_positions, masses_, G_KM, softening_km_, out);
}

void GravityEngine::_step_verlet(double dt) {
    const std::size_t n = masses_.size();
    const double half_dt2 = 0.5 * dt * dt;
    for (std::size_t i = 0; i < n; ++i) {
        positions_.x[i] += velocities_.x[i] * dt + accelerations_.x[i] * half_dt2;
        positions_.y[i] += velocities_.y[i] * dt + accelerations_.y[i] * half_dt2;
        positions_.z[i] += velocities_.z[i] * dt + accelerations_.z[i] * half_dt2;
    }
    _accelerations(positions_, next_accelerations_);
    const double half_dt = 0.5 * dt;
    for (std::size_t i = 0; i < n; ++i) {
        velocities_.x[i] += (accelerations_.x[i] + next_accelerations_.x[i]) * half_dt;
        velocities_.y[i] += (accelerations_.y[i] + next_accelerations_.y[i]) * half_dt;
        velocities_.z[i] += (accelerations_.z[i] + next_accelerations_.z[i]) * half_dt;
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
        _step_verlet(w1 * dt);
        _step_verlet(w0 * dt);
        _step_verlet(w1 * dt);
        break;
    }
    case Integrator::velocity_verlet:
        _step_verlet(dt);
        break;
    }
    simulated_seconds_ += dt;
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
    const double cap = timestep_seconds_ * static_cast<double>(max_substeps_);
    double advanced = std::min(requested, cap);
    // Whole steps, then one shorter step for a remainder worth taking; capped time is dropped.
    std::optional<std::pair<std::size_t, std::size_t>> contact;
    for (double remaining = advanced; remaining > kNegligibleSeconds;) {
        const double dt = std::min(timestep_seconds_, remaining);
        previous_positions_ = positions_;
        _step(dt);
        remaining -= dt;
        contact = contacts_.first_touch(previous_positions_, positions_, radii_);
        // The run stops where the bodies touched, or where the caller's time ran out; the rest
        // of the request is dropped like capped time.
        if (contact || (out_of_time && remaining > kNegligibleSeconds && out_of_time())) {
            advanced -= remaining;
            break;
        }
    }
    const double capped = std::max(requested - advanced, 0.0);
    diagnostics_ = _diagnostics(requested, advanced, capped, contact);
    return diagnostics_;
}

// The pairs i < j in scan order: the closest (on ties the first scanned stays) and the first
// whose bodies touch.
struct GravityEngine::PairScan {
    double min_separation_km = std::numeric_limits<double>::infinity();
    std::optional<std::pair<std::size_t, std::size_t>> closest;
    std::optional<std::pair<std::size_t, std::size_t>> first_contact;

    void visit(std::size_t i, std::size_t j, double separation, double contact) {
        if (separation < min_separation_km) {
            min_separation_km = separation;
            closest.emplace(i, j);
        }
        if (contact > 0.0 && separation <= contact && !first_contact) {
            first_contact.emplace(i, j);
        }
    }
};

double GravityEngine::_total_energy_j(PairScan* scan) const {
    const std::size_t n = masses_.size();
    double kinetic = 0.0; // kg km²/s²
    for (std::size_t i = 0; i < n; ++i) {
        const double v2 = velocities_.x[i] * velocities_.x[i] +
                          velocities_.y[i] * velocities_.y[i] + velocities_.z[i] * velocities_.z[i];
        kinetic += 0.5 * masses_[i] * v2;
    }
    // The plain separation, without softening; a pair at separation 0 has no finite term.
    double potential = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double separation = distance_km(positions_, i, j);
            if (separation > 0.0) {
                potential -= G_KM * masses_[i] * masses_[j] / separation;
            }
            if (scan != nullptr) {
                scan->visit(i, j, separation, radii_[i] + radii_[j]);
            }
        }
    }
    return (kinetic + potential) * 1'000'000.0; // km² to m²
}

GravityDiagnostics
GravityEngine::_diagnostics(double requested, double advanced, double capped,
                            std::optional<std::pair<std::size_t, std::size_t>> step_contact) const {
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
        initial_energy_j_ == 0.0
            ? 0.0
            : (record.total_energy_j - initial_energy_j_) / std::abs(initial_energy_j_);
    record.min_separation_km = scan.min_separation_km;
    if (scan.closest) {
        record.min_pair.emplace(names_[scan.closest->first], names_[scan.closest->second]);
    }
    // Only the first touching pair in scan order is reported. A pair that touched during the last
    // step may have parted again by its end; it is the one the run stopped for.
    if (step_contact) {
        scan.first_contact = step_contact;
    }
    if (scan.first_contact) {
        record.last_event = "Physical contact detected: " + names_[scan.first_contact->first] +
                            " / " + names_[scan.first_contact->second];
    }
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
    velocities_.x[body] *= factor;
    velocities_.y[body] *= factor;
    velocities_.z[body] *= factor;
    _accelerations(positions_, accelerations_);
    initial_energy_j_ = _total_energy_j(); // the drift restarts from the perturbed state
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

PositionMap GravityEngine::physical_positions() const {
    PositionMap map;
    for (std::size_t i = 0; i < object_ids_.size(); ++i) {
        map.emplace(object_ids_[i], positions_.row(i));
    }
    return map;
}

} // namespace vantorel
