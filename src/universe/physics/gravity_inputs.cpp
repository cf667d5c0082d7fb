/*
 * Looks up a gravity setting by section, then key, keeping an absent value (null or nullopt, which
 * lets run_settings apply its default) apart from an unusable one, which throws.
 */
#include "universe/physics/gravity_inputs.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "universe/json/json_member.hpp"

namespace vantorel::gravity_inputs {

const Json* gravity_value(const Json& physics, std::string_view key) {
    const Json* gravity = find_member(physics, "gravity");
    return gravity ? find_member(*gravity, key) : nullptr;
}

std::optional<double> gravity_setting(const Json& physics, std::string_view key) {
    const Json* value = gravity_value(physics, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::optional<double> number = number_value(*value);
    if (!number) {
        throw std::invalid_argument("physics.gravity." + std::string(key) + " is not a number.");
    }
    // A NaN would pass through the std::clamp in run_settings and reach its cast to an integer
    // step count.
    if (!std::isfinite(*number)) {
        throw std::invalid_argument("physics.gravity." + std::string(key) +
                                    " is not a finite number.");
    }
    return *number;
}

} // namespace vantorel::gravity_inputs
