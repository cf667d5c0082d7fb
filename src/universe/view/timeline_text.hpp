#pragma once
// The texts of the run's timeline: a span of simulated time in days or years, and what going on
// from an earlier moment dropped.

#include <string>

namespace vantorel {

// "12.5 days" below a Julian year, "30.0 years" from one on (F1). Units: s.
std::string run_span_text(double seconds);

// "Went on from 12.5 years: the later 30.0 years of the run were dropped." Units: s.
std::string went_on_text(double from_seconds, double dropped_seconds);

} // namespace vantorel
