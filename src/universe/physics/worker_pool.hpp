#pragma once
// A small set of threads created once and reused for every parallel loop, so that splitting the
// force evaluation of each step costs no thread start.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantorel {

class WorkerPool {
public:
    // `workers` threads besides the caller of run; 0 runs everything on the caller.
    explicit WorkerPool(std::size_t workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::size_t workers() const { return threads_.size(); }
    // The threads a run uses: the workers and the caller.
    std::size_t threads() const { return threads_.size() + 1; }

    // Calls task(k) once for every k in [0, count), on the workers and the calling thread, and
    // returns when all calls are done. Which thread runs which k is not fixed, so a task's result
    // must not depend on it. task must not throw. One run at a time: a caller that finds
    // the pool busy runs all of its calls itself.
    void run(std::size_t count, const std::function<void(std::size_t)>& task);

    // A task of run_racing: called as (k, copy), copy 0 first; copy 1 only by a thread with
    // nothing left to do while copy 0 of k keeps the others waiting. The two copies of k must
    // compute the same result into places of their own.
    using RacingTask = std::function<void(std::size_t k, std::size_t copy)>;
    // Like run, except that a thread that stalls (taken off its core by the system) no longer
    // holds up the rest: once the other threads have nothing left, one of them calls copy 1 of a
    // k that takes far longer than the others, and the copy that returns first wins. Returns with
    // winners[k] the winning copy of every k, possibly while a losing copy still runs: the pool
    // keeps the task until its last call returns, so the task must own or share whatever it
    // touches, and nothing may reuse a loser's places before the task is destroyed.
    void run_racing(std::size_t count, RacingTask task, std::vector<std::uint8_t>& winners);
    // The calls of racing runs that a free thread started again as copy 1, since the pool began.
    std::size_t second_copies() const { return second_copies_.load(); }

    // Processor seconds the workers have used since they started (not the callers' share).
    double worker_cpu_seconds();

    // The pool engines made on this thread use: the one a ThreadShare of this thread holds, else
    // the pool of the process, made on first use with process_threads() − 1 workers.
    static std::shared_ptr<WorkerPool> shared();
    // The threads of the process's pool: those set, else the cores the process may run on.
    static std::size_t process_threads();
    // Replaces the process's pool by one of `threads` threads (at least 1). Engines made before
    // keep the pool they have.
    static void set_process_threads(std::size_t threads);

    // While it lives, shared() on the thread that made it returns its own pool of `threads`
    // threads: a variant of a sweep runs on its share of the cores, whatever runs beside it.
    class ThreadShare {
    public:
        explicit ThreadShare(std::size_t threads);
        ~ThreadShare();
        ThreadShare(const ThreadShare&) = delete;
        ThreadShare& operator=(const ThreadShare&) = delete;

    private:
        std::shared_ptr<WorkerPool> previous_;
    };

private:
    struct Run;

    void work();
    // Publishes a run to the workers, works on it too, and waits until it is done.
    void run_shared(const std::shared_ptr<Run>& run);
    // Claims and calls the run's k until none is left; in a racing run, then calls copy 1 of a
    // straggling k where there is one.
    void work_on(Run& run);
    void redo_stragglers(Run& run);
    // Counts the call of k by `copy` that returned.
    void settle(Run& run, std::size_t k, std::size_t copy);

    std::mutex run_mutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // The current run (guarded by mutex_). Each run lives as long as a thread works on it, so a
    // worker that wakes late finds nothing left of a past run, and one still in a past run's
    // call holds up no later run.
    std::shared_ptr<Run> current_;
    std::atomic<std::uint64_t> generation_{0}; // counts the runs published
    std::atomic<std::size_t> sleeping_{0};     // workers waiting on wake_
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> second_copies_{0};
    std::vector<std::thread> threads_;
};

} // namespace vantorel
