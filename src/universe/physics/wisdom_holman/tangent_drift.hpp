#pragma once
// The tangent map of the exact two-body drift (kepler_drift): how a small change (δx, δv) of the
// start state changes the state the drift ends at, to first order. The drift's end state is
//   x = f x0 + g v0,  v = ḟ x0 + ġ v0,
// with Lagrange's f, g, ḟ, ġ functions of the universal anomaly s, which solves Kepler's equation
// r0 s + η G2(β, s) + ζ G3(β, s) = t (r0 = |x0|, η = x0·v0, β = 2μ/r0 − v0², ζ = μ − β r0,
// G_k = s^k c_k(β s²) Stumpff's functions). Their changes follow from the changes of r0, η, β
// and ζ and of s, which Kepler's equation ties to them (the approach of Mikkola & Innanen 1999);
// the derivative ∂G_k/∂β = (k G_{k+2} − s G_{k+1}) / 2 brings in G4 and G5.
// Units: km, km/s, s, μ in km³/s²; the tangent in its own units per km and km/s.

#include <cstddef>
#include <span>

#include "universe/physics/gravity_forces.hpp"
#include "universe/physics/vec3.hpp"

namespace vantorel::wisdom_holman {

// Carries the tangent (tangent_position, tangent_velocity) of a body drifted from
// (position_km, velocity_km_s) by dt_seconds about μ = mu_km3_s2 to the end of the drift, at the
// universal anomaly (s/km) that kepler_drift solved for that drift. A body at the attractor, or
// μ ≤ 0, moves in a straight line, and so does its tangent.
void tangent_kepler_drift(double mu_km3_s2, const Vec3& position_km, const Vec3& velocity_km_s,
                          double dt_seconds, double universal_anomaly, Vec3& tangent_position,
                          Vec3& tangent_velocity);

// The same, solving the drift for its universal anomaly first.
void tangent_kepler_drift(double mu_km3_s2, const Vec3& position_km, const Vec3& velocity_km_s,
                          double dt_seconds, Vec3& tangent_position, Vec3& tangent_velocity);

// The same map, to the same bits, for rows first_row … n−1 of a state, each about its own μ and
// at its own universal anomaly, carrying the same rows of the tangent. Faster than a row at a
// time: the rows' work is interleaved.
void tangent_kepler_drifts(std::span<const double> mu_km3_s2, const Vec3Array& positions_km,
                           const Vec3Array& velocities_km_s, double dt_seconds,
                           std::span<const double> universal_anomalies, std::size_t first_row,
                           Vec3Array& tangent_positions, Vec3Array& tangent_velocities);

} // namespace vantorel::wisdom_holman
