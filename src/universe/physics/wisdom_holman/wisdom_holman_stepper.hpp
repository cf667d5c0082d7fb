#pragma once
// The Wisdom–Holman map (Wisdom & Holman 1991) in Jacobi coordinates: each planet's Kepler orbit
// about the interior mass drifted exactly, the planets' mutual pulls (the interaction
// Hamiltonian) as kicks, the step drift(h/2) kick(h) drift(h/2) with the neighbouring half
// drifts of successive steps joined. The integrated state is C⁻¹ of the true one (C the
// symplectic corrector); the true state is produced on a copy whenever it is looked at and is
// never fed back, so looking does not change the run. The Jacobi state is summed with
// compensation. Units: km, km/s, s.

#include <cstddef>
#include <span>
#include <vector>

#include "universe/physics/gravity_forces.hpp"
#include "universe/physics/wisdom_holman/jacobi_frame.hpp"
#include "universe/physics/wisdom_holman/symplectic_corrector.hpp"
#include "universe/physics/wisdom_holman/tangent_step.hpp"

namespace vantorel::wisdom_holman {

// Everything the stepper carries from one step to the next (its scratch aside).
struct WisdomHolmanState {
    std::vector<double> masses_kg; // those it was started with
    double step_seconds = 0.0;
    int corrector_order = 0;
    // The integrated Jacobi state (km, km/s) with its remainders, and the inertial positions of
    // the last kick (km).
    Vec3Array x_km, v_km_s, x_error_km, v_error_km_s, kick_positions_km;
};

class WisdomHolmanStepper {
public:
    static constexpr int kCorrectorOrder = 11;

    // Starts from positions (km) and velocities (km/s) in an inertial frame, body 0 the central
    // mass, with a step > 0 (s) and an odd corrector order in [3, 17] (or 1: none).
    void restart(const Vec3Array& positions_km, const Vec3Array& velocities_km_s,
                 std::span<const double> masses_kg, double step_seconds,
                 int corrector_order = kCorrectorOrder);
    // One whole step; afterwards kick_positions() are those the step's kick was taken at. A
    // tangent (the chaos indicator's) is carried by the step's tangent map; the bodies move the
    // same with or without it.
    void step(TangentVector* tangent = nullptr);
    // Inertial positions (km) at the middle of the last step (at the start before any step).
    const Vec3Array& kick_positions() const { return kick_positions_; }
    // The corrected state `extra_seconds` (0 ≤ extra < step) after the last whole step, in the
    // inertial frame of the start; the part past the whole step is one map step of that length,
    // corrected for its own length (an uncorrected step would show the map's full error).
    void state_after(double extra_seconds, Vec3Array& positions_km, Vec3Array& velocities_km_s);

    double step_seconds() const { return step_seconds_; }

    WisdomHolmanState state() const;
    // Throws std::invalid_argument for a corrector order it has not, or values not of one size.
    static WisdomHolmanStepper from_state(const WisdomHolmanState& state);

private:
    // The Jacobi frame, the masses' G m and the corrector; throws std::invalid_argument for an
    // order the corrector has not.
    void _set_masses_and_step(std::span<const double> masses_kg, double step_seconds,
                              int corrector_order);
    // Drifts every Jacobi row by dt (row 0, the centre of mass, in a straight line); the main
    // state's increments are summed with compensation.
    void drift(Vec3Array& x, Vec3Array& v, double dt, bool main_state);
    // The second half of drift: adds the increments kepler_drifts left in the scratch rows.
    void add_drift(Vec3Array& x, Vec3Array& v, double dt, bool main_state);
    // Kicks the Jacobi velocities by dt times the interaction accelerations at Jacobi positions x;
    // `inertial` receives the inertial positions there.
    void kick(const Vec3Array& x, Vec3Array& v, double dt, Vec3Array& inertial, bool main_state);
    void interaction_accelerations(const Vec3Array& x, Vec3Array& inertial);
    // The corrector's operations for a step of step_seconds.
    void run_operations(const std::vector<CorrectorOperation>& operations, double step_seconds,
                        Vec3Array& x, Vec3Array& v, Vec3Array& inertial);

    JacobiFrame frame_;
    std::vector<double> masses_kg_;
    std::vector<double> gm_; // G m_i, km³/s²
    double step_seconds_ = 0.0;
    int corrector_order_ = 0;
    std::vector<CorrectorOperation> corrector_;
    std::vector<CorrectorOperation> inverse_corrector_;
    // The integrated (C⁻¹) state, half a drift past the last whole step, with what rounding left
    // out of its sums.
    Vec3Array x_, v_, x_error_, v_error_;
    Vec3Array kick_positions_;
    // Scratch, kept to avoid an allocation a step.
    Vec3Array accelerations_, jacobi_accelerations_, look_x_, look_v_, look_inertial_;
    Vec3Array position_change_, velocity_change_;
    std::vector<double> universal_anomalies_; // s/km, of the last drift, for the tangent
    TangentStep tangent_step_;
};

} // namespace vantorel::wisdom_holman
