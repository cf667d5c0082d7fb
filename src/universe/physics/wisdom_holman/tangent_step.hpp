#pragma once
// The tangent map of one Wisdom–Holman step, for the chaos indicator: the variation of the
// interaction kick (the derivative of the Jacobi interaction accelerations along the tangent),
// then the variation of each row's Kepler drift (tangent_kepler_drift), taken about the same
// uncorrected Jacobi state as the step itself (the usual choice for MEGNO under a corrected
// map; the corrector only changes the state by a small near-identity map). The tangent is kept
// in the inertial rows the chaos indicator measures, and turned into Jacobi rows for the step.
// Units: km, km/s, s; the tangent in its own units per km and km/s.

#include <span>

#include "universe/physics/gravity_forces.hpp"
#include "universe/physics/wisdom_holman/jacobi_frame.hpp"

namespace vantorel::wisdom_holman {

// A tangent vector of the bodies, in inertial rows.
struct TangentVector {
    Vec3Array& positions;
    Vec3Array& velocities;
};

class TangentStep {
public:
    // Carries the tangent through one step of dt: the kick at Jacobi positions x (inertial_km
    // the same positions in the inertial frame), then the drift from (x, v), v the Jacobi
    // velocities after that kick, at the universal anomalies (s/km) kepler_drifts solved for that
    // drift. gm: G m_i per body, km³/s².
    void apply(const JacobiFrame& frame, std::span<const double> gm, const Vec3Array& x,
               const Vec3Array& v, const Vec3Array& inertial_km, double dt,
               std::span<const double> universal_anomalies, TangentVector& tangent);

private:
    // The change of the interaction accelerations in Jacobi rows along the tangent.
    void kick_variations(const JacobiFrame& frame, std::span<const double> gm, const Vec3Array& x,
                         const Vec3Array& inertial_km, const Vec3Array& tangent_positions);

    // Scratch, kept to avoid an allocation a step.
    Vec3Array dx_, dv_, variations_, jacobi_variations_;
};

} // namespace vantorel::wisdom_holman
