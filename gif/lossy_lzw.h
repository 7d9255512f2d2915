// Lossy LZW: rewrites a picture's palette indices so that the GIF LZW encoder finds longer
// strings, each pixel staying close to the colour it had. Run before the ordinary encoder:
// the dictionary it follows is the one that encoder builds from the rewritten indices.
#pragma once
#include "core/rgb.h"

#include <cstdint>
#include <vector>

namespace kv {

// While following the encoder's dictionary over `indices` (width x height, rows from the
// top, not interlaced), a pixel may take another entry of `palette` when that continues
// the current string: an entry within RGB distance `maxError` of the pixel's own entry and
// of its own colour plus the error carried to it. The error of each substitution goes on
// to the pixels right and below (Floyd-Steinberg weights), so that areas keep their mean
// colour. Pixels of `transparentIndex` stay as they are and no other pixel becomes
// transparent. `codeSize` is the LZW minimum code size the picture will be written with
// (it sets when the dictionary starts again). maxError <= 0 changes nothing.
void ApplyLossyLzw(std::uint8_t* indices, int width, int height, const std::vector<Rgb>& palette,
                   int transparentIndex, int codeSize, int maxError);

} // namespace kv
