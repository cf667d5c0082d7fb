#pragma once
// The N-body laboratory, Newtonian or first post-Newtonian: typed start states (from a system's
// designed Kepler orbits through gravity_start.hpp, or given directly), velocity Verlet,
// fourth-order Yoshida, adaptive ias15 or Wisdom–Holman integration, energy, angular momentum and
// contact diagnostics, velocity perturbation.
// Units: km, kg, s; energy in J. The engine never writes to the model.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "universe/model/model.hpp"
#include "universe/physics/chaos/chaos_indicator.hpp"
#include "universe/physics/collisions/contact_rule.hpp"
#include "universe/physics/collisions/merge_record.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/contact_watch.hpp"
#include "universe/physics/gravity_forces.hpp"
#include "universe/physics/gravity_start.hpp"
#include "universe/physics/ias15.hpp"
#include "universe/physics/integrator.hpp"
#include "universe/physics/relativity/post_newtonian_forces.hpp"
#include "universe/physics/relativity/relativity.hpp"
#include "universe/physics/threads/pair_scan.hpp"
#include "universe/physics/vec3.hpp"
#include "universe/physics/wisdom_holman/planetary_rule.hpp"
#include "universe/physics/wisdom_holman/wisdom_holman_stepper.hpp"

namespace vantorel {

struct EngineKeyframe; // timeline/engine_keyframe.hpp

struct GravityDiagnostics {
    std::int64_t body_count = 0;
    double simulated_seconds = 0.0;     // s since initialization
    double timestep_seconds = 0.0;      // s
    double requested_seconds = 0.0;     // s, negative requests counted as 0
    double advanced_seconds = 0.0;      // s, the request cut at the cap
    double capped_seconds = 0.0;        // s, requested − advanced
    double total_energy_j = 0.0;        // J; with 1PN relativity the 1PN energy
    double relative_energy_drift = 0.0; // (energy − reference) / |reference|
    double min_separation_km = std::numeric_limits<double>::infinity();
    std::optional<std::pair<std::string, std::string>> min_pair; // names, in body order
    std::string last_event;                                      // first contact, or empty
    // |L − L0| / |L0| of the total angular momentum L, or / Σ m|r||v| at the reference when L0
    // is practically 0; the reference is set where the energy's is.
    double relative_angular_momentum_drift = 0.0;
    // While the chaos indicator is on: MEGNO ⟨Y⟩ and the Lyapunov time (s, +infinity while the
    // fitted exponent is 0 or below).
    std::optional<double> megno;
    std::optional<double> lyapunov_time_s;
    // Merge mode: the merges of the advance call this record ends, in the order they happened.
    std::vector<MergeRecord> merges;

    bool operator==(const GravityDiagnostics&) const = default;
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

class GravityEngine {
public:
    // Builds the runtime state from the system's designed orbits (designed_start, run_settings).
    // Throws GravityError for a system the engine refuses and std::invalid_argument for a value
    // that is not a (finite) number; after a failure the engine is not initialized.
    // `integrator`, when given, replaces the one named in physics.gravity.integrator.
    GravityDiagnostics initialize(const SystemModel& system,
                                  std::optional<Integrator> integrator = std::nullopt);
    // Starts from the given bodies (positions and velocities in any inertial frame; the engine
    // moves them to the barycentre) with the given settings. Throws GravityError for no body or
    // two bodies at the same place, std::invalid_argument for a body or setting out of range.
    GravityDiagnostics initialize(const std::vector<BodyStart>& bodies,
                                  const RunSettings& settings);
    // Back to the state of the last initialization; the energy reference stays.
    void reset();
    // Integrates requested_seconds of simulated time, at most timestep × max_substeps of it (ias15:
    // at most max_substeps adaptive steps, the last one ending exactly at the requested time).
    // Stops early after a step at which two bodies touched (so the record's time is that step's),
    // or, when `out_of_time` is given, as soon as it says so after a step; the time not integrated
    // is then counted as capped. Throws GravityError when the ias15 step collapses (bodies that
    // practically coincide); the state is then that after the last step taken.
    GravityDiagnostics advance(double requested_seconds,
                               const std::function<bool()>& out_of_time = {});
    // Multiplies one body's barycentric velocity by factor and restarts the energy drift there.
    void velocity_multiplier(const std::string& object_id, double factor);
    // Replaces the step of the fixed-step integrators (s), or the first step ias15 tries, for the
    // rest of the run; the file's step otherwise. Values below 0.1 s run as 0.1 s.
    void set_step_seconds(double seconds);
    // Replaces the contact rule of the file for the rest of the run.
    void set_on_contact(ContactRule rule) { on_contact_ = rule; }
    // Replaces the ias15 precision parameter of the file; throws std::invalid_argument unless
    // 0 < epsilon < 1.
    void set_ias15_epsilon(double epsilon);
    // Integrates MEGNO's tangent vector beside the bodies (yoshida4 and ias15) and reports ⟨Y⟩
    // and the Lyapunov time in the diagnostics, from now on: turning it on starts ⟨Y⟩ at 0 at the
    // current state, as do reset and a perturbation. The bodies move exactly as without it.
    // Throws GravityError when the engine is not initialized or its integrator does not offer it.
    void set_chaos_indicator(bool on);
    bool chaos_indicator() const { return chaos_.has_value(); }
    BodyRuntimeDiagnostics body_runtime_diagnostics(const std::string& object_id) const;
    // The merge that took the body with this object id out of the run, nullopt while it is in it
    // (or was never a body).
    std::optional<MergeRecord> absorption_of(const std::string& object_id) const;
    // Object id → position in km. Body order is that of object_ids; a repeated id keeps the
    // position of its first body.
    PositionMap physical_positions() const;

    bool initialized() const { return initialized_; }
    const std::vector<std::string>& object_ids() const { return object_ids_; }
    const std::vector<std::string>& names() const { return names_; }
    // A repeated object id names the first body that carries it.
    const std::unordered_map<std::string, std::size_t>& index_by_id() const { return index_by_id_; }
    const std::vector<double>& masses() const { return masses_; } // kg, each > 0
    const std::vector<double>& radii() const { return radii_; }   // collision radius, km; 0: none
    const Vec3Array& positions() const { return positions_; }     // km, barycentric
    const Vec3Array& velocities() const { return velocities_; }   // km/s, barycentric
    // km/s², always those of the current positions.
    const Vec3Array& accelerations() const { return accelerations_; }
    const Vec3Array& initial_positions() const { return initial_positions_; }
    // The object ids of the rows of initial_positions and initial_velocities: those of the start,
    // merged bodies included.
    const std::vector<std::string>& initial_object_ids() const { return initial_object_ids_; }
    const std::vector<std::string>& initial_names() const { return initial_names_; }
    const Vec3Array& initial_velocities() const { return initial_velocities_; }
    double initial_energy_j() const { return initial_energy_j_; }
    double simulated_seconds() const { return simulated_seconds_; }
    // The fixed step (s); for ias15 the last step taken, before any the first it will try.
    double timestep_seconds() const { return timestep_seconds_; }
    double ias15_epsilon() const { return ias15_epsilon_; }
    // Steps taken since initialization (ias15: accepted steps).
    std::int64_t steps_taken() const { return steps_taken_; }
    std::int64_t max_substeps() const { return max_substeps_; }
    double softening_km() const { return softening_km_; }
    Integrator integrator() const { return integrator_; }
    Relativity relativity() const { return relativity_; }
    // The value of physics.gravity.integrator when the engine does not know it (then velocity
    // Verlet runs), as unknown_integrator_in gives it; nullopt otherwise.
    const std::optional<std::string>& unknown_integrator() const { return unknown_integrator_; }
    const GravityDiagnostics& diagnostics() const { return diagnostics_; }
    ContactRule on_contact() const { return on_contact_; }
    // Every merge since initialization, in the order they happened.
    const std::vector<MergeRecord>& merges() const { return merges_; }
    // J, the energy the merges since initialization took out of the run.
    double merge_dissipated_j() const { return merge_dissipated_j_; }
    // Under Wisdom–Holman, the first body at the start that is no small body about body 0 alone.
    const std::optional<wisdom_holman::PlanetaryRuleBreak>& planetary_rule_break() const {
        return planetary_rule_break_;
    }

    // The complete state between two steps, and back to it: the run then goes on bit for bit as
    // it did from there (timeline/engine_keyframe.hpp). restore throws std::invalid_argument for
    // a keyframe whose bodies are not those of this engine's start, and changes nothing then.
    EngineKeyframe keyframe() const;
    void restore(const EngineKeyframe& keyframe);

    // The record rules of the laboratory, read through RecordFacts and gravity_start.hpp.
    static double _mass_kg(const CelestialObject& object);
    static double _radius_km(const CelestialObject& object);
    static Matrix3 _rotation_matrix(const CelestialObject& object);
    static RelativeState _relative_kepler_state(const CelestialObject& child, double parent_mass_kg,
                                                double child_mass_kg);

private:
    // Takes the bodies, refuses two at the same place and moves them to the barycentre.
    void _take_bodies(const std::vector<BodyStart>& bodies);
    void _check_same_position() const;
    void _remove_barycentre();
    // The first accelerations, the energy reference and the first diagnostics record.
    GravityDiagnostics _start(const RunSettings& settings);
    // The steppers forget the path so far: the state was changed by something other than a step.
    void _restart_stepping(double ias15_first_step);
    // Merge mode, after a step in which bodies touched: merges them (step_merges.hpp), keeps what
    // the merges took out of the energy and angular momentum as offsets, and restarts the
    // integrators on the new bodies. `merged` gains the merges of the step.
    void _merge_touching(std::vector<MergeRecord>& merged);
    // Whether the step just taken needs no more of this advance call: contact in pause mode.
    bool _stop_for_contact(std::optional<std::pair<std::size_t, std::size_t>>& contact,
                           std::vector<MergeRecord>& merged);
    void _set_momentum_reference();
    void _restart_chaos_indicator();
    // index_by_id_ of the bodies now in the run.
    void _index_bodies();
    std::size_t _body_index(const std::string& object_id) const;

    // The forces of the laboratory's theory; the velocities (km/s) serve the relativistic terms.
    void _accelerations(const Vec3Array& at_positions, const Vec3Array& at_velocities,
                        Vec3Array& out);
    // Adds the post-Newtonian terms to the Newtonian accelerations `out` under 1PN relativity.
    void _add_relativistic_terms(const Vec3Array& at_positions, const Vec3Array& at_velocities,
                                 Vec3Array& out);
    void _step(double dt);
    // compensated: with the rounding of each increment carried to the next (Yoshida); velocity
    // Verlet runs the plain sums.
    void _step_verlet(double dt, bool compensated = false);
    GravityDiagnostics _advance_fixed(double requested, const std::function<bool()>& out_of_time);
    GravityDiagnostics _advance_adaptive(double requested,
                                         const std::function<bool()>& out_of_time);
    // Wisdom–Holman: whole steps only (the corrector holds for one step length); the time past
    // the last whole step is shown from the state there and taken again by the next call.
    GravityDiagnostics _advance_planetary(double requested,
                                          const std::function<bool()>& out_of_time);
    // The corrected state at simulated_seconds_ into positions_ and velocities_, and its
    // accelerations.
    void _show_planetary_state();
    std::string _collapse_message(double shortest_seconds) const;
    // Throws GravityError naming the first body whose position or velocity, or (when given) the
    // energy (J), is no longer finite.
    void _refuse_non_finite_state(std::optional<double> energy_j = std::nullopt) const;
    Vec3 _angular_momentum() const; // kg km²/s
    // With a scan, also finds the closest and the first touching pair in the same pass. Under 1PN
    // relativity the 1PN energy.
    double _total_energy_j(PairScan* scan = nullptr) const;
    // step_contact: the pair that touched during the last step, reported before any other.
    GravityDiagnostics
    _diagnostics(double requested, double advanced, double capped,
                 std::optional<std::pair<std::size_t, std::size_t>> step_contact = std::nullopt,
                 std::vector<MergeRecord> merged = {}) const;

    bool initialized_ = false;
    std::vector<std::string> object_ids_;
    std::vector<std::string> names_;
    // A repeated object id names the first body that carries it.
    std::unordered_map<std::string, std::size_t> index_by_id_;
    std::vector<double> masses_;
    std::vector<double> radii_;
    Vec3Array positions_;
    Vec3Array velocities_;
    Vec3Array accelerations_;
    Vec3Array initial_positions_;
    Vec3Array initial_velocities_;
    double initial_energy_j_ = 0.0;
    Vec3 initial_angular_momentum_{};     // kg km²/s
    double angular_momentum_scale_ = 0.0; // kg km²/s, what the drift is relative to
    double simulated_seconds_ = 0.0;
    double timestep_seconds_ = 1800.0;
    double file_step_seconds_ = 1800.0; // time_step_seconds as given, without the period rule
    double ias15_epsilon_ = Ias15::kDefaultEpsilon;
    std::int64_t steps_taken_ = 0;
    std::int64_t max_substeps_ = 256;
    double softening_km_ = 1.0;
    Integrator integrator_ = Integrator::velocity_verlet;
    Relativity relativity_ = Relativity::newtonian;
    std::optional<std::string> unknown_integrator_;
    GravityDiagnostics diagnostics_;
    ContactRule on_contact_ = ContactRule::pause;
    // The bodies as initialization took them, which a reset brings back after merges.
    std::vector<std::string> initial_object_ids_;
    std::vector<std::string> initial_names_;
    std::vector<double> initial_masses_;
    std::vector<double> initial_radii_;
    std::vector<MergeRecord> merges_;
    double merge_dissipated_j_ = 0.0; // J, since initialization
    // What the merges since the energy reference took out of the energy (J) and the angular
    // momentum (kg km²/s): added back, the drifts measure the integration alone.
    double energy_offset_j_ = 0.0;
    Vec3 angular_momentum_offset_{};

    SoftenedForces forces_;
    PostNewtonianForces post_newtonian_;
    ContactWatch contacts_;
    // Scratch of the steps, kept to avoid an allocation a step.
    Vec3Array next_accelerations_;
    Vec3Array kick_velocities_; // km/s, the velocities the relativistic terms of a Verlet step read
    Vec3Array previous_positions_;
    // What rounding left out of the positions (km) and velocities (km/s) under Yoshida.
    Vec3Array position_errors_;
    Vec3Array velocity_errors_;
    Ias15 ias15_;
    wisdom_holman::WisdomHolmanStepper planetary_;
    double planetary_start_seconds_ = 0.0; // s, simulated time of the stepper's restart
    std::int64_t planetary_steps_ = 0;     // whole steps since then
    std::optional<wisdom_holman::PlanetaryRuleBreak> planetary_rule_break_;
    std::optional<ChaosIndicator> chaos_;
};

} // namespace vantorel
