// Where a recording's frames go: kept in memory, or written to the workspace as captured
// frames (each when first seen, so a run cut short leaves them to be offered back).
#pragma once
#include "core/workspace.h"
#include "recording/recorder.h"

#include <cstdint>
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

// Millisecond delays as a GIF's hundredths of a second, rounded on the running total so
// the animation lasts what the recording lasted (1..65535 each).
std::vector<std::uint16_t> DelaysInHundredths(const std::vector<int>& delaysMs);

} // namespace kv
