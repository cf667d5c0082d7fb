#include "universe/physics/chaos/chaos_indicator.hpp"

#include <utility>

namespace vantorel {

bool offers_chaos_indicator(Integrator integrator) {
    return integrator == Integrator::yoshida4 || integrator == Integrator::ias15 ||
           integrator == Integrator::wisdom_holman;
}

std::string_view chaos_indicator_integrators() {
    return "yoshida4, ias15 or wisdom_holman";
}

void ChaosIndicator::start(const Vec3Array& positions_km, const std::vector<double>& masses_kg,
                           double g, double softening_km, double start_seconds) {
    masses_kg_ = masses_kg;
    g_ = g;
    softening_km_ = softening_km;
    megno_.start(positions_km.size(), start_seconds);
    _tangent_accelerations(positions_km, megno_.tangent_positions(),
                           megno_.tangent_accelerations());
}

void ChaosIndicator::_tangent_accelerations(const Vec3Array& positions_km, const Vec3Array& tangent,
                                            Vec3Array& out) {
    variations_.compute(positions_km, tangent, masses_kg_, g_, softening_km_, out);
}

void ChaosIndicator::verlet_step(const Vec3Array& new_positions_km, double dt) {
    Vec3Array& r = megno_.tangent_positions();
    Vec3Array& v = megno_.tangent_velocities();
    Vec3Array& a = megno_.tangent_accelerations();
    const double half_dt2 = 0.5 * dt * dt;
    for (std::size_t i = 0; i < r.size(); ++i) {
        r.x[i] += v.x[i] * dt + a.x[i] * half_dt2;
        r.y[i] += v.y[i] * dt + a.y[i] * half_dt2;
        r.z[i] += v.z[i] * dt + a.z[i] * half_dt2;
    }
    _tangent_accelerations(new_positions_km, r, next_accelerations_);
    const double half_dt = 0.5 * dt;
    const Vec3Array& next = next_accelerations_;
    for (std::size_t i = 0; i < r.size(); ++i) {
        v.x[i] += (a.x[i] + next.x[i]) * half_dt;
        v.y[i] += (a.y[i] + next.y[i]) * half_dt;
        v.z[i] += (a.z[i] + next.z[i]) * half_dt;
    }
    std::swap(a, next_accelerations_);
}

Ias15::Companion ChaosIndicator::companion() {
    return {megno_.tangent_positions(), megno_.tangent_velocities(), megno_.tangent_accelerations(),
            [this](const Vec3Array& positions, const Vec3Array& tangent, Vec3Array& out) {
                _tangent_accelerations(positions, tangent, out);
            }};
}

void ChaosIndicator::record_step(double end_seconds, Ias15* ias15) {
    const double factor = megno_.record_step(end_seconds);
    if (factor != 1.0 && ias15 != nullptr) {
        ias15->scale_companion(factor);
    }
}

} // namespace vantorel
