// The timeline's texts: a span in the largest unit that fits it, from seconds to years.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "universe/physics/constants.hpp"
#include "universe/view/timeline_text.hpp"

namespace vantorel {
namespace {

TEST(TimelineText, SpansReadInTheLargestUnitThatFits) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {0.0, "0.0 seconds"},
             {28.5, "28.5 seconds"},
             {59.9, "59.9 seconds"},
             {60.0, "1.0 minutes"},
             {0.033 * SECONDS_PER_DAY, "47.5 minutes"}, // one tick at 1 day per second
             {3600.0, "1.0 hours"},
             {SECONDS_PER_DAY, "1.0 days"},
             {365.0 * SECONDS_PER_DAY, "365.0 days"},
             {SECONDS_PER_JULIAN_YEAR, "1.0 years"},
             {12.5 * SECONDS_PER_JULIAN_YEAR, "12.5 years"},
         }) {
        EXPECT_EQ(run_span_text(c.seconds), c.text) << c.seconds;
    }
    EXPECT_EQ(went_on_text(12.5 * SECONDS_PER_JULIAN_YEAR, 30.0 * SECONDS_PER_JULIAN_YEAR),
              "Went on from 12.5 years: the later 30.0 years of the run were dropped.");
}

} // namespace
} // namespace vantorel
