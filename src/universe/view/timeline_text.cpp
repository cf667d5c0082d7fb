#include "universe/view/timeline_text.hpp"

#include <cmath>

#include "universe/json/number_format.hpp"
#include "universe/physics/constants.hpp"

namespace vantorel {

std::string run_span_text(double seconds) {
    struct Unit {
        double seconds;
        const char* name;
    };
    // From the largest down; seconds take whatever is left.
    static constexpr Unit kUnits[] = {{SECONDS_PER_JULIAN_YEAR, " years"},
                                      {SECONDS_PER_DAY, " days"},
                                      {3600.0, " hours"},
                                      {60.0, " minutes"}};
    for (const Unit& unit : kUnits) {
        if (std::abs(seconds) >= unit.seconds)
            return format_F1(seconds / unit.seconds) + unit.name;
    }
    return format_F1(seconds) + " seconds";
}

std::string went_on_text(double from_seconds, double dropped_seconds) {
    return "Went on from " + run_span_text(from_seconds) + ": the later " +
           run_span_text(dropped_seconds) + " of the run were dropped.";
}

} // namespace vantorel
