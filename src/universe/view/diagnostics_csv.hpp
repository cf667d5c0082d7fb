#pragma once
// The CSV text of the gravity diagnostics export.

#include <string>

#include "universe/view/diagnostics_series.hpp"

namespace vantorel {

// A header line, then one line per sample: simulated seconds, relative energy error, the ids of
// the closest pair (empty without a pair), their distance in km and the relative angular momentum
// error. Lines end with "\n"; reals
// are written in the shortest form that reads back exactly ("inf" without a pair), independent
// of the locale. Ids holding a comma, a quote or a line break are quoted, quotes doubled.
std::string diagnostics_csv(const DiagnosticsSeries& series);

// A CSV field: the text itself, or quoted with quotes doubled when it holds a comma, a quote or a
// line break.
std::string csv_field(const std::string& text);

} // namespace vantorel
