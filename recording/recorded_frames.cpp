// The recording's frame sinks and the conversion of measured delays to GIF hundredths.
#include "recording/recorded_frames.h"

#include <algorithm>

namespace kv {

// Indices arrive as 0, 1, ... in order, so the resize grows the vector by one slot. Its delay
// stays 0 until setDelay closes the frame; a repeated index would drop every frame after it.
void MemoryFrameSink::addFrame(int index, const Raster& picture) {
    frames_.resize(std::size_t(index) + 1);
    frames_[std::size_t(index)].picture = picture;
}

// at() throws std::out_of_range for a frame that was never added.
void MemoryFrameSink::setDelay(int index, int delayMs) { frames_.at(std::size_t(index)).delayMs = delayMs; }

WorkspaceFrameSink::WorkspaceFrameSink(const Workspace& workspace, FrameKind kind, int firstNumber)
    : workspace_(workspace), kind_(kind), firstNumber_(firstNumber) {}

// The frame file is written first, so a write that throws leaves no delay slot for that index.
void WorkspaceFrameSink::addFrame(int index, const Raster& picture) {
    workspace_.writeFrame(kind_, number(index), picture);
    delaysMs_.resize(std::size_t(index) + 1);
}

void WorkspaceFrameSink::setDelay(int index, int delayMs) { delaysMs_.at(std::size_t(index)) = delayMs; }

// A limit of 0 is raised to 1 so that push can always make room. The thread starts last because
// thread_ is the last member initialised.
QueuedFrameSink::QueuedFrameSink(RecordedFrameSink& target, std::size_t maxQueued)
    : target_(target), maxQueued_(std::max<std::size_t>(maxQueued, 1)), thread_([this] { work(); }) {}

// Any writer failure is swallowed here; call finish() first to see it.
QueuedFrameSink::~QueuedFrameSink() {
    try {
        finish();
    } catch (...) {
    }
}

void QueuedFrameSink::addFrame(int index, const Raster& picture) { push(Item{index, picture, 0}); }

void QueuedFrameSink::setDelay(int index, int delayMs) { push(Item{index, std::nullopt, delayMs}); }

// A failure already recorded is raised before anything is queued. Only pictures wait for room;
// delays never block. The wait also ends on a failure so the clock is not stuck, and that item is
// then drained unwritten.
void QueuedFrameSink::push(Item item) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    if (item.picture) changed_.wait(lock, [&] { return queue_.size() < maxQueued_ || failure_; });
    queue_.push_back(std::move(item));
    changed_.notify_all();
}

void QueuedFrameSink::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        // Wakes a push waiting for room in the queue.
        changed_.notify_all();
        if (failure_) continue; // drained unwritten after a failure
        // The lock is released while the target writes, so the clock can keep queueing.
        lock.unlock();
        try {
            if (item.picture) target_.addFrame(item.index, *item.picture);
            else target_.setDelay(item.index, item.delayMs);
        } catch (...) {
            // From here on, push raises this failure and the remaining items are discarded.
            lock.lock();
            failure_ = std::current_exception();
            changed_.notify_all();
            continue;
        }
        lock.lock();
    }
}

void QueuedFrameSink::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With closing_ set, work returns only once the queue is empty, so every queued item is
        // handled before the join.
        closing_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    // The failure is read after the join, when the writer can no longer change it.
    if (failure_) std::rethrow_exception(failure_);
}

// Example: delays 67, 67, 66 give running totals 67, 134, 200, which round to 7, 13, 20
// hundredths. That writes 7, 6, 7, which add up to 20, the real 200 ms. Negative delays count as
// 0. The clamp writes at least 1, so a later delay may come out shorter to catch up.
std::vector<std::uint16_t> DelaysInHundredths(const std::vector<int>& delaysMs) {
    std::vector<std::uint16_t> out;
    out.reserve(delaysMs.size());
    std::int64_t totalMs = 0, written = 0; // hundredths written so far
    for (int d : delaysMs) {
        totalMs += std::max(d, 0);
        const std::int64_t upTo = (totalMs + 5) / 10;
        const std::int64_t h = std::clamp<std::int64_t>(upTo - written, 1, 65535);
        out.push_back(std::uint16_t(h));
        written += h;
    }
    return out;
}

} // namespace kv
