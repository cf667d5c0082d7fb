#include "universe/physics/timeline/recorded_moments.hpp"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

bool ends_before(const RecordedCall& call, double seconds) {
    return call.end_seconds < seconds;
}

} // namespace

double recorded_moment_before(const RunRecord& record, double seconds) {
    if (record.empty())
        return 0.0;
    const auto& calls = record.calls();
    const auto later = std::lower_bound(calls.begin(), calls.end(), seconds, ends_before);
    // Calls end in order and never before the start.
    const double before =
        later == calls.begin() ? record.first_seconds() : std::prev(later)->end_seconds;
    return before < seconds ? before : record.first_seconds();
}

double recorded_moment_after(const RunRecord& record, double seconds) {
    if (record.empty())
        return 0.0;
    if (seconds < record.first_seconds())
        return record.first_seconds();
    const auto& calls = record.calls();
    const auto later = std::upper_bound(
        calls.begin(), calls.end(), seconds,
        [](double moment, const RecordedCall& call) { return moment < call.end_seconds; });
    return later == calls.end() ? record.last_seconds() : later->end_seconds;
}

double nearest_recorded_moment(const RunRecord& record, double seconds) {
    if (record.empty())
        return 0.0;
    if (std::isnan(seconds))
        return record.first_seconds();
    const double moment = std::clamp(seconds, record.first_seconds(), record.last_seconds());
    if (moment == record.first_seconds())
        return moment;
    const auto& calls = record.calls();
    const auto at_or_after = std::lower_bound(calls.begin(), calls.end(), moment, ends_before);
    const double after =
        at_or_after == calls.end() ? record.last_seconds() : at_or_after->end_seconds;
    if (after == moment)
        return after;
    const double before = recorded_moment_before(record, moment);
    return moment - before <= after - moment ? before : after;
}

} // namespace vantorel
