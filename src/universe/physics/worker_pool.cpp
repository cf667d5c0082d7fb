#include "universe/physics/worker_pool.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include <pthread.h>
#include <time.h>

#include "universe/physics/threads/allowed_cores.hpp"

namespace vantorel {

namespace {

// How long a thread polls before it sleeps: longer than the serial work between two force
// evaluations of a step, so that a step wakes nobody from the kernel, and short enough that an
// idle pool costs nothing worth measuring. Polls only pause, never yield: on a core shared with
// other work, a yield hands the core over for the rest of a time slice (milliseconds), while
// sleeping until woken lets the system give the core back as soon as there is work.
constexpr auto kSpin = std::chrono::microseconds(100);
constexpr int kPausedPolls = 64; // between two looks at the clock
// The least time a racing run's idle thread waits for a call before it starts the call's copy.
constexpr auto kPatience = std::chrono::microseconds(20);

// Polls `done` for about `spin`; true when it became true.
template <class Done>
bool poll_until(const Done& done, std::chrono::steady_clock::duration spin) {
    const auto until = std::chrono::steady_clock::now() + spin;
    do {
        for (int polls = 0; polls < kPausedPolls; ++polls) {
            if (done()) {
                return true;
            }
            __builtin_ia32_pause();
        }
    } while (std::chrono::steady_clock::now() < until);
    return done();
}

template <class Done>
bool spin_until(const Done& done) {
    return poll_until(done, kSpin);
}

std::mutex process_pool_mutex;
std::shared_ptr<WorkerPool> process_pool;             // guarded by process_pool_mutex
std::size_t process_pool_threads = 0;                 // 0: the allowed cores
thread_local std::shared_ptr<WorkerPool> thread_pool; // a ThreadShare's

} // namespace

WorkerPool::WorkerPool(std::size_t workers) {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

std::shared_ptr<WorkerPool> WorkerPool::shared() {
    if (thread_pool) {
        return thread_pool;
    }
    const std::lock_guard lock(process_pool_mutex);
    if (!process_pool) {
        const std::size_t threads =
            process_pool_threads > 0 ? process_pool_threads : allowed_cores();
        process_pool = std::make_shared<WorkerPool>(threads - 1);
    }
    return process_pool;
}

std::size_t WorkerPool::process_threads() {
    const std::lock_guard lock(process_pool_mutex);
    return process_pool ? process_pool->threads()
                        : (process_pool_threads > 0 ? process_pool_threads : allowed_cores());
}

void WorkerPool::set_process_threads(std::size_t threads) {
    const std::lock_guard lock(process_pool_mutex);
    process_pool_threads = std::max<std::size_t>(threads, 1);
    if (process_pool && process_pool->threads() != process_pool_threads) {
        process_pool.reset();
    }
}

WorkerPool::ThreadShare::ThreadShare(std::size_t threads)
    : previous_(std::exchange(
          thread_pool, std::make_shared<WorkerPool>(std::max<std::size_t>(threads, 1) - 1))) {}

WorkerPool::ThreadShare::~ThreadShare() {
    thread_pool = std::move(previous_);
}

double WorkerPool::worker_cpu_seconds() {
    double seconds = 0.0;
    for (std::thread& thread : threads_) {
        clockid_t clock{};
        timespec used{};
        if (pthread_getcpuclockid(thread.native_handle(), &clock) == 0 &&
            clock_gettime(clock, &used) == 0) {
            seconds += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
        }
    }
    return seconds;
}

// One run's calls and their progress, shared by the threads that work on it.
struct WorkerPool::Run {
    Run(std::size_t calls, const std::function<void(std::size_t)>* plain_task,
        RacingTask racing_task)
        : count(calls), plain(plain_task), racing(std::move(racing_task)),
          started(std::chrono::steady_clock::now()) {
        if (racing) {
            winner = std::make_unique<std::atomic<std::uint8_t>[]>(count);
            spare_taken = std::make_unique<std::atomic<bool>[]>(count);
        }
    }

    void call(std::size_t k, std::size_t copy) const {
        if (plain != nullptr) {
            (*plain)(k);
        } else {
            racing(k, copy);
        }
    }

    const std::size_t count;
    // A run's task, which outlives the run since the run waits for every call; or a racing run's
    // own, which may outlive the wait.
    const std::function<void(std::size_t)>* const plain;
    const RacingTask racing;
    const std::chrono::steady_clock::time_point started;
    std::atomic<std::size_t> next{0}; // the next k to claim
    std::atomic<std::size_t> done{0}; // calls returned; in a racing run, the k that have a winner
    std::unique_ptr<std::atomic<std::uint8_t>[]> winner; // 0 while none, else the copy + 1
    std::unique_ptr<std::atomic<bool>[]> spare_taken;    // copy 1 of k has been started
};

void WorkerPool::settle(Run& run, std::size_t k, std::size_t copy) {
    if (run.racing) {
        std::uint8_t none = 0;
        if (!run.winner[k].compare_exchange_strong(none, static_cast<std::uint8_t>(copy + 1))) {
            return; // the other copy won
        }
    }
    if (run.done.fetch_add(1) + 1 == run.count) {
        const std::lock_guard lock(mutex_);
        done_.notify_all();
    }
}

void WorkerPool::work_on(Run& run) {
    for (std::size_t k = run.next.fetch_add(1); k < run.count; k = run.next.fetch_add(1)) {
        run.call(k, 0);
        settle(run, k, 0);
    }
    if (run.racing) {
        redo_stragglers(run);
    }
}

void WorkerPool::redo_stragglers(Run& run) {
    // A call is late when it has run twice as long as a call takes on average (at least
    // kPatience): a thread taken off its core is away for milliseconds, a call lasts µs to ms.
    const auto idle_since = std::chrono::steady_clock::now();
    const auto per_call = (idle_since - run.started) * static_cast<std::int64_t>(threads()) /
                          static_cast<std::int64_t>(run.count);
    const auto late_after =
        idle_since + std::max<std::chrono::steady_clock::duration>(kPatience, 2 * per_call);
    const auto all_done = [&run] { return run.done.load() == run.count; };
    while (!poll_until(all_done, late_after - std::chrono::steady_clock::now())) {
        bool redone = false;
        for (std::size_t k = 0; k < run.count && !redone; ++k) {
            if (run.winner[k].load() == 0 && !run.spare_taken[k].exchange(true)) {
                second_copies_.fetch_add(1);
                run.call(k, 1);
                settle(run, k, 1);
                redone = true;
            }
        }
        if (!redone) {
            return; // every late call has its second copy running
        }
    }
}

void WorkerPool::run_shared(const std::shared_ptr<Run>& run) {
    {
        const std::lock_guard lock(mutex_);
        current_ = run;
        generation_.fetch_add(1);
    }
    if (sleeping_.load() > 0) {
        wake_.notify_all();
    }
    work_on(*run); // the caller works too, and alone when the workers are slow to wake
    const auto all_done = [&run] { return run->done.load() == run->count; };
    if (!spin_until(all_done)) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, all_done);
    }
    const std::lock_guard lock(mutex_);
    if (current_ == run) {
        current_.reset();
    }
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
    // A caller that finds the pool busy works alone instead of waiting: engines that run side by
    // side then never queue behind one another.
    std::unique_lock one_run(run_mutex_, std::try_to_lock);
    if (threads_.empty() || count < 2 || !one_run.owns_lock()) {
        for (std::size_t k = 0; k < count; ++k) {
            task(k);
        }
        return;
    }
    run_shared(std::make_shared<Run>(count, &task, nullptr));
}

void WorkerPool::run_racing(std::size_t count, RacingTask task,
                            std::vector<std::uint8_t>& winners) {
    winners.assign(count, 0);
    std::unique_lock one_run(run_mutex_, std::try_to_lock);
    if (threads_.empty() || count < 2 || !one_run.owns_lock()) {
        for (std::size_t k = 0; k < count; ++k) {
            task(k, 0);
        }
        return;
    }
    const auto run = std::make_shared<Run>(count, nullptr, std::move(task));
    run_shared(run);
    for (std::size_t k = 0; k < count; ++k) {
        winners[k] = static_cast<std::uint8_t>(run->winner[k].load() - 1);
    }
}

void WorkerPool::work() {
    std::uint64_t seen = 0;
    for (;;) {
        const auto news = [this, &seen] { return stopping_.load() || generation_.load() != seen; };
        if (!spin_until(news)) {
            std::unique_lock lock(mutex_);
            sleeping_.fetch_add(1);
            wake_.wait(lock, news);
            sleeping_.fetch_sub(1);
        }
        if (stopping_.load()) {
            return;
        }
        std::shared_ptr<Run> run;
        {
            const std::lock_guard lock(mutex_);
            run = current_;
            seen = generation_.load();
        }
        if (run) {
            work_on(*run);
        }
    }
}

} // namespace vantorel
