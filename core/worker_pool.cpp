// The worker pool: one queue, a fixed set of threads, futures for the results.
#include "core/worker_pool.h"

namespace kv {

namespace {
// Set by loop() on each pool thread, so current() can tell wait() which pool's queue this thread
// may drain. It stays null on threads outside any pool.
thread_local WorkerPool* currentPool = nullptr;
}

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so a worker between its predicate check and its wait cannot miss the
        // notify_all below.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

WorkerPool& WorkerPool::shared() {
    // A function-local static, built on the first call with threadCount(0), which gives one thread
    // per core.
    static WorkerPool pool(threadCount(0));
    return pool;
}

int WorkerPool::threadCount(int requested) {
    if (requested > 0) return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() gives 0 when the count is unknown, so the pool falls back to a single
    // thread.
    return cores == 0 ? 1 : int(cores);
}

WorkerPool* WorkerPool::current() { return currentPool; }

bool WorkerPool::runOne() {
    std::function<void()> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return false;
        job = std::move(queue_.front());
        queue_.pop_front();
    }
    // Runs outside the lock, so other threads can pop jobs meanwhile and the job may submit or
    // wait itself.
    job(); // a packaged_task keeps its exception for the future
    return true;
}

void WorkerPool::loop() {
    currentPool = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // After stopping_ is set, the loop keeps taking jobs until the queue is empty, so the
            // destructor's joins wait for every queued job to finish.
            if (queue_.empty()) return; // stopping and nothing left
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();
    }
}

JobPool::JobPool(int requested) : threads_(WorkerPool::threadCount(requested)) {
    // A count of 1 leaves pool_ null and the job runs inline. For example, requested 1 gives 1,
    // and so does requested 0 on a one-core machine.
    if (threads_ <= 1) return;
    if (requested == 0) {
        pool_ = &WorkerPool::shared();
    } else {
        own_ = std::make_unique<WorkerPool>(threads_);
        pool_ = own_.get();
    }
}

} // namespace kv
