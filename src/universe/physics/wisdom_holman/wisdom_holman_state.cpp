// The Wisdom–Holman stepper taken apart into its values and put together again, for run
// archives.

#include <stdexcept>

#include "universe/physics/wisdom_holman/wisdom_holman_stepper.hpp"

namespace vantorel::wisdom_holman {

WisdomHolmanState WisdomHolmanStepper::state() const {
    return {masses_kg_, step_seconds_, corrector_order_, x_,
            v_,         x_error_,      v_error_,         kick_positions_};
}

WisdomHolmanStepper WisdomHolmanStepper::from_state(const WisdomHolmanState& state) {
    const std::size_t n = state.masses_kg.size();
    for (const Vec3Array* values : {&state.x_km, &state.v_km_s, &state.x_error_km,
                                    &state.v_error_km_s, &state.kick_positions_km}) {
        if (values->size() != n) {
            throw std::invalid_argument("The Wisdom–Holman state does not fit its bodies.");
        }
    }
    WisdomHolmanStepper stepper;
    stepper._set_masses_and_step(state.masses_kg, state.step_seconds, state.corrector_order);
    stepper.x_ = state.x_km;
    stepper.v_ = state.v_km_s;
    stepper.x_error_ = state.x_error_km;
    stepper.v_error_ = state.v_error_km_s;
    stepper.kick_positions_ = state.kick_positions_km;
    return stepper;
}

} // namespace vantorel::wisdom_holman
