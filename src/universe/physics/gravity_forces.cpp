#include "universe/physics/gravity_forces.hpp"

#include <cmath>

namespace vantorel {

void Vec3Array::assign_zeros(std::size_t rows) {
    x.assign(rows, 0.0);
    y.assign(rows, 0.0);
    z.assign(rows, 0.0);
}

void Vec3Array::set_row(std::size_t i, const Vec3& value) {
    x[i] = value[0];
    y[i] = value[1];
    z[i] = value[2];
}

void reference_accelerations(const Vec3Array& positions_km, std::span<const double> masses_kg,
                             double g, double softening_km, Vec3Array& accelerations_km_s2) {
    const std::size_t n = positions_km.size();
    accelerations_km_s2.assign_zeros(n);
    Vec3Array& a = accelerations_km_s2;
    const double softening2 = softening_km * softening_km;
    // Each unordered pair once: Newton's third law gives the other body its equal and opposite
    // share, weighted by the other mass.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double dx = positions_km.x[j] - positions_km.x[i];
            const double dy = positions_km.y[j] - positions_km.y[i];
            const double dz = positions_km.z[j] - positions_km.z[i];
            const double s = dx * dx + dy * dy + dz * dz + softening2;
            const double w = g / (s * std::sqrt(s)); // g (|d|² + ε²)^(-3/2)
            a.x[i] += masses_kg[j] * w * dx;
            a.y[i] += masses_kg[j] * w * dy;
            a.z[i] += masses_kg[j] * w * dz;
            a.x[j] -= masses_kg[i] * w * dx;
            a.y[j] -= masses_kg[i] * w * dy;
            a.z[j] -= masses_kg[i] * w * dz;
        }
    }
}

} // namespace vantorel
