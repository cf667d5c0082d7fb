#pragma once
// Jacobi coordinates of a planetary system: body i (i ≥ 1) is placed relative to the centre of
// mass of bodies 0 … i−1, and row 0 holds the centre of mass of all. In them the kinetic energy
// stays a plain sum and each planet's Kepler problem is separate (the split of Wisdom & Holman).
// Positions, velocities and accelerations transform alike.

#include <cstddef>
#include <span>
#include <vector>

#include "universe/physics/gravity_forces.hpp"

namespace vantorel::wisdom_holman {

class JacobiFrame {
public:
    JacobiFrame() = default;
    // masses_kg in body order; body 0 is the central one.
    explicit JacobiFrame(std::span<const double> masses_kg);

    std::size_t size() const { return weights_.size(); }
    // Inertial (any frame) → Jacobi rows.
    void to_jacobi(const Vec3Array& inertial, Vec3Array& jacobi) const;
    // Jacobi rows → inertial.
    void to_inertial(const Vec3Array& jacobi, Vec3Array& inertial) const;
    // The Kepler problem of row i ≥ 1: G η_i, km³/s² (η_i the mass of bodies 0 … i): the planet
    // about the interior mass with its own mass included, so the first planet's is the whole
    // two-body problem.
    double kepler_mu(std::size_t row) const { return kepler_mu_[row]; }
    std::span<const double> kepler_mus() const { return kepler_mu_; }

private:
    // m_i / η_i: how far the centre of mass moves towards body i when it joins.
    std::vector<double> weights_;
    std::vector<double> kepler_mu_;
};

} // namespace vantorel::wisdom_holman
