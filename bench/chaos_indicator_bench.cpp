// What MEGNO costs: the outer Solar System (Sun to Neptune) over 1,000 years with ias15 and
// wisdom_holman (1-day steps) and over 100 years with yoshida4, each with and without the chaos
// indicator. Target: with it at most 2.2 times the time without (REBOUND's IAS15 pays about 2 to
// 2.7 times).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"

namespace {

using vantorel::Integrator;

constexpr double kSecondsPerYear = 365.25 * 86400.0;

vantorel::SystemModel outer_solar_system() {
    vantorel::SystemModel system = vantorel::SystemModel::load(
        std::filesystem::path(VANTOREL_SOURCE_ROOT) / "systems" / "solar_system.json");
    vantorel::SystemModel outer = system;
    outer.objects.clear();
    for (const vantorel::CelestialObject& object : system.objects) {
        if (object.id == "sun" || object.id == "jupiter" || object.id == "saturn" ||
            object.id == "uranus" || object.id == "neptune") {
            outer.objects.push_back(object);
        }
    }
    outer.physics["gravity"]["time_step_seconds"] = 86400.0;
    outer.physics["gravity"]["max_substeps_per_tick"] = 2147483647;
    outer.physics["gravity"]["softening_km"] = 0.0;
    return outer;
}

void BM_OuterSolarSystem(benchmark::State& state) {
    const auto integrator = static_cast<Integrator>(state.range(0));
    const bool megno = state.range(1) != 0;
    const vantorel::SystemModel system = outer_solar_system();
    const double years = integrator == Integrator::yoshida4 ? 100.0 : 1000.0;
    double last = 0.0;
    for (auto _ : state) {
        vantorel::GravityEngine engine;
        engine.initialize(system, integrator);
        engine.set_chaos_indicator(megno);
        last = engine.advance(years * kSecondsPerYear).megno.value_or(0.0);
    }
    state.SetLabel(std::string(vantorel::integrator_key(integrator)) +
                   (megno ? " with MEGNO" : " without"));
    state.counters["megno"] = last;
}

BENCHMARK(BM_OuterSolarSystem)
    ->Args({static_cast<int>(Integrator::ias15), 0})
    ->Args({static_cast<int>(Integrator::ias15), 1})
    ->Args({static_cast<int>(Integrator::yoshida4), 0})
    ->Args({static_cast<int>(Integrator::yoshida4), 1})
    ->Args({static_cast<int>(Integrator::wisdom_holman), 0})
    ->Args({static_cast<int>(Integrator::wisdom_holman), 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
