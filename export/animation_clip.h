// An animation held in memory for the writers of animated formats (WebP, APNG, MP4...):
// full canvases of one size, each with how long it is shown.
#pragma once
#include "core/raster.h"

#include <vector>

namespace kv {

struct AnimationClip {
    std::vector<Raster> frames;  // 24-bit, all of the first frame's size
    std::vector<int> delaysMs;   // one per frame, in milliseconds
};

struct AnimationSaveOptions {
    int quality = 75;      // 1..100: lossy WebP quality; the video formats map it to a CRF
    bool lossless = false; // WebP: lossless frames
    bool smallest = false; // WebP: try lossy and lossless per frame and keep the smaller
    int loop = 0;          // times the animation plays; 0: for ever
};

// Frames equal to the one before them merged into it (their times added): what is shown
// is the same and the formats that store only changes have nothing to store for them.
AnimationClip MergeRepeatedFrames(const AnimationClip& clip);

} // namespace kv
