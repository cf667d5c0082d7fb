/*
 * Sizes and fills the column arrays, and computes the reference accelerations by clearing the
 * output before the pair loop runs.
 */
#include "universe/physics/gravity_forces.hpp"

#include "universe/physics/pair_loop.hpp"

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
    // Discards old sums and fits any output size; passing the positions array itself would erase
    // the input.
    accelerations_km_s2.assign_zeros(positions_km.size());
    pair_loop::add_accelerations(positions_km, masses_kg, g, softening_km, accelerations_km_s2);
}

} // namespace vantorel
