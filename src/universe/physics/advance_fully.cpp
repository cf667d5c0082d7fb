#include "universe/physics/advance_fully.hpp"

namespace vantorel {

namespace {

// Below this the engine takes no step either (s).
constexpr double kNothingLeftSeconds = 1e-9;

} // namespace

GravityDiagnostics advance_fully(GravityEngine& engine, double seconds) {
    GravityDiagnostics record = engine.diagnostics();
    // A call that moves no time (NaN, a span the engine finds negligible) ends the loop.
    for (double remaining = seconds; remaining > kNothingLeftSeconds;) {
        record = engine.advance(remaining);
        if (!(record.advanced_seconds > 0.0))
            break;
        remaining -= record.advanced_seconds;
    }
    return record;
}

} // namespace vantorel
