/*
 * Merges each run of pixel-identical consecutive frames into one frame whose delay is the sum of
 * the run's delays. Frames are compared row by row over their 24-bit pixels.
 */
#include "export/animation_clip.h"

#include <cstring>

namespace kv {

namespace {

bool SamePixels(const Raster& a, const Raster& b) {
    // Frames of different sizes never count as equal, so memcmp never reads past the end of a
    // smaller frame's rows.
    if (a.width() != b.width() || a.height() != b.height()) return false;
    const std::size_t rowBytes = std::size_t(a.width()) * 3;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.scanLine(y), b.scanLine(y), rowBytes) != 0) return false;
    return true;
}

} // namespace

AnimationClip MergeRepeatedFrames(const AnimationClip& clip) {
    AnimationClip merged;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        // Only the frame directly before is compared: A, A, B, A at 100 ms each gives A 200, B
        // 100, A 100.
        if (!merged.frames.empty() && SamePixels(merged.frames.back(), clip.frames[i])) {
            merged.delaysMs.back() += clip.delaysMs[i];
            continue;
        }
        merged.frames.push_back(clip.frames[i]);
        merged.delaysMs.push_back(clip.delaysMs[i]);
    }
    return merged;
}

} // namespace kv
