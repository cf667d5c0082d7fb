#include "universe/physics/gravity_inputs.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "universe/json/json_member.hpp"
#include "universe/json/number_format.hpp"
#include "universe/physics/ias15.hpp"

namespace vantorel::gravity_inputs {

namespace {

// The number in value, or an error naming what was read ("Earth: orbit.eccentricity").
double required_number(const Json& value, const std::string& what, bool finite_only) {
    const std::optional<double> number = number_value(value);
    if (!number) {
        throw std::invalid_argument(what + " is not a number.");
    }
    if (finite_only && !std::isfinite(*number)) {
        throw std::invalid_argument(what + " is not a finite number.");
    }
    return *number;
}

std::string key_path(const CelestialObject& object, std::string_view section_name,
                     std::string_view key) {
    std::string path = object.name;
    path += ": ";
    path += section_name;
    path += '.';
    path += key;
    return path;
}

} // namespace

std::optional<double> object_number(const CelestialObject& object, const Json& section,
                                    std::string_view section_name, std::string_view key,
                                    KeyRule rule) {
    if (!section.is_object()) {
        throw std::invalid_argument(object.name + ": " + std::string(section_name) +
                                    " is not an object.");
    }
    const Json* found = find_member(section, key);
    if (!found || (rule.null_is_absent && found->is_null())) {
        return std::nullopt;
    }
    return required_number(*found, key_path(object, section_name, key), rule.finite_only);
}

std::optional<Vec3> object_start_vector(const CelestialObject& object, std::string_view key) {
    if (!object.orbit.is_object()) {
        throw std::invalid_argument(object.name + ": orbit is not an object.");
    }
    const Json* found = find_member(object.orbit, key);
    if (!found || !found->is_array() || found->size() != 3) {
        return std::nullopt;
    }
    const std::string path = key_path(object, "orbit", key);
    Vec3 vector{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::string element = path + '[' + static_cast<char>('0' + axis) + ']';
        vector[axis] = required_number((*found)[axis], element, true);
    }
    return vector;
}

const Json* gravity_value(const Json& physics, std::string_view key) {
    const Json* gravity = find_member(physics, "gravity");
    return gravity ? find_member(*gravity, key) : nullptr;
}

std::optional<double> gravity_setting(const Json& physics, std::string_view key) {
    const Json* value = gravity_value(physics, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return required_number(*value, "physics.gravity." + std::string(key), true);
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
