// A video of a held run from a recorded moment: frames on the record are the states the run had
// there (a perturbation included), frames past its end go on as a video from the last state
// always went, and a start outside the record is taken to its nearest end.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gravity_systems.hpp"
#include "universe/export/gravity_frames.hpp"
#include "universe/export/recorded_frames.hpp"
#include "universe/view/gravity_scene_state.hpp"

namespace vantorel {
namespace {

constexpr int kCalls = 5;

struct HeldRun {
    HeldRun() : system(test::star_and_planet(1.496e8, 0.2, 40)) {
        engine.initialize(system);
        call_seconds = 2.5 * engine.timestep_seconds();
        record.start(engine);
        scenes.push_back(scene());
        for (int call = 1; call <= kCalls; ++call) {
            engine.advance(call_seconds);
            record.record_call(engine, call_seconds);
            if (call == 2) {
                engine.velocity_multiplier("earth", 1.1);
                record.record_perturbation(engine, "earth", 1.1);
            }
            scenes.push_back(scene()); // the latest state at that time
        }
    }
    Json scene() const { return gravity_scene_state(system, engine, "astronomical"); }
    double end_of(int call) const {
        return call == 0 ? 0.0 : record.calls()[static_cast<std::size_t>(call - 1)].end_seconds;
    }

    SystemModel system;
    GravityEngine engine;
    RunRecord record;
    double call_seconds = 0.0;
    std::vector<Json> scenes; // at time 0 and at the end of each call
};

TEST(RecordedFrames, DrawTheRecordedStatesThenGoOnPastTheEnd) {
    const HeldRun run;
    const struct {
        const char* label;
        double start_seconds;
        int first_call; // whose end frame 0 shows
    } cases[] = {{"from the end of call 1", run.end_of(1), 1},
                 {"from the start", 0.0, 0},
                 {"from before the start", -1e9, 0},
                 {"from the last moment", run.end_of(kCalls), kCalls},
                 {"from past the end", 1e12, kCalls}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedFrames frames(run.system, run.engine, run.record, c.start_seconds, run.call_seconds,
                              "astronomical");
        // Past the end, frames go on as a video of the last state always did.
        GravityFrames onward(run.system, run.engine, run.call_seconds, "astronomical");
        std::int64_t past = 0;
        for (std::int64_t k = 0; c.first_call + k <= kCalls + 3; ++k) {
            const Json frame = frames(k);
            const int call = c.first_call + static_cast<int>(k);
            if (call <= kCalls) {
                EXPECT_EQ(frame, run.scenes[static_cast<std::size_t>(call)]) << k;
                if (call == kCalls)
                    EXPECT_EQ(onward(past++), frame);
            } else {
                EXPECT_EQ(frame, onward(past++)) << k;
            }
        }
    }
    EXPECT_EQ(run.engine.simulated_seconds(), run.end_of(kCalls)); // the run is a copy
}

// A frame between two recorded moments is the record's state there: the moment before, then one
// advance of the rest.
TEST(RecordedFrames, AFrameBetweenTheRecordedMomentsIsTheRecordsStateThere) {
    const HeldRun run;
    const double start = run.end_of(3) + 0.4 * run.call_seconds;
    RecordedFrames frames(run.system, run.engine, run.record, start, run.call_seconds,
                          "astronomical");
    GravityEngine between = run.engine;
    run.record.seek(between, run.end_of(3));
    between.advance(0.4 * run.call_seconds);
    EXPECT_EQ(frames(0), gravity_scene_state(run.system, between, "astronomical"));
    EXPECT_EQ(frames(1)["simulated_seconds"].get<double>(), start + run.call_seconds);
    EXPECT_THROW(frames(5), std::logic_error);
}

} // namespace
} // namespace vantorel
