#pragma once
// Double-precision 3-vectors and the map of physical body positions (km) that the gravity
// engine hands to the gravity scene state.

#include <array>
#include <string>
#include <unordered_map>

namespace vantorel {

using Vec3 = std::array<double, 3>;

// Object id -> barycentric position in km, in the gravity engine's frame.
using PositionMap = std::unordered_map<std::string, Vec3>;

} // namespace vantorel
