// The plain symmetric pair loop of the reference, built by CMake for this processor with -O3
// -march=native: what the compiler's own vectorisation makes of the formula.

#include "native_pair_loop.hpp"

#include "universe/physics/pair_loop.hpp"

void native_reference_accelerations(const vantorel::Vec3Array& positions_km,
                                    std::span<const double> masses_kg, double g,
                                    double softening_km, vantorel::Vec3Array& accelerations_km_s2) {
    accelerations_km_s2.assign_zeros(positions_km.size());
    vantorel::pair_loop::add_accelerations(positions_km, masses_kg, g, softening_km,
                                           accelerations_km_s2);
}
