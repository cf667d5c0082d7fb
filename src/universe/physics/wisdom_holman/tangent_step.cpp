#include "universe/physics/wisdom_holman/tangent_step.hpp"

#include <cmath>

#include "universe/physics/wisdom_holman/tangent_drift.hpp"

namespace vantorel::wisdom_holman {

namespace {

// δ(q / |q|³) = δq / |q|³ − 3 q (q·δq) / |q|⁵ along the tangent δq = t.
inline Vec3 pull_variation(double qx, double qy, double qz, double tx, double ty, double tz) {
    const double inverse_r2 = 1.0 / (qx * qx + qy * qy + qz * qz);
    const double w = inverse_r2 * std::sqrt(inverse_r2);
    const double along = 3.0 * (qx * tx + qy * ty + qz * tz) * inverse_r2;
    return {w * (tx - along * qx), w * (ty - along * qy), w * (tz - along * qz)};
}

} // namespace

void TangentStep::kick_variations(const JacobiFrame& frame, std::span<const double> gm,
                                  const Vec3Array& x, const Vec3Array& r, const Vec3Array& t) {
    const std::size_t n = x.size();
    variations_.assign_zeros(n);
    Vec3Array& d = variations_;
    // The pairs of the interaction (all but the central body and the first planet), each once.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = (i == 0 ? 2 : i + 1); j < n; ++j) {
            const Vec3 p = pull_variation(r.x[j] - r.x[i], r.y[j] - r.y[i], r.z[j] - r.z[i],
                                          t.x[j] - t.x[i], t.y[j] - t.y[i], t.z[j] - t.z[i]);
            d.x[i] += gm[j] * p[0];
            d.y[i] += gm[j] * p[1];
            d.z[i] += gm[j] * p[2];
            d.x[j] -= gm[i] * p[0];
            d.y[j] -= gm[i] * p[1];
            d.z[j] -= gm[i] * p[2];
        }
    }
    frame.to_jacobi(d, jacobi_variations_);
    // The variation of the interior mass's Kepler pull that the kick takes back out.
    Vec3Array& jd = jacobi_variations_;
    for (std::size_t i = 2; i < n; ++i) {
        const Vec3 p = pull_variation(x.x[i], x.y[i], x.z[i], dx_.x[i], dx_.y[i], dx_.z[i]);
        const double mu = frame.kepler_mu(i);
        jd.x[i] += mu * p[0];
        jd.y[i] += mu * p[1];
        jd.z[i] += mu * p[2];
    }
}

void TangentStep::apply(const JacobiFrame& frame, std::span<const double> gm, const Vec3Array& x,
                        const Vec3Array& v, const Vec3Array& inertial_km, double dt,
                        std::span<const double> universal_anomalies, TangentVector& tangent) {
    const std::size_t n = x.size();
    frame.to_jacobi(tangent.positions, dx_);
    frame.to_jacobi(tangent.velocities, dv_);
    kick_variations(frame, gm, x, inertial_km, tangent.positions);
    for (std::size_t i = 1; i < n; ++i) {
        dv_.x[i] += jacobi_variations_.x[i] * dt;
        dv_.y[i] += jacobi_variations_.y[i] * dt;
        dv_.z[i] += jacobi_variations_.z[i] * dt;
    }
    // The centre of mass moves in a straight line, and so does its tangent.
    dx_.x[0] += dv_.x[0] * dt;
    dx_.y[0] += dv_.y[0] * dt;
    dx_.z[0] += dv_.z[0] * dt;
    tangent_kepler_drifts(frame.kepler_mus(), x, v, dt, universal_anomalies, 1, dx_, dv_);
    frame.to_inertial(dx_, tangent.positions);
    frame.to_inertial(dv_, tangent.velocities);
}

} // namespace vantorel::wisdom_holman
