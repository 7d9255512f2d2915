// Colour reduction made for quality, on libimagequant: a palette fitted to the pixels in a
// perceptual colour space and dithering that leaves flat areas flat. Used by the optimised
// GIF save, where each frame's palette is fitted to the pixels that frame stores.
#pragma once
#include "core/rgb.h"

#include <cstdint>
#include <vector>

namespace kv {

struct QualityReductionOptions {
    int speed = 4;          // libimagequant's 1 (slowest, best) .. 10 (fastest)
    // Error-diffusion strength, 0 .. 1 (libimagequant's remapping). At 0 every pixel takes
    // the nearest palette colour by RGB distance: flat areas stay flat and nothing crawls
    // from frame to frame.
    float dither = 0.0f;
    int maxColors = 256;    // palette size limit, 2 .. 256
    // libimagequant's quality target, 0 .. 100: fewer colours when they already reach it.
    int quality = 100;
    // The palette is fitted to every n-th pixel of every n-th row on large pictures.
    int histogramStep = 1;
};

// A picture reduced to palette indices, rows from the top, width x height bytes.
struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;  // only the entries the reduction produced (1 .. 256)
    int transparentIndex = -1; // the entry standing for "keep what is shown", -1 when none
};

// Reduces `rgba` (width x height pixels of red, green, blue, alpha bytes). A pixel with
// alpha 0 is a hole: it maps to the one transparent entry and takes no part in the
// palette; every other pixel is treated as opaque. Without dithering the palette holds
// only the colours used, each the mean of the pixels mapped to it. Raises KelvoraError
// "Colour reduction failed" when the library refuses the picture (for example no memory).
IndexedPicture ReduceForQuality(const std::uint8_t* rgba, int width, int height,
                                const QualityReductionOptions& options = {});

} // namespace kv
