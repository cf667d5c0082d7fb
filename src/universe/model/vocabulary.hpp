#pragma once
// The words the core, the window and the page share. The page keeps its own copy of the
// object types; a test holds it against this list.

#include <array>
#include <string_view>

namespace vantorel {

// Display scale modes in the order the window offers them. Any other text is scaled as the
// first, which is also the mode of a new system.
inline constexpr std::array<std::string_view, 4> SCALE_MODES{"astronomical", "educational",
                                                             "compact", "true_scale"};
inline constexpr std::string_view DEFAULT_SCALE_MODE = SCALE_MODES[0];

// Object types. Any other text is kept unchanged and falls to each consumer's default branch.
namespace object_type {
inline constexpr std::string_view star = "star";
inline constexpr std::string_view planet = "planet";
inline constexpr std::string_view dwarf_planet = "dwarf_planet";
inline constexpr std::string_view moon = "moon";
inline constexpr std::string_view black_hole = "black_hole";
} // namespace object_type

inline constexpr std::array<std::string_view, 5> OBJECT_TYPES{
    object_type::star, object_type::planet, object_type::dwarf_planet, object_type::moon,
    object_type::black_hole};

} // namespace vantorel
