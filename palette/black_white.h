// Black-and-white conversion shared by the 1-bit writers: two-colour pictures keep their
// two colours (darker first), anything else is ordered-dithered to black and white.
#pragma once
#include "core/raster.h"

#include <cstdint>

namespace kv {

// The 8 x 8 threshold matrix, indexed [x mod 8][y mod 8] (x the column, y the row).
extern const std::uint8_t kOrderedDither[8][8];

// Brightness of a colour as the two-colour test compares it.
std::uint8_t BlackWhiteBrightness(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A Indexed1 picture with a two-entry palette. A picture already 1 bit deep comes back
// with the palette black, white; other palette forms are read through their colours.
Raster ConvertToBlackWhite(const Raster& picture);

} // namespace kv
