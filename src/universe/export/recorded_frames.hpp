#pragma once
// The gravity scene states of a video of a held run from any recorded moment: a frame that falls
// within the record is the record's state at its moment, put back exactly (RunRecord::seek)
// instead of integrated again; a frame past the record's end is integrated on from the frame
// before, as GravityFrames does. The engine, the record and the system are copies: the live
// run and the document are never touched.

#include <cstdint>
#include <memory>
#include <string>

#include "universe/json/json.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/timeline/run_record.hpp"

namespace vantorel {

class RecordedFrames {
public:
    // `engine` initialized from the record's run; start_seconds within the record's span (the
    // nearest end of it otherwise); step_seconds: simulated seconds between frames; mode: the
    // scale mode (empty: the system's own).
    RecordedFrames(const SystemModel& system, GravityEngine engine, RunRecord record,
                   double start_seconds, double step_seconds, std::string mode);

    // The state of frame `index` (with simulated_seconds), for indices 0, 1, 2 ... in order.
    Json operator()(std::int64_t index);

private:
    struct Run {
        SystemModel system;
        GravityEngine engine;
        RunRecord record;
    };
    std::shared_ptr<Run> run_;
    double moment_; // s, of the next frame once it is made
    double step_seconds_;
    std::string mode_;
    std::int64_t next_ = 0;
};

} // namespace vantorel
