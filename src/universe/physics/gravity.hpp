#pragma once
// The Newtonian N-body laboratory: bodies and their start state from the designed Kepler orbits,
// velocity Verlet integration, energy and contact diagnostics, velocity perturbation.
// Units: km, kg, s; energy in J. The engine never writes to the model.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "universe/model/model.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/gravity_forces.hpp"
#include "universe/physics/vec3.hpp"

namespace vantorel {

// What the user can fix in the system, or a misuse of the engine; the message is shown unchanged.
// Values that are not numbers are reported with std::invalid_argument instead.
class GravityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GravityDiagnostics {
    std::int64_t body_count = 0;
    double simulated_seconds = 0.0;     // s since initialization
    double timestep_seconds = 0.0;      // s
    double requested_seconds = 0.0;     // s, negative requests counted as 0
    double advanced_seconds = 0.0;      // s, the request cut at the cap
    double capped_seconds = 0.0;        // s, requested − advanced
    double total_energy_j = 0.0;        // J
    double relative_energy_drift = 0.0; // (energy − reference) / |reference|
    double min_separation_km = std::numeric_limits<double>::infinity();
    std::optional<std::pair<std::string, std::string>> min_pair; // names, in body order
    std::string last_event;                                      // first contact, or empty
};

// One body's current state; copies, not views of the engine's arrays.
struct BodyRuntimeDiagnostics {
    std::string name;
    Vec3 position_km{};
    Vec3 velocity_km_s{};
    double speed_km_s = 0.0;
    Vec3 acceleration_km_s2{};
    double acceleration_m_s2 = 0.0;
};

// Rows of a 3×3 matrix, applied to column vectors.
using Matrix3 = std::array<Vec3, 3>;

// Position (km) and velocity (km/s) of a body relative to its parent.
struct RelativeState {
    Vec3 position_km{};
    Vec3 velocity_km_s{};
};

class GravityEngine {
public:
    bool initialized = false;
    std::vector<std::string> object_ids;
    std::vector<std::string> names;
    // A repeated object id names the first body that carries it.
    std::unordered_map<std::string, std::size_t> index_by_id;
    std::vector<double> masses; // kg, each > 0
    std::vector<double> radii;  // collision radius in km, 0: none
    Vec3Array positions;        // km, barycentric
    Vec3Array velocities;       // km/s, barycentric
    Vec3Array accelerations;    // km/s², always those of the current positions
    Vec3Array initial_positions;
    Vec3Array initial_velocities;
    double initial_energy_j = 0.0;
    double simulated_seconds = 0.0;
    double timestep_seconds = 1800.0;
    std::int64_t max_substeps = 256;
    double softening_km = 1.0;
    GravityDiagnostics diagnostics;

    // Builds the runtime state from the system's designed orbits. Throws GravityError for a system
    // the engine refuses and std::invalid_argument for a value that is not a (finite) number; after
    // a failure the engine is not initialized.
    GravityDiagnostics initialize(const SystemModel& system);
    // The first steps of initialize: selects the bodies and places them at their designed start,
    // relative to the system origin (no barycentric correction, no same-position refusal), so
    // that the system check sees the start the laboratory would use. Returns the bodies' objects
    // in body order; throws as initialize does. Leaves the engine not initialized.
    std::vector<const CelestialObject*> place_designed_bodies(const SystemModel& system);
    // Back to the state of the last initialization; the energy reference stays.
    void reset();
    // Integrates requested_seconds of simulated time, at most timestep × max_substeps of it.
    GravityDiagnostics advance(double requested_seconds);
    // Multiplies one body's barycentric velocity by factor and restarts the energy drift there.
    void velocity_multiplier(const std::string& object_id, double factor);
    BodyRuntimeDiagnostics body_runtime_diagnostics(const std::string& object_id) const;
    // Object id → position in km. Body order is that of object_ids; a repeated id keeps the
    // position of its first body.
    PositionMap physical_positions() const;

    static double _mass_kg(const CelestialObject& object);
    static double _radius_km(const CelestialObject& object);
    static Matrix3 _rotation_matrix(const CelestialObject& object);
    static RelativeState _relative_kepler_state(const CelestialObject& child, double parent_mass_kg,
                                                double child_mass_kg);

private:
    void _select_bodies(const SystemModel& system, std::vector<const CelestialObject*>& bodies);
    void _place_bodies(const std::vector<const CelestialObject*>& bodies);
    void _check_same_position() const;
    void _remove_barycentre();
    void _apply_run_settings(const SystemModel& system,
                             const std::vector<const CelestialObject*>& bodies);
    std::optional<std::size_t> _parent_body(const CelestialObject& object) const;
    std::size_t _body_index(const std::string& object_id) const;

    void _accelerations(const Vec3Array& at_positions, Vec3Array& out);
    void _step_verlet(double dt);
    struct PairScan;
    // With a scan, also finds the closest and the first touching pair in the same pass.
    double _total_energy_j(PairScan* scan = nullptr) const;
    GravityDiagnostics _diagnostics(double requested, double advanced, double capped) const;

    SoftenedForces forces_;
    Vec3Array next_accelerations_; // scratch of _step_verlet, kept to avoid an allocation a step
};

} // namespace vantorel
