// What showing one moment of a held run costs, as a drag of the window's timeline asks for it:
// RunRecord::seek to a recorded tick end, from the keyframe before it. Each shipped system runs
// 600 window ticks (20 s of real time at 20 days per second, each tick's integration within the
// window's 30 ms budget), the Solar System also at the top speed of 10,000 days per second, where
// every tick integrates up to the cap or the budget; then seeks visit tick ends all over the run
// in a scattered order. Normal spacing keeps a keyframe at every tick, so a seek is one restore;
// a budget that thinned the keyframes (the stride counter says how far) makes a seek repeat up to
// stride − 1 ticks of integration.
// Target: at normal spacing, each seek well inside a frame (33 ms) for every shipped system.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "universe/model/model.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/timeline/engine_keyframe.hpp"
#include "universe/physics/timeline/run_record.hpp"

namespace {

using vantorel::GravityEngine;
using vantorel::RunRecord;
using vantorel::SystemModel;

constexpr int kTicks = 600;
// Simulated seconds a 33 ms tick asks for at 20 and at 10,000 days per second.
constexpr double kTickSeconds[] = {0.033 * 20.0 * vantorel::SECONDS_PER_DAY,
                                   0.033 * 10000.0 * vantorel::SECONDS_PER_DAY};
constexpr double kTickBudgetSeconds = 0.030;
// Keyframes' worth of memory the thinned record may hold.
constexpr std::size_t kThinnedKeyframes = 80;

const char* const kSystems[] = {
    "solar_system.json",     "alpha_centauri.json",          "black_hole_cluster.json",
    "collision_course.json", "three_body_figure_eight.json", "trappist_1.json"};

double now_seconds() {
    using Seconds = std::chrono::duration<double>;
    return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct HeldRun {
    SystemModel system;
    GravityEngine engine;
    RunRecord record;
};

// The run as the window records it; `thinned` gives it a budget that forces sparse keyframes.
void record_run(HeldRun& run, const std::string& file, bool thinned, double tick_seconds) {
    run.system = SystemModel::load(std::filesystem::path(VANTOREL_SOURCE_ROOT) / "systems" / file);
    run.engine.initialize(run.system);
    if (thinned) {
        const std::size_t one = vantorel::keyframe_bytes(run.engine.keyframe());
        run.record = RunRecord(one * kThinnedKeyframes);
    }
    run.record.start(run.engine);
    for (int tick = 0; tick < kTicks; ++tick) {
        const double started = now_seconds();
        run.engine.advance(tick_seconds,
                           [started] { return now_seconds() - started > kTickBudgetSeconds; });
        run.record.record_call(run.engine, tick_seconds);
    }
}

void BM_SeekOneMoment(benchmark::State& state) {
    const std::string file = kSystems[state.range(0)];
    const bool thinned = state.range(1) != 0;
    const bool top_speed = state.range(2) != 0;
    HeldRun run;
    record_run(run, file, thinned, kTickSeconds[top_speed ? 1 : 0]);
    GravityEngine shown;
    shown.initialize(run.system);
    const auto& calls = run.record.calls();
    // Scattered over the run, as a drag back and forth reaches them.
    std::size_t call = 0;
    for (auto _ : state) {
        call = (call + 227) % calls.size();
        run.record.seek(shown, calls[call].end_seconds);
        benchmark::DoNotOptimize(shown.simulated_seconds());
    }
    state.SetLabel(file + (top_speed ? " top speed" : "") +
                   (thinned ? " thinned" : " normal spacing"));
    state.counters["stride"] = static_cast<double>(run.record.keyframe_stride());
    state.counters["keyframes"] = static_cast<double>(run.record.keyframes().size());
}

void seek_arguments(benchmark::internal::Benchmark* bench) {
    for (std::int64_t system = 0; system < static_cast<std::int64_t>(std::size(kSystems));
         ++system) {
        bench->Args({system, 0, 0});
        bench->Args({system, 1, 0});
    }
    bench->Args({0, 0, 1});
    bench->Args({0, 1, 1});
}

BENCHMARK(BM_SeekOneMoment)->Apply(seek_arguments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
