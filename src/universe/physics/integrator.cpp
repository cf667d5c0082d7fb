#include "universe/physics/integrator.hpp"

namespace vantorel {

std::string_view integrator_key(Integrator integrator) {
    switch (integrator) {
    case Integrator::yoshida4:
        return "yoshida4";
    case Integrator::velocity_verlet:
        break;
    }
    return "velocity_verlet";
}

std::string_view integrator_title(Integrator integrator) {
    switch (integrator) {
    case Integrator::yoshida4:
        return "Yoshida 4th order";
    case Integrator::velocity_verlet:
        break;
    }
    return "Velocity Verlet";
}

std::optional<Integrator> integrator_from_key(std::string_view key) {
    for (const Integrator integrator : kIntegrators) {
        if (integrator_key(integrator) == key) {
            return integrator;
        }
    }
    return std::nullopt;
}

} // namespace vantorel
