// What the readers of animated pictures (APNG, animated WebP) hand on: each frame as the
// whole canvas a viewer shows then, with how long it is shown, and the budget every such
// file is held to before its pixels are decoded.
#pragma once
#include <cstdint>
#include <functional>

namespace kv {

// The canvas and frame count a file declares, known before the first frame is decoded.
struct AnimationInfo {
    int width = 0;   // the canvas
    int height = 0;
    int frames = 0;  // frames that will be handed on (the real count, not a header's promise)
    int loop = 0;    // times the animation plays; 0: for ever
};

// One shown frame: `rgba` holds width x height pixels, 4 bytes each (red, green, blue,
// alpha, not premultiplied), rows top first without padding. Valid during the call only.
struct AnimationFrame {
    const std::uint8_t* rgba = nullptr;
    int delayMs = 0; // as stored, rounded to milliseconds; 0 is passed on as 0
};

struct AnimationSink {
    std::function<void(const AnimationInfo&)> start; // once, before the first frame
    std::function<void(const AnimationFrame&)> frame; // each frame in order
};

// Refuses (LoadError or SizeError, naming `format`) what one animated file may not make us
// hold or do: a canvas beyond a picture's limit as 32-bit pixels, more frames than a GIF
// may have, or stored frames whose pixels together exceed what a GIF's images may hold.
// `framePixels` is the sum of the stored frames' areas.
void CheckAnimationBudget(const char* format, std::int64_t width, std::int64_t height, std::uint64_t frames,
                          std::uint64_t framePixels);

} // namespace kv
