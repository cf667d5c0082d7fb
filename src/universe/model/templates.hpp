#pragma once
// Object templates: ready-made object records that the object editor offers as starting points
// for a new object. They are data beside the program; the program works with none of them.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "universe/json/json.hpp"

namespace vantorel {

// Relative to the project root, read in this order.
inline constexpr std::array<std::string_view, 3> TEMPLATE_FILES{
    "templates/body_templates.json",
    "templates/star_templates.json",
    "templates/black_hole_templates.json",
};

// The items of each file's `templates` array, in file order and then array order. A file that
// is missing, unreadable, not JSON or whose top level is not an object is skipped without a
// message, as is an item that is not an object: templates are optional data.
std::vector<Json> load_templates(const std::filesystem::path& project_root);

// Positions in `templates` of those offered for an object type: `type` equal as exact text.
std::vector<std::size_t> templates_for_type(const std::vector<Json>& templates,
                                            std::string_view type);

// The drop-down label: the template's name, else its id, else "Template".
std::string template_label(const Json& tmpl);

} // namespace vantorel
