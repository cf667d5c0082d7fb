#include "universe/physics/worker_pool.hpp"

#include <algorithm>

#include <pthread.h>
#include <time.h>

namespace vantorel {

WorkerPool::WorkerPool(std::size_t workers) {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

std::shared_ptr<WorkerPool> WorkerPool::shared() {
    static const std::shared_ptr<WorkerPool> pool =
        std::make_shared<WorkerPool>(std::max(std::thread::hardware_concurrency(), 1U) - 1);
    return pool;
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

void WorkerPool::drain() {
    for (std::size_t k = next_.fetch_add(1); k < count_; k = next_.fetch_add(1)) {
        (*task_)(k);
    }
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
    // A caller that finds the pool busy works alone instead of waiting: engines that run side by
    // side (the variants of a sweep) then never queue behind one another.
    std::unique_lock one_run(run_mutex_, std::try_to_lock);
    if (threads_.empty() || count < 2 || !one_run.owns_lock()) {
        for (std::size_t k = 0; k < count; ++k) {
            task(k);
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_.store(0);
        busy_ = threads_.size();
        ++generation_;
    }
    wake_.notify_all();
    drain(); // the caller works too, and alone when the workers are slow to wake
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
}

void WorkerPool::work() {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this, seen] { return stopping_ || generation_ != seen; });
        if (stopping_) {
            return;
        }
        seen = generation_;
        lock.unlock();
        drain();
        lock.lock();
        if (--busy_ == 0) {
            done_.notify_one();
        }
    }
}

} // namespace vantorel
