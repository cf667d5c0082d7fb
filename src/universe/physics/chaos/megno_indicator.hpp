#pragma once
// MEGNO, the Mean Exponential Growth factor of Nearby Orbits (Cincotta & Simó 2000): one tangent
// vector δ = (δr, δv) integrated beside the bodies by the variational equations, and
//   Y(t) = (2 / t) ∫₀ᵗ s (δ̇·δ / |δ|²) ds,   ⟨Y⟩(t) = (1 / t) ∫₀ᵗ Y(s) ds,
// t counted from the start of the indicator. ⟨Y⟩ tends to 2 on a quasi-periodic orbit and grows
// like λt/2 on a chaotic one, λ the largest Lyapunov exponent; λ is read as twice the slope of the
// least-squares line through ⟨Y⟩ against t at the ends of all steps so far.
//
// Since δ̇·δ / |δ|² is the rate of ln|δ|, Y(t) = 2 ln|δ(t)| − (2 / t) ∫₀ᵗ ln|δ| ds: the integrals are
// taken over ln|δ|, which changes smoothly even where |δ| swings within an orbit, by the trapezoid
// rule between the ends of the steps.
//
// The tangent starts in a fixed direction, so that runs repeat: body i's tangent position is
// (u(6i), u(6i + 1), u(6i + 2)) and its tangent velocity (u(6i + 3), u(6i + 4), u(6i + 5)), with
// u(k) = frac((k + 1) φ) − 1/2, φ = (√5 − 1) / 2, the whole scaled to length 1. Its length is
// measured in the laboratory's units as they stand (km and km/s): the velocity part then moves the
// position part by about its own size every second, so that the linear growth of a regular orbit
// shows (and ⟨Y⟩ nears 2) from the first steps on. It is brought back to length 1, its logarithm
// carried on, whenever it leaves [1e-64, 1e64].

#include <array>
#include <cstddef>
#include <limits>

#include "universe/physics/gravity_forces.hpp"

namespace vantorel {

class MegnoIndicator {
public:
    // The tangent in its initial direction for `bodies` bodies, its accelerations zeroed (the
    // caller computes them), ⟨Y⟩ 0 and the Lyapunov time +infinity, counted from start_seconds.
    void start(std::size_t bodies, double start_seconds);

    // Takes in the tangent after a step that ended at end_seconds (> every earlier end): updates
    // Y, ⟨Y⟩ and the fit. Returns the factor the tangent (positions, velocities, accelerations)
    // was multiplied by to bring its length back, 1 when it was left alone.
    double record_step(double end_seconds);

    Vec3Array& tangent_positions() { return tangent_positions_; }
    Vec3Array& tangent_velocities() { return tangent_velocities_; }
    Vec3Array& tangent_accelerations() { return tangent_accelerations_; }
    const Vec3Array& tangent_positions() const { return tangent_positions_; }

    // The running sums in a fixed order (start, log scale, last t, last ln|δ|, ∫ln|δ|, last Y, ∫Y,
    // ⟨Y⟩, then the fit's five), and back with the tangent: a kept indicator goes on exactly.
    static constexpr std::size_t kSums = 13;
    std::array<double, kSums> sums() const;
    void restore(const Vec3Array& positions, const Vec3Array& velocities,
                 const Vec3Array& accelerations, const std::array<double, kSums>& sums);
    const Vec3Array& tangent_velocities() const { return tangent_velocities_; }
    const Vec3Array& tangent_accelerations() const { return tangent_accelerations_; }

    // ⟨Y⟩ now; 0 at the start.
    double megno() const { return mean_y_; }
    // 1/λ in s; +infinity while the fitted λ is 0 or below (or fewer than two steps were taken).
    double lyapunov_time_seconds() const;

private:
    Vec3Array tangent_positions_;     // km per unit of the tangent
    Vec3Array tangent_velocities_;    // km/s per unit
    Vec3Array tangent_accelerations_; // km/s² per unit, those of the tangent positions
    double start_seconds_ = 0.0;
    double log_scale_ = 0.0;    // ln of the factors taken out of the tangent by renormalising
    double last_t_ = 0.0;       // s since the start, at the last step's end
    double last_log_ = 0.0;     // ln|δ| there
    double log_integral_ = 0.0; // ∫ ln|δ| dt, s
    double last_y_ = 0.0;
    double y_integral_ = 0.0; // ∫ Y dt, s
    double mean_y_ = 0.0;
    // The least-squares fit of ⟨Y⟩ against t, kept as running means and sums of squares
    // (Welford), which stay exact where t grows large.
    double samples_ = 0.0;
    double mean_t_ = 0.0;
    double mean_fit_y_ = 0.0;
    double t_squares_ = 0.0;   // Σ (t − mean t)², s²
    double cross_terms_ = 0.0; // Σ (t − mean t)(⟨Y⟩ − mean ⟨Y⟩), s
};

} // namespace vantorel
