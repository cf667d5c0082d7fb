#include <string>

#include "cli/commands.hpp"

namespace vantorel::cli {

void warn_if_unknown_integrator(const GravityEngine& engine) {
    if (!engine.unknown_integrator()) {
        return;
    }
    std::string known;
    for (const Integrator integrator : kIntegrators) {
        known += (known.empty() ? "" : ", ") + std::string(integrator_key(integrator));
    }
    warn("unknown integrator '" + *engine.unknown_integrator() +
         "' in physics.gravity.integrator (known: " + known + "); integrated by " +
         std::string(integrator_title(engine.integrator())));
}

} // namespace vantorel::cli
