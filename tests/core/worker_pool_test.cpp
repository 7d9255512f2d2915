// The worker pool: order of results, errors, nested waits, destruction with work queued.
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kv {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, ResultsComeBackInTheOrderAsked) {
    std::vector<std::future<int>> pending;
    for (int i = 0; i < 64; ++i)
        pending.push_back(WorkerPool::shared().submit([i] {
            std::this_thread::sleep_for(std::chrono::microseconds((64 - i) * 50)); // later jobs end sooner
            return i;
        }));
    for (int i = 0; i < 64; ++i) {
        WorkerPool::wait(pending[std::size_t(i)]);
        EXPECT_EQ(pending[std::size_t(i)].get(), i);
    }
}

TEST(WorkerPool, AnErrorReachesItsFutureAndThePoolGoesOn) {
    WorkerPool pool(2);
    std::future<int> failed = pool.submit([]() -> int { throw std::runtime_error("frame 3 failed"); });
    std::future<int> next = pool.submit([] { return 7; });
    try {
        failed.get();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "frame 3 failed");
    }
    EXPECT_EQ(next.get(), 7);
}

// A job waiting for jobs queued behind it on the same pool (the optimised save's assembly,
// the AVI encoder) must not stall it, even when waiters hold every thread.
TEST(WorkerPool, JobsWaitingForLaterJobsOnTheSamePoolFinish) {
    for (int threads : {1, 2}) {
        WorkerPool pool(threads);
        std::vector<std::future<int>> outer;
        for (int k = 0; k < 2 * threads; ++k)
            outer.push_back(pool.submit([&pool, k] {
                std::vector<std::future<int>> inner;
                for (int i = 0; i < 4; ++i) inner.push_back(pool.submit([k, i] { return 10 * k + i; }));
                int sum = 0;
                for (auto& f : inner) {
                    WorkerPool::wait(f);
                    sum += f.get();
                }
                return sum;
            }));
        for (int k = 0; k < 2 * threads; ++k) {
            const auto status = outer[std::size_t(k)].wait_for(20s);
            ASSERT_EQ(status, std::future_status::ready) << threads << " threads: stalled";
            EXPECT_EQ(outer[std::size_t(k)].get(), 40 * k + 6);
        }
    }
}

TEST(WorkerPool, DestructionFinishesTheQueuedJobs) {
    std::atomic<int> done{0};
    std::atomic<bool> release{false};
    {
        WorkerPool pool(1);
        pool.submit([&] {
            while (!release) std::this_thread::sleep_for(1ms);
            ++done;
        });
        for (int i = 0; i < 50; ++i) pool.submit([&] { ++done; }); // futures dropped: nobody waits
        release = true;
    }
    EXPECT_EQ(done.load(), 51);
}

// An explicit count is that many threads at once (the tests of thread-count independence
// rely on it); one is no pool at all; none asked is the shared pool.
TEST(JobPool, GivesTheCountAsked) {
    EXPECT_FALSE(JobPool(1));
    if (WorkerPool::threadCount(0) > 1) {
        EXPECT_EQ(JobPool(0).get(), &WorkerPool::shared());
    }
    EXPECT_EQ(WorkerPool::shared().threads(), WorkerPool::threadCount(0));

    JobPool three(3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three.threads(), 3);
    std::atomic<int> arrived{0};
    std::vector<std::future<bool>> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.push_back(three->submit([&] {
            ++arrived;
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (arrived < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
            return arrived == 3;
        }));
    for (auto& j : jobs) EXPECT_TRUE(j.get());
}

} // namespace
} // namespace kv
