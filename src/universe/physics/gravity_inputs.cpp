#include "universe/physics/gravity_inputs.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "universe/json/json_member.hpp"
#include "universe/json/number_format.hpp"
#include "universe/physics/ias15.hpp"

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
    if (!std::isfinite(*number)) {
        throw std::invalid_argument("physics.gravity." + std::string(key) +
                                    " is not a finite number.");
    }
    return *number;
}

double ias15_epsilon(const Json& physics) {
    const std::optional<double> epsilon = gravity_setting(physics, "ias15_epsilon");
    if (!epsilon) {
        return Ias15::kDefaultEpsilon;
    }
    check_ias15_epsilon(*epsilon);
    return *epsilon;
}

void check_ias15_epsilon(double epsilon) {
    // NaN fails the comparison too.
    if (!(epsilon > 0.0 && epsilon < 1.0)) {
        throw std::invalid_argument(
            "physics.gravity.ias15_epsilon must be greater than 0 and less than 1 (1e-09 is the "
            "usual precision), not " +
            format_G12(epsilon) + ".");
    }
}

} // namespace vantorel::gravity_inputs
