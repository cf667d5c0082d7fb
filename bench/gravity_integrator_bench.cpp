// The start-up Solar System over 100 simulated years, velocity Verlet against Yoshida's fourth
// order at equal work: Verlet takes a third of Yoshida's step, as Yoshida evaluates the forces three
// times a step. The counter worst_relative_energy_error is the largest |relative energy drift| seen
// at the end of each simulated day. Target: Yoshida's at least ten times smaller.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/integrator.hpp"

namespace {

using vantorel::Integrator;

constexpr double kYears = 100.0;
constexpr double kYoshidaStepSeconds = 1800.0;

void BM_SolarSystemCentury(benchmark::State& state) {
    const auto integrator = static_cast<Integrator>(state.range(0));
    vantorel::SystemModel system = vantorel::SystemModel::load(
        std::filesystem::path(VANTOREL_SOURCE_ROOT) / "systems" / "solar_system.json");
    const double step =
        integrator == Integrator::yoshida4 ? kYoshidaStepSeconds : kYoshidaStepSeconds / 3.0;
    system.physics["gravity"]["time_step_seconds"] = step;
    system.physics["gravity"]["max_substeps_per_tick"] = 1e6;
    double worst = 0.0;
    for (auto _ : state) {
        vantorel::GravityEngine engine;
        engine.initialize(system, integrator);
        for (double day = 0; day < kYears * 365.25; ++day) {
            const double drift = engine.advance(vantorel::SECONDS_PER_DAY).relative_energy_drift;
            worst = std::max(worst, std::abs(drift));
        }
    }
    state.SetLabel(std::string(vantorel::integrator_title(integrator)));
    state.counters["worst_relative_energy_error"] = worst;
}

BENCHMARK(BM_SolarSystemCentury)
    ->Arg(static_cast<int>(Integrator::velocity_verlet))
    ->Arg(static_cast<int>(Integrator::yoshida4))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
