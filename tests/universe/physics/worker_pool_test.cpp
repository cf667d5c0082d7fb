// The pool's racing runs: a call whose thread stalls is started again by a free thread, the run
// returns without waiting for the stalled call, and the task lives until that call returns.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "universe/physics/worker_pool.hpp"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, ARacingRunDoesNotWaitForAStalledCall) {
    struct Case {
        std::size_t workers;
        std::size_t count;
    };
    for (const Case c : {Case{1, 2}, Case{1, 31}, Case{3, 8}}) {
        SCOPED_TRACE(c.workers);
        SCOPED_TRACE(c.count);
        WorkerPool pool(c.workers);
        const std::thread::id caller = std::this_thread::get_id();
        // Copy 0 of the first k a worker takes stalls until released (or 10 s: a run that waited
        // for it would then see it return, and fail instead of hanging). The caller's own calls
        // wait until that stall has begun, so that a worker surely takes one.
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        auto stalled = std::make_shared<std::atomic<std::size_t>>(c.count);
        auto stall_returned = std::make_shared<std::atomic<bool>>(false);
        auto results = std::make_shared<std::vector<std::size_t>>(2 * c.count, 0);
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> task_alive = token;
        std::vector<std::uint8_t> winners;
        pool.run_racing(
            c.count,
            [=, token = std::move(token)](std::size_t k, std::size_t copy) {
                if (copy == 0 && std::this_thread::get_id() != caller) {
                    std::size_t none = c.count;
                    if (stalled->compare_exchange_strong(none, k)) {
                        released.wait_for(10s);
                        stall_returned->store(true);
                    }
                } else if (copy == 0) {
                    for (int wait = 0; wait < 10000 && stalled->load() == c.count; ++wait) {
                        std::this_thread::sleep_for(1ms);
                    }
                }
                (*results)[2 * k + copy] = k * k + 1;
            },
            winners);
        ASSERT_LT(stalled->load(), c.count) << "no worker took a call";
        EXPECT_FALSE(stall_returned->load());
        ASSERT_EQ(winners.size(), c.count);
        EXPECT_EQ(winners[stalled->load()], 1);
        EXPECT_GE(pool.second_copies(), 1U);
        for (std::size_t k = 0; k < c.count; ++k) {
            SCOPED_TRACE(k);
            ASSERT_LE(winners[k], 1);
            EXPECT_EQ((*results)[2 * k + winners[k]], k * k + 1);
        }
        // The task is let go once the stalled call has returned.
        EXPECT_FALSE(task_alive.expired());
        release.set_value();
        for (int wait = 0; wait < 10000 && !task_alive.expired(); ++wait) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(task_alive.expired());
        EXPECT_TRUE(stall_returned->load());
    }
}

TEST(WorkerPool, RunsCallEveryKOnAnyNumberOfWorkers) {
    for (const std::size_t workers : {0, 1, 4}) {
        SCOPED_TRACE(workers);
        WorkerPool pool(workers);
        for (const std::size_t count : {0, 1, 2, 100}) {
            SCOPED_TRACE(count);
            std::vector<std::atomic<int>> calls(count);
            pool.run(count, [&](std::size_t k) { calls[k].fetch_add(1); });
            // A losing copy may return after the run: the results belong to the task.
            auto results = std::make_shared<std::vector<std::size_t>>(2 * count, 0);
            std::vector<std::uint8_t> winners;
            pool.run_racing(
                count,
                [results](std::size_t k, std::size_t copy) { (*results)[2 * k + copy] = k + 1; },
                winners);
            ASSERT_EQ(winners.size(), count);
            for (std::size_t k = 0; k < count; ++k) {
                EXPECT_EQ(calls[k].load(), 1);
                ASSERT_LE(winners[k], 1);
                EXPECT_EQ((*results)[2 * k + winners[k]], k + 1);
            }
        }
    }
}

} // namespace
} // namespace vantorel
