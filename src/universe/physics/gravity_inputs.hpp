#pragma once
// How the gravity engine reads numbers from object records and from physics.gravity. Values the
// engine cannot use are reported with std::invalid_argument naming the object and the key, never
// as GravityError: they are not something the engine refuses, they are broken input.

#include <optional>
#include <string_view>

#include "universe/json/json.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/vec3.hpp"

namespace vantorel::gravity_inputs {

struct KeyRule {
    bool null_is_absent = false; // the mass and radius keys treat null as absent
    bool finite_only = true;     // false where the caller's own range check rejects NaN and ±inf
};

// The number under section_name.key of object (section is that member of the object), nullopt
// when the key is absent. Throws std::invalid_argument when the section is not an object or the
// value is not a number (numeric text counts as a number), or not finite under the rule.
std::optional<double> object_number(const CelestialObject& object, const Json& section,
                                    std::string_view section_name, std::string_view key,
                                    KeyRule rule = {});

// orbit.key as a start vector: used only when it is an array of exactly three elements, which
// must then be finite numbers.
std::optional<Vec3> object_start_vector(const CelestialObject& object, std::string_view key);

// The value under physics.gravity.key, nullptr when physics or gravity is not an object or the key
// is absent.
const Json* gravity_value(const Json& physics, std::string_view key);

// The finite number under physics.gravity.key, nullopt when physics or gravity is not an object or
// the key is absent.
std::optional<double> gravity_setting(const Json& physics, std::string_view key);

// physics.gravity.ias15_epsilon, Ias15::kDefaultEpsilon when absent. Throws std::invalid_argument
// for a value that is not a number or not within 0 < epsilon < 1.
double ias15_epsilon(const Json& physics);
// Throws the error of ias15_epsilon for a value outside 0 < epsilon < 1.
void check_ias15_epsilon(double epsilon);

} // namespace vantorel::gravity_inputs
