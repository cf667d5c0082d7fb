// The gravity laboratory on every core: one call of `vantorel-cli gravity --advance 86400` (48
// velocity Verlet steps of 1,800 s and the call's diagnostics: energy, angular momentum, closest
// pair) for a star with n − 1 planets, on 1, 2, 4, 8 and all the threads the process may use (the
// thread count 0 below: the default). s_per_pair is the time per unordered pair of one step.
// To see what a busy machine does to it, pin the run and two busy loops to the same two cores:
// taskset -c 2,3 build/bench/thread_scaling_bench --benchmark_filter='/1000/' beside
// taskset -c 2 sh -c 'while :; do :; done' and the same on core 3.
// Run interleaved, since the machine may be shared: build/bench/thread_scaling_bench
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// Targets: the default never slower than one thread (at most 1.02x its time); on 8 threads
// 10,000 bodies at least 6x, 4,000 at least 5x, 1,000 at least 2.5x one thread.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "universe/physics/constants.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/threads/allowed_cores.hpp"
#include "universe/physics/worker_pool.hpp"

namespace {

constexpr int kStepsPerCall = 48;
constexpr double kStepSeconds = 1800.0;

// A star of one solar mass and n − 1 planets on circular orbits from 0.3 to 40 AU, slightly
// tilted, at random phases. Only the star has a contact radius: the contact watch runs, and no
// run stops early at a contact (the steps counter says so).
std::vector<vantorel::BodyStart> star_with_planets(std::size_t n) {
    std::mt19937_64 random(n);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr double star_mass_kg = 1.98847e30;
    std::vector<vantorel::BodyStart> bodies;
    bodies.push_back({"star", "Star", star_mass_kg, 696000.0, {}, {}});
    for (std::size_t i = 1; i < n; ++i) {
        const double radius_km = 4.5e7 * std::pow(133.0, unit(random));
        const double angle = 6.283185307179586 * unit(random);
        const double tilt = 0.05 * (unit(random) - 0.5);
        const double speed_km_s = std::sqrt(vantorel::G_KM * star_mass_kg / radius_km);
        const std::string id = "p" + std::to_string(i);
        bodies.push_back(
            {id,
             id,
             1e22 + 1e24 * unit(random),
             0.0,
             {radius_km * std::cos(angle), radius_km * std::sin(angle) * std::cos(tilt),
              radius_km * std::sin(angle) * std::sin(tilt)},
             {-speed_km_s * std::sin(angle), speed_km_s * std::cos(angle), 0.0}});
    }
    return bodies;
}

// Arguments: body count, threads (0: the default, the cores the process may run on).
void BM_GravityCall(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<std::size_t>(state.range(1));
    vantorel::WorkerPool::set_process_threads(threads > 0 ? threads : vantorel::allowed_cores());
    vantorel::GravityEngine engine;
    vantorel::RunSettings settings;
    settings.timestep_seconds = kStepSeconds;
    settings.file_step_seconds = kStepSeconds;
    settings.max_substeps = kStepsPerCall;
    settings.softening_km = 1.0;
    engine.initialize(star_with_planets(n), settings);
    const std::size_t second_copies_before = vantorel::WorkerPool::shared()->second_copies();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.advance(kStepsPerCall * kStepSeconds));
    }
    // Chunks summed again because their thread was late (taken off its core), per call.
    state.counters["second_copies"] = benchmark::Counter(
        static_cast<double>(vantorel::WorkerPool::shared()->second_copies() - second_copies_before),
        benchmark::Counter::kAvgIterations);
    state.counters["steps"] = benchmark::Counter(static_cast<double>(engine.steps_taken()),
                                                 benchmark::Counter::kAvgIterations);
    state.counters["threads"] = static_cast<double>(vantorel::WorkerPool::process_threads());
    state.counters["s_per_pair"] = benchmark::Counter(
        kStepsPerCall * 0.5 * static_cast<double>(n) * static_cast<double>(n - 1),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void arguments(benchmark::internal::Benchmark* benchmark) {
    for (const int n : {2, 64, 256, 384, 511, 512, 768, 1000, 2000, 4000, 10000, 20000}) {
        for (const int threads : {1, 2, 4, 8, 0}) {
            benchmark->Args({n, threads});
        }
    }
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_GravityCall)->Apply(arguments);

} // namespace

BENCHMARK_MAIN();
