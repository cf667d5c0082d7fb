#pragma once
// The one lookup of a member in a section read from a file, where the section may be any value.
// Callers decide what a missing key or a section that is not an object means to them.

#include <cstddef>
#include <string_view>

#include "universe/json/json.hpp"

namespace vantorel {

// The value under `key` in `section`; nullptr when `section` is not an object or has no such key.
// `resume`, when given, is where the search starts (wrapping around) and is set past the member
// found: a reader that asks for keys in the order of the file then needs one comparison a key.
const Json* find_member(const Json& section, std::string_view key, std::size_t* resume = nullptr);
Json* find_member(Json& section, std::string_view key, std::size_t* resume = nullptr);

} // namespace vantorel
