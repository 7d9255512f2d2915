// One background thread that computes previews one at a time; a newer job replaces the
// waiting one and asks the running one to stop, so only the latest request matters.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kv {

class PreviewWorker {
public:
    // A job runs on the worker thread and should stop early once `abort` is set.
    using Job = std::function<void(const std::atomic<bool>& abort)>;

    PreviewWorker();
    // Stops the running job and waits for it; a waiting job is dropped.
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    void submit(Job job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> waiting_; // the next job, replaced by every submit
    std::atomic<bool> abort_{false}; // set to stop the running job
    bool stopping_ = false;
    std::thread thread_; // last member: starts once the rest exists
};

} // namespace kv
