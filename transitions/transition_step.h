// TransitionStep: renders one step of one of the 24 transition effects from the first
// picture, the second picture and the background canvas into the step picture.
#pragma once
#include "core/raster.h"
#include "transitions/effect_list.h"

#include <cstdint>

namespace kv {

// `x`/10 rounded to the nearest integer, ties to the even neighbour (x >= 0).
constexpr std::int64_t round10(std::int64_t x) {
    const std::int64_t q = x / 10, r = x % 10;
    return (r > 5 || (r == 5 && (q & 1))) ? q + 1 : q;
}
// `x`/5 rounded to the nearest integer (x >= 0); x/5 is never halfway.
constexpr std::int64_t round5(std::int64_t x) { return (x + 2) / 5; }

// Bytes a step read from the pictures and wrote into the step picture (pixel and row
// padding bytes alike); filled in only for measurement.
struct TransitionTraffic {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
};

// Renders step k of n (n is 10 in the program; 0 <= k <= n) of `effect` into mixBitmap.
// fromBitmap is the picture the transition starts from, toBitmap the one it ends on and
// backBitmap the canvas in the background colour. mixBitmap is read as well as written:
// several effects build step k on the pixels step k - 1 left, and step 0 of those effects
// first copies fromBitmap. RandomPoints and RandomBoxes draw from NextRandom and keep
// their running count in PlacedCount (0 at the start of every run).
// An effect index outside 0..23 leaves mixBitmap unchanged. Throws ArgumentError
// when the four pictures are not all W x H and 24-bit, when mixBitmap is one of the
// others, or when k or n is out of range.
void TransitionStep(int effect, int k, int n, int W, int H, const Raster& fromBitmap, const Raster& toBitmap,
                    const Raster& backBitmap, Raster& mixBitmap, std::int32_t& PlacedCount);

// The same, adding the bytes the step moved to `traffic` (when not null).
void TransitionStep(int effect, int k, int n, int W, int H, const Raster& fromBitmap, const Raster& toBitmap,
                    const Raster& backBitmap, Raster& mixBitmap, std::int32_t& PlacedCount,
                    TransitionTraffic* traffic);

} // namespace kv
