// The chaos indicator taken apart into its values and put together again, for run archives.

#include <stdexcept>

#include "universe/physics/chaos/chaos_indicator.hpp"

namespace vantorel {

std::array<double, MegnoIndicator::kSums> MegnoIndicator::sums() const {
    return {start_seconds_, log_scale_,  last_t_,     last_log_, log_integral_,
            last_y_,        y_integral_, mean_y_,     samples_,  mean_t_,
            mean_fit_y_,    t_squares_,  cross_terms_};
}

void MegnoIndicator::restore(const Vec3Array& positions, const Vec3Array& velocities,
                             const Vec3Array& accelerations,
                             const std::array<double, kSums>& sums) {
    tangent_positions_ = positions;
    tangent_velocities_ = velocities;
    tangent_accelerations_ = accelerations;
    double* const values[kSums] = {&start_seconds_, &log_scale_, &last_t_,     &last_log_,
                                   &log_integral_,  &last_y_,    &y_integral_, &mean_y_,
                                   &samples_,       &mean_t_,    &mean_fit_y_, &t_squares_,
                                   &cross_terms_};
    for (std::size_t i = 0; i < kSums; ++i) {
        *values[i] = sums[i];
    }
}

ChaosIndicatorState ChaosIndicator::state() const {
    return {megno_.tangent_positions(),
            megno_.tangent_velocities(),
            megno_.tangent_accelerations(),
            masses_kg_,
            g_,
            softening_km_,
            megno_.sums()};
}

ChaosIndicator ChaosIndicator::from_state(const ChaosIndicatorState& state) {
    const std::size_t n = state.masses_kg.size();
    if (state.tangent_positions.size() != n || state.tangent_velocities.size() != n ||
        state.tangent_accelerations.size() != n) {
        throw std::invalid_argument("The chaos indicator's tangent does not fit its bodies.");
    }
    ChaosIndicator indicator;
    indicator.masses_kg_ = state.masses_kg;
    indicator.g_ = state.g;
    indicator.softening_km_ = state.softening_km;
    indicator.megno_.restore(state.tangent_positions, state.tangent_velocities,
                             state.tangent_accelerations, state.sums);
    return indicator;
}

} // namespace vantorel
