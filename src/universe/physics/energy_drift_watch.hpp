#pragma once
// The rule by which a run says that it stopped being trustworthy: once the relative energy drift
// passes kUntrustedRelativeEnergyDrift, one warning per energy reference, naming the likely cause
// and the remedy. vantorel-cli gravity prints it; the window shows it.

#include <optional>
#include <string>

#include "universe/physics/drift_warning.hpp"
#include "universe/physics/gravity.hpp"

namespace vantorel {

class EnergyDriftWatch {
public:
    // The warning for the engine's stored record when its drift is the first past the threshold
    // since the watch was made or rearmed; nullopt otherwise.
    std::optional<std::string> observe(const GravityEngine& engine);
    // A new energy reference (initialization, perturbation): the next crossing warns again.
    void rearm() { warned_ = false; }

private:
    bool warned_ = false;
};

// The text of the warning for the engine's stored record.
std::string energy_drift_warning(const GravityEngine& engine);

} // namespace vantorel
