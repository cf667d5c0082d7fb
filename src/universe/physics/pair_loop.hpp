#pragma once
// The plain symmetric pair loop behind reference_accelerations, in a header so that a benchmark
// can build the very same loop with other compiler flags. Internal linkage on purpose: each file
// that includes it keeps its own build of the loop.

#include <cmath>
#include <span>

#include "universe/physics/gravity_forces.hpp"

namespace vantorel::pair_loop {

// Adds a_i = g × Σ_{j≠i} m_j d_ij (|d_ij|² + ε²)^(-3/2), d_ij = r_j − r_i, to the zeroed
// accelerations: each unordered pair once, Newton's third law giving the other body its equal and
// opposite share, weighted by the other mass.
[[maybe_unused]] static void add_accelerations(const Vec3Array& r, std::span<const double> m,
                                               double g, double softening_km, Vec3Array& a) {
    const std::size_t n = r.size();
    const double softening2 = softening_km * softening_km;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double dx = r.x[j] - r.x[i];
            const double dy = r.y[j] - r.y[i];
            const double dz = r.z[j] - r.z[i];
            const double s = dx * dx + dy * dy + dz * dz + softening2;
            const double w = g / (s * std::sqrt(s));
            a.x[i] += m[j] * w * dx;
            a.y[i] += m[j] * w * dy;
            a.z[i] += m[j] * w * dz;
            a.x[j] -= m[i] * w * dx;
            a.y[j] -= m[i] * w * dy;
            a.z[j] -= m[i] * w * dz;
        }
    }
}

} // namespace vantorel::pair_loop
