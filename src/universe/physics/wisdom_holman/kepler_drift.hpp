#pragma once
// The exact two-body drift: a body on its Kepler orbit around a fixed attractor of gravitational
// parameter μ, moved by a time of either sign. Solved in universal variables, so one formula
// serves circles, ellipses of any eccentricity below 1, the parabola and hyperbolas.
// Units: km, km/s, s, μ in km³/s².

#include <cstddef>
#include <span>
#include <vector>

#include "universe/physics/gravity_forces.hpp"
#include "universe/physics/vec3.hpp"

namespace vantorel::wisdom_holman {

// The change of position (km) and velocity (km/s) over the drift: kept apart from the state so
// that the caller can add it with compensated summation.
struct KeplerIncrement {
    Vec3 position_km{};
    Vec3 velocity_km_s{};
};

// Moves (position_km, velocity_km_s) along its orbit by dt_seconds. A body at the attractor, or
// μ ≤ 0, moves in a straight line. universal_anomaly, when given, receives the root s (s/km) of
// Kepler's equation r0 s + η G2(β, s) + ζ G3(β, s) = dt for the whole drift, whole periods
// included, for the drift's tangent map (0 for a straight line).
KeplerIncrement kepler_drift(double mu_km3_s2, const Vec3& position_km, const Vec3& velocity_km_s,
                             double dt_seconds, double* universal_anomaly = nullptr);

// The same drift, to the same bits, for rows first_row … n−1 of a state, each about its own μ
// (mu_km3_s2[i]); the increments go to the same rows of the change arrays (resized to n). Faster
// than a drift at a time: the rows' work is interleaved. universal_anomalies, when given, receives
// each row's s as kepler_drift hands it back (resized to n).
void kepler_drifts(std::span<const double> mu_km3_s2, const Vec3Array& positions_km,
                   const Vec3Array& velocities_km_s, double dt_seconds, std::size_t first_row,
                   Vec3Array& position_change_km, Vec3Array& velocity_change_km_s,
                   std::vector<double>* universal_anomalies = nullptr);

} // namespace vantorel::wisdom_holman
