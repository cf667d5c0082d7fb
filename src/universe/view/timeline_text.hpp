#pragma once
// The texts of the run's timeline: a span of simulated time in days or years, and what going on
// from an earlier moment dropped.

#include <string>

namespace vantorel {

// In the largest unit of which it holds one at least (Julian years, days, hours, minutes,
// seconds), with one decimal (F1): "47.5 minutes", "12.5 days", "30.0 years". Units: s.
std::string run_span_text(double seconds);

// "Went on from 12.5 years: the later 30.0 years of the run were dropped." Units: s.
std::string went_on_text(double from_seconds, double dropped_seconds);

} // namespace vantorel
