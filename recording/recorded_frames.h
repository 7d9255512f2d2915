// Where a recording's frames go: kept in memory, or written to the workspace as captured
// frames (each when first seen, so a run cut short leaves them to be offered back).
#pragma once
#include "core/workspace.h"
#include "recording/recorder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kv {

struct RecordedFrame {
    Raster picture;
    int delayMs = 0;
};

// Every distinct frame with its delay, in memory.
class MemoryFrameSink : public RecordedFrameSink {
public:
    void addFrame(int index, const Raster& picture) override;
    void setDelay(int index, int delayMs) override;
    const std::vector<RecordedFrame>& frames() const { return frames_; }
    std::vector<RecordedFrame>& frames() { return frames_; }

private:
    std::vector<RecordedFrame> frames_;
};

// Writes frame i as frame firstNumber + i of the workspace (a 24-bit frame file; captured
// for the strip, or animation frames for the list) the moment it is recorded; the delays
// stay here for the caller.
class WorkspaceFrameSink : public RecordedFrameSink {
public:
    WorkspaceFrameSink(const Workspace& workspace, FrameKind kind, int firstNumber);
    void addFrame(int index, const Raster& picture) override;
    void setDelay(int index, int delayMs) override;
    int number(int index) const { return firstNumber_ + index; }
    const std::vector<int>& delaysMs() const { return delaysMs_; }

private:
    const Workspace& workspace_;
    FrameKind kind_;
    int firstNumber_;
    std::vector<int> delaysMs_; // one per frame written; 0 until known
};

// Hands frames to another sink on a thread of its own, so writing them (a frame file
// per distinct frame) does not hold up the clock. At most `maxQueued` frames wait; when
// the writer falls that far behind, the clock waits for it. finish() (or the destructor)
// drains the queue and raises what the writer raised.
class QueuedFrameSink : public RecordedFrameSink {
public:
    explicit QueuedFrameSink(RecordedFrameSink& target, std::size_t maxQueued = 8);
    ~QueuedFrameSink() override;
    void addFrame(int index, const Raster& picture) override;
    void setDelay(int index, int delayMs) override;
    void finish();

private:
    struct Item {
        int index;
        std::optional<Raster> picture; // nothing: a delay
        int delayMs;
    };
    void push(Item item);
    void work();
    RecordedFrameSink& target_;
    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: starts once the rest is ready
};

// Millisecond delays as a GIF's hundredths of a second, rounded on the running total so
// the animation lasts what the recording lasted (1..65535 each).
std::vector<std::uint16_t> DelaysInHundredths(const std::vector<int>& delaysMs);

} // namespace kv
