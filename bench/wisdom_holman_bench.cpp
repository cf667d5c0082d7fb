// Wisdom–Holman on the outer Solar System (the start state of REBOUND's comparison, kept in
// tests/data/physics): 10,000 years in 100 calls at steps of 5, 10, 20 and 50 days (and 200 days,
// the loose end), beside ias15 on the same problem; the counter worst_relative_energy_error is the
// largest |relative energy drift| of the calls' ends. Targets: an error below 1e-8 at a quarter of
// ias15's time, and 10 million years at 50-day steps within a minute with the energy error growing
// no faster than √t (growth_exponent, the slope of log error against log time from a million
// years on, at most 0.5; 1 would be a linear drift). bench/wisdom_holman_vs_rebound.py holds the
// same runs against REBOUND's WHFast.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/integrator.hpp"
#include "universe/physics/wisdom_holman/jacobi_frame.hpp"
#include "universe/physics/wisdom_holman/kepler_drift.hpp"

namespace {

using vantorel::Integrator;

constexpr double kYear = 365.25 * 86400.0; // s

vantorel::SystemModel outer_solar_system(double step_seconds) {
    vantorel::SystemModel system =
        vantorel::SystemModel::load(std::filesystem::path(VANTOREL_SOURCE_ROOT) / "tests" / "data" /
                                    "physics" / "outer_solar_system.json");
    system.physics["gravity"]["time_step_seconds"] = step_seconds;
    system.physics["gravity"]["max_substeps_per_tick"] = 1e9;
    return system;
}

// The largest |drift| at the ends of `calls` equal calls over `years`, and the drift's running
// largest value at each end.
double run(vantorel::GravityEngine& engine, double years, int calls, std::vector<double>* largest) {
    double worst = 0.0;
    for (int call = 0; call < calls; ++call) {
        const double drift = engine.advance(years * kYear / calls).relative_energy_drift;
        worst = std::max(worst, std::abs(drift));
        if (largest != nullptr) {
            largest->push_back(worst);
        }
    }
    return worst;
}

void BM_OuterSolarSystemTenThousandYears(benchmark::State& state) {
    const auto integrator = static_cast<Integrator>(state.range(0));
    const vantorel::SystemModel system =
        outer_solar_system(static_cast<double>(state.range(1)) * vantorel::SECONDS_PER_DAY);
    double worst = 0.0;
    for (auto _ : state) {
        vantorel::GravityEngine engine;
        engine.initialize(system, integrator);
        worst = run(engine, 10'000.0, 100, nullptr);
    }
    state.SetLabel(std::string(vantorel::integrator_title(integrator)));
    state.counters["worst_relative_energy_error"] = worst;
}

BENCHMARK(BM_OuterSolarSystemTenThousandYears)
    ->ArgsProduct({{static_cast<int>(Integrator::wisdom_holman)}, {5, 10, 20, 50, 200}})
    ->Args({static_cast<int>(Integrator::ias15), 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_OuterSolarSystemTenMillionYears(benchmark::State& state) {
    const vantorel::SystemModel system = outer_solar_system(50.0 * vantorel::SECONDS_PER_DAY);
    constexpr int kCalls = 1000;
    std::vector<double> largest;
    for (auto _ : state) {
        largest.clear();
        vantorel::GravityEngine engine;
        engine.initialize(system, Integrator::wisdom_holman);
        run(engine, 1e7, kCalls, &largest);
    }
    // Least squares of log(largest) against log(t), from the hundredth call (a million years).
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    int n = 0;
    for (int call = kCalls / 10; call < kCalls; ++call) {
        const double x = std::log(call + 1.0);
        const double y = std::log(largest[static_cast<std::size_t>(call)]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++n;
    }
    state.counters["worst_relative_energy_error"] = largest.back();
    state.counters["growth_exponent"] = (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

BENCHMARK(BM_OuterSolarSystemTenMillionYears)->Iterations(1)->Unit(benchmark::kSecond);

// The Kepler drifts of one step, the integrator's main cost: the outer planets' Jacobi rows
// drifted together by the step (days), the state moved on each time so that every drift starts
// from a new place on the orbit. The time is that of the step's four drifts; the items are drifts.
void BM_KeplerDriftsOfTheOuterPlanets(benchmark::State& state) {
    const vantorel::SystemModel system = outer_solar_system(86400.0);
    vantorel::GravityEngine engine;
    engine.initialize(system, Integrator::velocity_verlet);
    const vantorel::wisdom_holman::JacobiFrame frame(engine.masses());
    vantorel::Vec3Array x, v, dx, dv;
    frame.to_jacobi(engine.positions(), x);
    frame.to_jacobi(engine.velocities(), v);
    const double dt = static_cast<double>(state.range(0)) * vantorel::SECONDS_PER_DAY;
    for (auto _ : state) {
        vantorel::wisdom_holman::kepler_drifts(frame.kepler_mus(), x, v, dt, 1, dx, dv);
        for (std::size_t i = 1; i < x.size(); ++i) {
            x.set_row(i, vantorel::plus(x.row(i), dx.row(i)));
            v.set_row(i, vantorel::plus(v.row(i), dv.row(i)));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size() - 1));
}

BENCHMARK(BM_KeplerDriftsOfTheOuterPlanets)->Arg(5)->Arg(50)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
