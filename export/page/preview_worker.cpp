// The preview thread: waits for a job, runs it, and repeats until the dialog goes.
#include "export/page/preview_worker.h"

namespace kv {

PreviewWorker::PreviewWorker() : thread_([this] { run(); }) {}

// Flags change under the lock so run() cannot miss the wake; abort_ makes the running job return
// so join ends.
PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
        abort_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Replaces, never queues, a job not yet started; abort_ stops the running one.
void PreviewWorker::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(job);
        abort_ = true;
    }
    wake_.notify_all();
}

void PreviewWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
            if (stopping_) return;
            job = std::move(*waiting_);
            waiting_.reset();
            abort_ = false;
        }
        // Runs unlocked, so submit can raise abort_ meanwhile.
        job(abort_);
    }
}

} // namespace kv
