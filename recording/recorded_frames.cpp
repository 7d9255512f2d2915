// The recording's frame sinks and the conversion of measured delays to GIF hundredths.
#include "recording/recorded_frames.h"

#include <algorithm>

namespace kv {

void MemoryFrameSink::addFrame(int index, const Raster& picture) {
    frames_.resize(std::size_t(index) + 1);
    frames_[std::size_t(index)].picture = picture;
}

void MemoryFrameSink::setDelay(int index, int delayMs) { frames_.at(std::size_t(index)).delayMs = delayMs; }

WorkspaceFrameSink::WorkspaceFrameSink(const Workspace& workspace, FrameKind kind, int firstNumber)
    : workspace_(workspace), kind_(kind), firstNumber_(firstNumber) {}

void WorkspaceFrameSink::addFrame(int index, const Raster& picture) {
    workspace_.writeFrame(kind_, number(index), picture);
    delaysMs_.resize(std::size_t(index) + 1);
}

void WorkspaceFrameSink::setDelay(int index, int delayMs) { delaysMs_.at(std::size_t(index)) = delayMs; }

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
