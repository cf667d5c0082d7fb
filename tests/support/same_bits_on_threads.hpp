#pragma once
// Holds a run to the same bits on any number of threads: `run` starts the engine it is given and
// returns the records of its calls; under each thread count the bodies and every record must
// equal those of the first count's run.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "universe/physics/gravity.hpp"
#include "universe/physics/worker_pool.hpp"

namespace vantorel::test {

template <typename Run>
void expect_same_bits_on_threads(std::initializer_list<std::size_t> thread_counts, Run run) {
    std::optional<GravityEngine> reference;
    std::vector<GravityDiagnostics> reference_records;
    for (const std::size_t threads : thread_counts) {
        SCOPED_TRACE(threads);
        const WorkerPool::ThreadShare share(threads);
        GravityEngine engine;
        const std::vector<GravityDiagnostics> records = run(engine);
        if (!reference) {
            reference.emplace(engine);
            reference_records = records;
            continue;
        }
        EXPECT_EQ(engine.positions(), reference->positions());
        EXPECT_EQ(engine.velocities(), reference->velocities());
        ASSERT_EQ(records.size(), reference_records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            const GravityDiagnostics& got = records[k];
            const GravityDiagnostics& want = reference_records[k];
            EXPECT_EQ(got.total_energy_j, want.total_energy_j) << k;
            EXPECT_EQ(got.relative_energy_drift, want.relative_energy_drift) << k;
            EXPECT_EQ(got.relative_angular_momentum_drift, want.relative_angular_momentum_drift)
                << k;
            EXPECT_EQ(got.min_separation_km, want.min_separation_km) << k;
            EXPECT_EQ(got.min_pair, want.min_pair) << k;
            EXPECT_EQ(got.last_event, want.last_event) << k;
        }
    }
}

} // namespace vantorel::test
