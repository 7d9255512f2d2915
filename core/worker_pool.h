// The worker pool every parallel path runs its per-frame work on: Save GIF (reduction and
// compression), the optimised save, AVI composition, the separate-image export, the size
// estimate, and kelvora-cli through the same engines. Jobs run in submission order; their
// results come back through futures, so the caller consumes them in the order it needs.
//
// One process-wide pool, WorkerPool::shared(), holds one thread per core; a job that asks
// for no particular count (0) runs on it. A job that asks for exactly N workers (the tests
// that check the bytes do not depend on the count) gets a pool of its own with N threads:
// JobPool chooses. Keeping the per-job constructor rather than capping a share of the
// common threads keeps the pool one queue and one loop, and an explicit count real.
//
// Waiting: a job may wait for jobs queued behind it (the optimised save's assembly waits
// for its compressions; the AVI encoder for the frames composed ahead). Every wait for a
// pool's future goes through WorkerPool::wait(), which on a pool thread runs queued jobs
// of that pool until the future is ready, so no wait can hold a thread the waited-for job
// needs. A job must not read anything that may be gone once its future is dropped: the
// pool never joins for the caller, so callers wait for their futures before their data
// goes (the collectors do so in their destructors).
//
// Threads that remain apart from the pool, each a single in-order stream rather than
// per-frame work: the UI thread; FFmpeg's decoding thread (video/), which feeds frames in
// order; the recorder's clock and its frame hand-off (recording/); the export page's
// preview worker, one preview at a time with the newest replacing the rest; the GIF
// import's in-order file writer; Save GIF's picture feed from a decoder and the command
// line's picture loader, which feed pictures in order. libimagequant is held to one
// OpenMP thread per call (its sums would depend on the count; the pool already runs one
// picture per thread).
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool(); // finishes the queued jobs, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool, one thread per core; made on first use.
    static WorkerPool& shared();

    template <class F>
    auto submit(F job) -> std::future<decltype(job())> {
        using R = decltype(job());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        std::future<R> result = task->get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.emplace_back([task] { (*task)(); });
        }
        wake_.notify_one();
        return result;
    }

    // Waits until `f` is ready. On a pool's thread it runs that pool's queued jobs
    // meanwhile, so a job waiting for jobs queued behind it cannot stall the pool.
    template <class T>
    static void wait(const std::future<T>& f) {
        while (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            WorkerPool* own = current();
            if (own && own->runOne()) continue;
            f.wait_for(std::chrono::milliseconds(1));
        }
    }

    // As wait(), running `idle` every `step` meanwhile (a window's messages). Should `idle`
    // raise, the job is still waited for before the error goes on: it reads what the caller
    // is about to drop.
    template <class T>
    static void wait(const std::future<T>& f, const std::function<void()>& idle,
                     std::chrono::milliseconds step = std::chrono::milliseconds(15)) {
        try {
            if (idle)
                while (f.wait_for(step) != std::future_status::ready) idle();
        } catch (...) {
            wait(f);
            throw;
        }
        wait(f);
    }

    int threads() const { return int(threads_.size()); }

    // Threads a pool gets when asked for `requested` (0: one per core, at least 1).
    static int threadCount(int requested);

private:
    static WorkerPool* current(); // the pool whose thread this is, if any
    bool runOne();                // runs the oldest queued job; false when none
    void loop();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The pool for one job asking for `requested` workers: none for 1 (everything inline),
// the shared pool for 0 (one per core), a pool of its own for any other count.
class JobPool {
public:
    explicit JobPool(int requested);
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    WorkerPool* get() const { return pool_; }
    WorkerPool* operator->() const { return pool_; }
    explicit operator bool() const { return pool_ != nullptr; }
    int threads() const { return threads_; } // workers the job may keep busy

private:
    std::unique_ptr<WorkerPool> own_;
    WorkerPool* pool_ = nullptr;
    int threads_ = 1;
};

} // namespace kv
