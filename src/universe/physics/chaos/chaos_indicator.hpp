#pragma once
// The chaos indicator of the laboratory: MEGNO's tangent vector stepped with the bodies, by the
// tangent map of each velocity Verlet sub-step (yoshida4), as a companion of the ias15 step
// (its variational accelerations taken at the same nodes), or by the tangent map of each
// Wisdom–Holman step (about its uncorrected state). Velocity Verlet does not offer it.
// The tangent follows the Newtonian forces (softened as the bodies' are) also under the
// post-Newtonian laboratory, whose terms change it by parts in 10⁸ of the Newtonian ones.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "universe/physics/chaos/megno_indicator.hpp"
#include "universe/physics/chaos/variational_forces.hpp"
#include "universe/physics/ias15.hpp"
#include "universe/physics/integrator.hpp"
#include "universe/physics/wisdom_holman/tangent_step.hpp"

namespace vantorel {

// True for the integrators that carry the tangent vector: yoshida4, ias15 and wisdom_holman.
bool offers_chaos_indicator(Integrator integrator);
// "yoshida4, ias15 or wisdom_holman": the keys of those integrators, for messages.
std::string_view chaos_indicator_integrators();

// Everything the indicator carries from one step to the next (its scratch aside).
struct ChaosIndicatorState {
    Vec3Array tangent_positions;     // km per unit of the tangent
    Vec3Array tangent_velocities;    // km/s per unit
    Vec3Array tangent_accelerations; // km/s² per unit
    std::vector<double> masses_kg;
    double g = 0.0; // km³ kg⁻¹ s⁻²
    double softening_km = 0.0;
    std::array<double, MegnoIndicator::kSums> sums{};
};

class ChaosIndicator {
public:
    ChaosIndicatorState state() const;
    // Throws std::invalid_argument when the tangent and the masses are not of one size.
    static ChaosIndicator from_state(const ChaosIndicatorState& state);

    // Starts MEGNO afresh at start_seconds for bodies at positions_km with masses_kg under the
    // forces' g (km³ kg⁻¹ s⁻²) and softening (km), which stay those of the run.
    void start(const Vec3Array& positions_km, const std::vector<double>& masses_kg, double g,
               double softening_km, double start_seconds);

    // The tangent map of a velocity Verlet step of dt seconds whose bodies now stand at
    // new_positions_km.
    void verlet_step(const Vec3Array& new_positions_km, double dt);

    // The tangent as a companion of an ias15 step.
    Ias15::Companion companion();

    // The tangent for the Wisdom–Holman step to carry.
    wisdom_holman::TangentVector planetary_tangent() {
        return {megno_.tangent_positions(), megno_.tangent_velocities()};
    }

    // After a whole step that ended at end_seconds; a renormalised tangent is passed on to ias15
    // (when given), whose polynomial for it is scaled alike.
    void record_step(double end_seconds, Ias15* ias15 = nullptr);

    double megno() const { return megno_.megno(); }
    double lyapunov_time_seconds() const { return megno_.lyapunov_time_seconds(); }
    const Vec3Array& tangent_positions() const { return megno_.tangent_positions(); }

private:
    void _tangent_accelerations(const Vec3Array& positions_km, const Vec3Array& tangent,
                                Vec3Array& out);

    MegnoIndicator megno_;
    VariationalForces variations_;
    std::vector<double> masses_kg_;
    double g_ = 0.0;
    double softening_km_ = 0.0;
    Vec3Array next_accelerations_; // scratch of verlet_step
};

} // namespace vantorel
