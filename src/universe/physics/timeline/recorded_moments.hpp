#pragma once
// The moments of a recorded run that a timeline can show: the run's start and the end of every
// recorded call, each a state the run passed. Calls that advanced no time end at the moment
// before them, so stepping goes from one distinct time to the next.
// Units: s.

#include "universe/physics/timeline/run_record.hpp"

namespace vantorel {

// The recorded moment nearest `seconds` (the earlier of two as near); the run's start for an
// empty record or a time that is no number.
double nearest_recorded_moment(const RunRecord& record, double seconds);
// The latest recorded moment before `seconds`, or the first when there is none.
double recorded_moment_before(const RunRecord& record, double seconds);
// The earliest recorded moment after `seconds`, or the last when there is none.
double recorded_moment_after(const RunRecord& record, double seconds);

} // namespace vantorel
