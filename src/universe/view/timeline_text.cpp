#include "universe/view/timeline_text.hpp"

#include <cmath>

#include "universe/json/number_format.hpp"
#include "universe/physics/constants.hpp"

namespace vantorel {

std::string run_span_text(double seconds) {
    if (std::abs(seconds) < SECONDS_PER_JULIAN_YEAR)
        return format_F1(seconds / SECONDS_PER_DAY) + " days";
    return format_F1(seconds / SECONDS_PER_JULIAN_YEAR) + " years";
}

std::string went_on_text(double from_seconds, double dropped_seconds) {
    return "Went on from " + run_span_text(from_seconds) + ": the later " +
           run_span_text(dropped_seconds) + " of the run were dropped.";
}

} // namespace vantorel
