#pragma once
// Lists shortened for one line of text: a finding may concern thousands of objects, and a line
// that names them all is as useless to read as it is slow to align.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// Columns the UTF-8 text takes on a terminal: continuation bytes take none.
std::size_t text_columns(std::string_view text);

// The items joined by ", " when that fits in `columns`; else as many leading items as fit with
// " and N more" (N grouped as N0), always at least the first item.
std::string short_list(const std::vector<std::string>& items, std::size_t columns);

} // namespace vantorel
