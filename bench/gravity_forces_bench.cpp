// One evaluation of the pair accelerations, the work of a step: the engine's vector kernels on one
// thread and on every core, against the plain symmetric pair loop of the reference (built like the
// engine, and built with -O3 -march=native). The counter s_per_pair is the time per unordered pair.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "native_pair_loop.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/gravity_forces.hpp"

namespace {

using vantorel::Vec3Array;

struct Bodies {
    Vec3Array positions; // km
    std::vector<double> masses;
};

// n bodies spread over a disc of 40 AU, planet-like masses.
Bodies disc(std::size_t n) {
    std::mt19937_64 random(n);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Bodies bodies;
    bodies.positions.assign_zeros(n);
    bodies.masses.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double radius = 6e9 * std::sqrt(unit(random));
        const double angle = 6.283185307179586 * unit(random);
        bodies.positions.set_row(
            i, {radius * std::cos(angle), 1e7 * (unit(random) - 0.5), radius * std::sin(angle)});
        bodies.masses[i] = 1e22 + 1e26 * unit(random);
    }
    return bodies;
}

void set_pair_counter(benchmark::State& state, std::size_t n) {
    state.counters["s_per_pair"] = benchmark::Counter(
        0.5 * static_cast<double>(n) * static_cast<double>(n - 1),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: body count, threads (1: the caller alone).
void BM_EngineForces(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<std::size_t>(state.range(1));
    const Bodies bodies = disc(n);
    vantorel::SoftenedForces forces(vantorel::supported_pair_kernels().back(),
                                    std::make_shared<vantorel::WorkerPool>(threads - 1));
    Vec3Array accelerations;
    for (auto _ : state) {
        forces.compute(bodies.positions, bodies.masses, vantorel::G_KM, 1.0, accelerations);
        benchmark::DoNotOptimize(accelerations.x.data());
    }
    set_pair_counter(state, n);
}

template <void (*Accelerations)(const Vec3Array&, std::span<const double>, double, double,
                                Vec3Array&)>
void BM_SymmetricLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Bodies bodies = disc(n);
    Vec3Array accelerations;
    for (auto _ : state) {
        Accelerations(bodies.positions, bodies.masses, vantorel::G_KM, 1.0, accelerations);
        benchmark::DoNotOptimize(accelerations.x.data());
    }
    set_pair_counter(state, n);
}

void engine_arguments(benchmark::internal::Benchmark* benchmark) {
    // Around the size from which the engine splits the rows, and the 3,000 of the target.
    for (const int n : {128, 256, 512, 1024, 3000}) {
        benchmark->Args({n, 1});
        benchmark->Args({n, 2});
    }
    benchmark->Unit(benchmark::kMicrosecond);
}

void loop_arguments(benchmark::internal::Benchmark* benchmark) {
    for (const int n : {128, 256, 512, 1024, 3000}) {
        benchmark->Arg(n);
    }
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_EngineForces)->Apply(engine_arguments);
BENCHMARK(BM_SymmetricLoop<vantorel::reference_accelerations>)->Apply(loop_arguments);
BENCHMARK(BM_SymmetricLoop<native_reference_accelerations>)->Apply(loop_arguments);

} // namespace

BENCHMARK_MAIN();
