// One capped advance of the gravity engine (256 Verlet steps and its diagnostics) against a plain
// reference loop: an array of body structs, every ordered pair, a square root and a divide per
// pair. The counter s_per_pair is the time per unordered pair interaction of one step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "universe/json/json.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"

namespace {

using vantorel::Json;

// Both benchmarks and the pair counter share this count. The engine is asked for this many steps'
// worth of time while the plain loop runs them itself, so s_per_pair is comparable only while one
// iteration really is this many steps on both sides.
constexpr int kSteps = 256;

// A star with n − 1 planets on orbits spread from 0.3 to 40 AU, tilted and turned at random.
vantorel::SystemModel star_with_planets(int n) {
    // Seeding with n gives both benchmarks the same bodies for the same n, and the same ones on a
    // repeated run with the same standard library.
    std::mt19937_64 random(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    vantorel::SystemModel system;
    vantorel::CelestialObject star;
    star.id = "star";
    star.name = "Star";
    star.type = "star";
    star.physical = Json{{"mass_kg", 1.98847e30}, {"radius_km", 696000.0}};
    system.objects.push_back(star);
    for (int i = 1; i < n; ++i) {
        vantorel::CelestialObject planet;
        planet.id = "p" + std::to_string(i);
        planet.name = planet.id;
        planet.type = "planet";
        planet.parent = "star";
        planet.physical = Json{{"mass_kg", 1e22 + 1e26 * unit(random)}, {"radius_km", 3000.0}};
        // The exponent is uniform, so the axes spread evenly in logarithm: a draw of 0 gives 4.5e7
        // km, 0.5 about 5.2e8 km, and a draw near 1 about 6e9 km. Braced lists evaluate left to
        // right, so reordering these entries would change which draw each element receives.
        planet.orbit = Json{{"semi_major_axis_km", 4.5e7 * std::pow(133.0, unit(random))},
                            {"eccentricity", 0.2 * unit(random)},
                            {"inclination_deg", 10.0 * unit(random)},
                            {"longitude_ascending_node_deg", 360.0 * unit(random)},
                            {"argument_periapsis_deg", 360.0 * unit(random)},
                            {"true_anomaly_deg", 360.0 * unit(random)}};
        system.objects.push_back(planet);
    }
    return system;
}

void set_pair_counter(benchmark::State& state, int n) {
    // For n = 10 this is 256 × 45 = 11,520 pair interactions. Starting from 0.5 makes the whole
    // product a double.
    const double pairs_per_iteration = kSteps * 0.5 * n * (n - 1);
    // The rate flag multiplies by the iterations and divides by the elapsed time, and the invert
    // flag turns pairs per second into seconds per pair. With n = 10, an iteration of 11.52 µs
    // reads as 1 ns.
    state.counters["s_per_pair"] =
        benchmark::Counter(pairs_per_iteration, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_EngineAdvance(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    vantorel::GravityEngine engine;
    engine.initialize(star_with_planets(n));
    // The step length is read after initialize, once the engine has its system. The engine is not
    // reset between iterations, so each advance continues from where the last one ended.
    const double request = engine.timestep_seconds() * kSteps;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.advance(request));
    }
    set_pair_counter(state, n);
}

// Lengths are in km, velocities in km/s and masses in kg. The integrator relies on a belonging to
// the current r whenever a step begins.
struct PlainBody {
    double r[3];
    double v[3];
    double a[3];
    double m;
};

// Only a is written and only r and m are read, so bodies can be updated in place. Each pair is
// worked out twice, once from either side, yet the counter counts it once.
void plain_accelerations(std::vector<PlainBody>& bodies, double softening2) {
    for (PlainBody& body : bodies) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (const PlainBody& other : bodies) {
            // With zero softening, a body paired with itself would give 0 / 0 and turn its whole
            // sum into NaN.
            if (&other == &body) {
                continue;
            }
            const double d[3] = {other.r[0] - body.r[0], other.r[1] - body.r[1],
                                 other.r[2] - body.r[2]};
            const double s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + softening2;
            // s is already a squared length, so s · √s is the cubed softened distance. A
            // separation of 3 and a softening of 4 give s = 25 and a divisor of 125.
            const double w = other.m / (s * std::sqrt(s));
            for (int axis = 0; axis < 3; ++axis) {
                sum[axis] += w * d[axis];
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            body.a[axis] = vantorel::G_KM * sum[axis];
        }
    }
}

double plain_energy(const std::vector<PlainBody>& bodies) {
    double energy = 0.0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const PlainBody& b = bodies[i];
        energy += 0.5 * b.m * (b.v[0] * b.v[0] + b.v[1] * b.v[1] + b.v[2] * b.v[2]);
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            const PlainBody& o = bodies[j];
            const double d[3] = {o.r[0] - b.r[0], o.r[1] - b.r[1], o.r[2] - b.r[2]};
            const double separation = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            energy -= vantorel::G_KM * b.m * o.m / separation;
        }
    }
    // Speeds are in km/s, so the factor turns kg·km²/s² into joules.
    return energy * 1e6;
}

void BM_PlainReferenceAdvance(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    vantorel::GravityEngine engine;
    engine.initialize(star_with_planets(n));
    std::vector<PlainBody> bodies(n);
    for (int i = 0; i < n; ++i) {
        const vantorel::Vec3 r = engine.positions().row(i);
        const vantorel::Vec3 v = engine.velocities().row(i);
        bodies[i] = {{r[0], r[1], r[2]}, {v[0], v[1], v[2]}, {0.0, 0.0, 0.0}, engine.masses()[i]};
    }
    const double softening2 = engine.softening_km() * engine.softening_km();
    const double dt = engine.timestep_seconds();
    // The first step reads a before any step has computed it, so it has to be filled here.
    plain_accelerations(bodies, softening2);
    for (auto _ : state) {
        for (int step = 0; step < kSteps; ++step) {
            for (PlainBody& b : bodies) {
                for (int axis = 0; axis < 3; ++axis) {
                    // The position must move before the velocity changes. After the half kick, v ·
                    // dt would already hold half of a · dt², and the position would count that
                    // term twice.
                    b.r[axis] += b.v[axis] * dt + 0.5 * b.a[axis] * dt * dt;
                    b.v[axis] += 0.5 * b.a[axis] * dt;
                }
            }
            // Every body must have moved before this call, and the second half kick needs the
            // accelerations at the new positions.
            plain_accelerations(bodies, softening2);
            for (PlainBody& b : bodies) {
                for (int axis = 0; axis < 3; ++axis) {
                    b.v[axis] += 0.5 * b.a[axis] * dt;
                }
            }
        }
        benchmark::DoNotOptimize(plain_energy(bodies));
    }
    set_pair_counter(state, n);
}

void body_counts(benchmark::internal::Benchmark* benchmark) {
    // Each count is about √10 times the one before, so the pairs grow roughly tenfold per entry:
    // 45, 496, 4,950 and so on.
    for (const int n : {10, 32, 100, 316, 1000, 3162}) {
        benchmark->Arg(n);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_EngineAdvance)->Apply(body_counts);
BENCHMARK(BM_PlainReferenceAdvance)->Apply(body_counts);

} // namespace

BENCHMARK_MAIN();
