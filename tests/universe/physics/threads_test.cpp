// The threads of the laboratory: the cores the process may run on (its affinity mask and its
// cgroup's CPU quota), and results that are the same bits on any number of threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "affinity.hpp"
#include "same_bits_on_threads.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/threads/allowed_cores.hpp"
#include "universe/physics/threads/pair_chunks.hpp"
#include "universe/physics/threads/pair_scan.hpp"
#include "universe/physics/worker_pool.hpp"

namespace vantorel {
namespace {

using test::with_affinity_of;

TEST(AllowedCores, FollowTheAffinityMaskOfTheThreadThatAsks) {
    const std::size_t available = affinity_cores().value_or(1);
    for (const std::size_t cores : {std::size_t{1}, std::size_t{2}, available}) {
        if (cores > available) {
            continue;
        }
        SCOPED_TRACE(cores);
        with_affinity_of(cores, [cores] {
            EXPECT_EQ(affinity_cores(), cores);
            // The cgroup's quota may cut it further, never below one core.
            EXPECT_GE(allowed_cores(), 1U);
            EXPECT_LE(allowed_cores(), cores);
            // A pool made under the mask takes a worker per allowed core beyond the caller's.
            WorkerPool::set_process_threads(allowed_cores());
            EXPECT_EQ(WorkerPool::shared()->threads(), allowed_cores());
        });
    }
    WorkerPool::set_process_threads(allowed_cores());
}

TEST(AllowedCores, QuotasOfCgroupsAreWholeCoresRoundedUp) {
    struct Case {
        const char* cpu_max;
        std::optional<std::size_t> cores;
    };
    const Case v2[] = {
        {"max 100000\n", std::nullopt},
        {"200000 100000\n", 2},
        {"150000 100000", 2},
        {"50000 100000", 1},
        {"1 100000", 1},
        {"100000 100000", 1},
        {"0 100000", std::nullopt},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"-5 100000", std::nullopt},
        {"100000 0", std::nullopt},
    };
    for (const Case& c : v2) {
        SCOPED_TRACE(c.cpu_max);
        EXPECT_EQ(cores_of_cpu_max(c.cpu_max), c.cores);
    }
    struct CfsCase {
        const char* quota_us;
        const char* period_us;
        std::optional<std::size_t> cores;
    };
    const CfsCase v1[] = {
        {"-1\n", "100000\n", std::nullopt}, {"400000\n", "100000\n", 4},  {"250000", "100000", 3},
        {"x", "100000", std::nullopt},      {"100000", "", std::nullopt},
    };
    for (const CfsCase& c : v1) {
        SCOPED_TRACE(c.quota_us);
        EXPECT_EQ(cores_of_cfs_quota(c.quota_us, c.period_us), c.cores);
    }
}

TEST(PairChunks, DependOnTheBodyCountAloneAndCoverEveryRowOnce) {
    for (const std::size_t n : {0, 1, 2, 511, 512, 513, 1000, 2048, 20000}) {
        SCOPED_TRACE(n);
        const std::size_t chunks = pair_chunk_count(n);
        EXPECT_EQ(chunks == 1, n < kChunkedFromBodies);
        EXPECT_LE(chunks, 64U);
        const std::vector<std::size_t> bounds = equal_pair_bounds(n, chunks);
        ASSERT_EQ(bounds.size(), chunks + 1);
        EXPECT_EQ(bounds.front(), 0U);
        EXPECT_EQ(bounds.back(), n);
        // Rising, and no chunk holds more than twice its share of the pairs plus one row's.
        const double share = 0.5 * static_cast<double>(n) * (static_cast<double>(n) - 1.0) /
                             static_cast<double>(chunks);
        for (std::size_t k = 0; k < chunks; ++k) {
            ASSERT_LE(bounds[k], bounds[k + 1]);
            double pairs = 0.0;
            for (std::size_t i = bounds[k]; i < bounds[k + 1]; ++i) {
                pairs += static_cast<double>(n - 1 - i);
            }
            EXPECT_LE(pairs, 2.0 * share + static_cast<double>(n));
        }
    }
}

// A cluster of bodies, some pairs touching and some at equal distances (a lattice), so the
// closest pair has ties and there is a first touching pair to find.
std::vector<BodyStart> lattice_cluster(std::size_t n) {
    std::mt19937_64 random(n);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<BodyStart> bodies;
    for (std::size_t i = 0; i < n; ++i) {
        const double side = std::ceil(std::cbrt(static_cast<double>(n)));
        const auto s = static_cast<std::size_t>(side);
        const Vec3 cell{static_cast<double>(i % s), static_cast<double>(i / s % s),
                        static_cast<double>(i / (s * s))};
        const std::string id = "b" + std::to_string(i);
        bodies.push_back({id,
                          id,
                          1e24 * (1.5 + unit(random)),
                          i % 5 == 0 ? 800.0 : 300.0,
                          {1e3 * cell[0], 1e3 * cell[1], 1e3 * cell[2]},
                          {0.01 * unit(random), 0.01 * unit(random), 0.01 * unit(random)}});
    }
    return bodies;
}

// The lattice's bodies as the pair loops take them.
struct LatticeArrays {
    Vec3Array positions;
    std::vector<double> masses;
    std::vector<double> radii;
};

LatticeArrays lattice_arrays(std::size_t n) {
    const std::vector<BodyStart> bodies = lattice_cluster(n);
    LatticeArrays arrays;
    arrays.positions.assign_zeros(n);
    for (std::size_t i = 0; i < n; ++i) {
        arrays.positions.set_row(i, bodies[i].position_km);
        arrays.masses.push_back(bodies[i].mass_kg);
        arrays.radii.push_back(bodies[i].radius_km);
    }
    return arrays;
}

TEST(GravityThreads, AnEngineGivesTheSameBitsOnAnyNumberOfThreads) {
    for (const std::size_t n : {std::size_t{300}, std::size_t{700}, std::size_t{1500}}) {
        SCOPED_TRACE(n);
        test::expect_same_bits_on_threads({1, 2, 3, 8}, [n](GravityEngine& engine) {
            RunSettings settings;
            settings.timestep_seconds = 60.0;
            settings.file_step_seconds = 60.0;
            std::vector<GravityDiagnostics> records{
                engine.initialize(lattice_cluster(n), settings)};
            records.push_back(engine.advance(600.0));
            return records;
        });
    }
}

TEST(GravityThreads, ChunkedPairScansFindWhatOneScanInPairOrderFinds) {
    for (const std::size_t n : {std::size_t{40}, std::size_t{600}, std::size_t{2000}}) {
        SCOPED_TRACE(n);
        const auto [positions, masses, radii] = lattice_arrays(n);
        PairScan plain;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                plain.visit(i, j, distance_km(positions, i, j), radii[i] + radii[j]);
            }
        }
        ASSERT_TRUE(plain.first_contact.has_value());
        WorkerPool pool(5);
        PairScan chunked;
        const double potential = pair_potential(positions, masses, radii, 1.0, pool, &chunked);
        EXPECT_LT(potential, 0.0);
        EXPECT_EQ(chunked.min_separation_km, plain.min_separation_km);
        EXPECT_EQ(chunked.closest, plain.closest);
        EXPECT_EQ(chunked.first_contact, plain.first_contact);
    }
}

// The ids of the process's threads.
std::set<long> thread_ids() {
    std::set<long> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(std::stol(entry.path().filename().string()));
    }
    return ids;
}

TEST(GravityThreads, PairLoopsKeepTheirBitsWhileAWorkerStalls) {
    // One worker taken off its core for milliseconds at random moments, as on a busy machine (a
    // signal whose handler sleeps): the others sum again the chunk it holds, and the forces, the
    // energy's pair sum and the pair scan are the same bits as one thread's.
    const std::size_t n = 1300;
    const auto [positions, masses, radii] = lattice_arrays(n);
    const PairKernel kernel = supported_pair_kernels().back();
    Vec3Array alone;
    SoftenedForces(kernel, std::make_shared<WorkerPool>(0))
        .compute(positions, masses, G_KM, 1.0, alone);
    WorkerPool single(0);
    PairScan alone_scan;
    const double alone_potential =
        pair_potential(positions, masses, radii, G_KM, single, &alone_scan);

    const std::set<long> before = thread_ids();
    auto pool = std::make_shared<WorkerPool>(2);
    std::vector<long> workers;
    for (const long id : thread_ids()) {
        if (!before.contains(id)) {
            workers.push_back(id);
        }
    }
    ASSERT_EQ(workers.size(), 2U);
    struct sigaction stall {};
    struct sigaction previous {};
    stall.sa_handler = [](int) {
        const timespec away{0, 3'000'000};
        nanosleep(&away, nullptr);
    };
    stall.sa_flags = SA_RESTART;
    ASSERT_EQ(sigaction(SIGUSR1, &stall, &previous), 0);
    std::atomic<bool> stop{false};
    std::thread pester([&] {
        while (!stop.load()) {
            syscall(SYS_tgkill, getpid(), workers[0], SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    {
        SoftenedForces forces(kernel, pool);
        for (int repeat = 0; repeat < 3000 && (repeat < 100 || pool->second_copies() == 0);
             ++repeat) {
            Vec3Array shared;
            forces.compute(positions, masses, G_KM, 1.0, shared);
            PairScan scan;
            const double potential = pair_potential(positions, masses, radii, G_KM, *pool, &scan);
            if (!(shared == alone) || potential != alone_potential ||
                scan.closest != alone_scan.closest ||
                scan.first_contact != alone_scan.first_contact) {
                ADD_FAILURE() << "other bits at repeat " << repeat;
                break;
            }
        }
    }
    stop.store(true);
    pester.join();
    EXPECT_GT(pool->second_copies(), 0U);
    pool.reset(); // its threads end before the handler goes
    sigaction(SIGUSR1, &previous, nullptr);
}

} // namespace
} // namespace vantorel
