#include "universe/export/recorded_frames.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "universe/physics/advance_fully.hpp"
#include "universe/physics/timeline/recorded_moments.hpp"
#include "universe/view/gravity_scene_state.hpp"

namespace vantorel {

namespace {

// Of a frame's step: how near a recorded moment a frame counts as on it.
constexpr double kFrameOnMoment = 1e-9;

} // namespace

RecordedFrames::RecordedFrames(const SystemModel& system, GravityEngine engine, RunRecord record,
                               double start_seconds, double step_seconds, std::string mode)
    : run_(std::make_shared<Run>(Run{system, std::move(engine), std::move(record)})),
      moment_(std::clamp(start_seconds, run_->record.first_seconds(), run_->record.last_seconds())),
      step_seconds_(step_seconds), mode_(std::move(mode)) {}

Json RecordedFrames::operator()(std::int64_t index) {
    if (index != next_)
        throw std::logic_error("recorded frames are made in order");
    ++next_;
    // Summed frame by frame, as a video of the live run steps on.
    if (index > 0)
        moment_ += step_seconds_;
    const RunRecord& record = run_->record;
    // A frame on a recorded moment but for the rounding of the sums shows that moment's own
    // state, not one integrated again from the moment before.
    const double recorded = nearest_recorded_moment(record, moment_);
    const double rounding =
        std::max(kFrameOnMoment * step_seconds_,
                 4.0 * std::numeric_limits<double>::epsilon() * std::abs(moment_));
    const double moment = std::abs(recorded - moment_) <= rounding ? recorded : moment_;
    if (moment <= record.last_seconds()) {
        record.seek(run_->engine, moment);
    } else if (run_->engine.simulated_seconds() < record.last_seconds()) {
        // The first frame past the record: on from its end, as far as the frame lies.
        record.seek(run_->engine, record.last_seconds());
        advance_fully(run_->engine, moment - record.last_seconds());
    } else {
        advance_fully(run_->engine, step_seconds_);
    }
    return gravity_scene_state(run_->system, run_->engine, mode_);
}

} // namespace vantorel
