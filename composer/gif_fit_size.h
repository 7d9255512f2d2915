// Save GIF under a size limit: the best quality of the optimised save whose file fits,
// chosen with the size estimate and confirmed by at most four full encodes.
#pragma once
#include "composer/gif_save.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class Workspace;
class FrameSource;

constexpr int kMaxFitEncodes = 4;

struct GifSizeFit {
    std::vector<std::uint8_t> bytes; // the file, at most the limit
    int quality = 0;                 // the quality it was saved with
    int encodes = 0;                 // full encodes it took (1 .. kMaxFitEncodes)
};

// The optimised save of `entries` (as BuildAnimatedGif with options.optimize, at the
// quality found; options.quality is not used, options.lossy still overrides) in at most
// `maxBytes`. Qualities are compared on the estimate of EstimateGifSize; the best one
// expected to fit is encoded, and a file over the limit is tried again lower, the estimate
// corrected by what the encode showed. Raises KelvoraError saying what would fit (fewer
// frames, a smaller canvas) when even quality 1 gives a larger file; nothing is returned
// then, and never a file over the limit.
GifSizeFit FitGifToSize(const FrameSource& frames, const std::vector<FrameEntry>& entries, const CanvasParams& params,
                        const GifSaveOptions& options, std::uint64_t maxBytes, const GifSaveHooks& hooks = {});
GifSizeFit FitGifToSize(const Workspace& workspace, const std::vector<FrameEntry>& entries, const CanvasParams& params,
                        const GifSaveOptions& options, std::uint64_t maxBytes, const GifSaveHooks& hooks = {});

// The message of that error: a file of `smallest` bytes at the lowest quality for a limit
// of `maxBytes`, with `frames` frames of width x height.
std::string TooLargeForLimitText(std::uint64_t smallest, std::uint64_t maxBytes, int frames, int width, int height);

// "12 MB", "350 kB", "900 bytes": decimal units, as the size estimate shows them.
std::string ByteSizeText(std::uint64_t bytes);

} // namespace kv
