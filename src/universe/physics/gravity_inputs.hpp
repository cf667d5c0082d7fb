#pragma once
// How the gravity engine reads its settings from physics.gravity (object records are read by
// RecordFacts). A value it cannot use is reported with std::invalid_argument naming the key,
// never as GravityError: it is not something the engine refuses, it is broken input.

#include <optional>
#include <string_view>

#include "universe/json/json.hpp"

namespace vantorel::gravity_inputs {

// The value under physics.gravity.key, nullptr when physics or gravity is not an object or the key
// is absent.
const Json* gravity_value(const Json& physics, std::string_view key);

// The finite number under physics.gravity.key, nullopt when physics or gravity is not an object or
// the key is absent.
std::optional<double> gravity_setting(const Json& physics, std::string_view key);

} // namespace vantorel::gravity_inputs
