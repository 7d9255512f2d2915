// Small helpers the image operations share: the 24-bit precondition, clamping and
// the rounding rules (ties to even) the operations are defined with.
#pragma once
#include "core/raster.h"

#include <cmath>
#include <cstdint>

namespace kv::editing_detail {

// Every operation works on 24-bit rows; pictures loaded in a palette form are widened
// first, so callers may hand over whatever a loader produced.
inline void Ensure24Bit(Raster& picture) {
    if (picture.pixelFormat() != PixelFormat::Bgr24) picture.setPixelFormat(PixelFormat::Bgr24);
}

inline std::uint8_t Clamp255(int v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Nearest integer, ties to the even neighbour (the default rounding of floating-point
// values in this program; std::nearbyint honours the default FE_TONEAREST mode).
inline long long RoundEven(double v) { return std::llrint(v); }
inline long long RoundEven(long double v) { return std::llrint(v); }

} // namespace kv::editing_detail
