/*
 * Declares one free function that overwrites its last argument with softened accelerations, one
 * row for each given position.
 */
#pragma once
// reference_accelerations built with -O3 -march=native (see native_pair_loop.cpp).

#include <span>

#include "universe/physics/gravity_forces.hpp"

void native_reference_accelerations(const vantorel::Vec3Array& positions_km,
                                    std::span<const double> masses_kg, double g,
                                    double softening_km, vantorel::Vec3Array& accelerations_km_s2);
