#pragma once
// Advancing by an exact span of simulated time, as a recording needs: the engine's per-call cap
// (time step × max substeps) is meant to keep a live tick short, so the span is taken in as many
// calls as it needs.

#include "universe/physics/gravity.hpp"

namespace vantorel {

// Advances `engine` by `seconds` of simulated time (s) in calls of at most its cap. A contact
// does not end the span: the calls go on from where the bodies touched. Returns the record of
// the last call (the engine's own record when there was none).
GravityDiagnostics advance_fully(GravityEngine& engine, double seconds);

} // namespace vantorel
