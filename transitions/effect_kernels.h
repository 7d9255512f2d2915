// Shared row-level helpers of the effect families, and the entry point of each family.
// Internal to the transitions library (and its tests).
#pragma once
#include "core/raster.h"
#include "transitions/transition_step.h"

#include <cstdint>
#include <cstring>

namespace kv::transition_detail {

// The operands of one step. All four pictures are W x H, 24-bit, with the same stride.
struct StepOperands {
    const Raster& A; // fromBitmap
    const Raster& B; // toBitmap
    const Raster& G; // backBitmap
    Raster& M;       // mixBitmap
    int k;            // the step, 0..n
    int n;            // the step count
    std::int64_t W, H;
    TransitionTraffic* traffic; // null unless the step is being measured
};

// f * v / d truncated (all non-negative).
inline std::int64_t FloorFraction(std::int64_t f, std::int64_t v, std::int64_t d) { return f * v / d; }

// x / d rounded to the nearest integer, ties to the even neighbour (x >= 0, d > 0).
inline std::int64_t RoundHalfEven(std::int64_t x, std::int64_t d) {
    const std::int64_t q = x / d, r2 = 2 * (x % d);
    return (r2 > d || (r2 == d && (q & 1))) ? q + 1 : q;
}

// ((num / den) * w) worked out the way an x87 unit with a 64-bit significand does it
// (quotient rounded to 64 bits, product rounded to 64 bits, both to nearest even), then
// rounded to an integer with ties to the even neighbour. Done in integers so that the
// columns of MoveRightLeft2 do not depend on the host's long double.
// 0 <= num <= den, den > 0, 0 <= w < 2^31.
std::int64_t ExtendedFractionRound(std::int64_t num, std::int64_t den, std::int64_t w);

inline void CountRead(const StepOperands& s, std::uint64_t bytes) {
    if (s.traffic) s.traffic->bytesRead += bytes;
}
inline void CountWritten(const StepOperands& s, std::uint64_t bytes) {
    if (s.traffic) s.traffic->bytesWritten += bytes;
}

// M becomes a copy of `src` (all rows, padding included).
inline void CopyWhole(const StepOperands& s, const Raster& src) {
    const std::size_t bytes = s.M.rowStride() * std::size_t(s.H);
    if (bytes == 0) return;
    std::memcpy(s.M.bits(), src.bits(), bytes);
    CountRead(s, bytes);
    CountWritten(s, bytes);
}

// Copies w x h pixels of `src` at (sx, sy) to M at (dx, dy), clipped to both pictures;
// nothing when w or h is 0 or the area misses either picture.
void CopyBlock(const StepOperands& s, std::int64_t dx, std::int64_t dy, const Raster& src, std::int64_t sx,
               std::int64_t sy, std::int64_t w, std::int64_t h);

// Draws the whole of `src` on M with its top-left corner at (x, y), clipped.
inline void DrawWhole(const StepOperands& s, const Raster& src, std::int64_t x, std::int64_t y) {
    CopyBlock(s, x, y, src, 0, 0, s.W, s.H);
}

// The effect families; each renders step s.k of the named effect.
void BlendStep(const StepOperands& s, TransitionEffect effect);  // CrossDissolve, FadeOutIn
void WipeStep(const StepOperands& s, TransitionEffect effect);   // LeftRight .. DownUp
void SlideStep(const StepOperands& s, TransitionEffect effect);  // FromUpLeft .. FromBottomRight
void MoveStep(const StepOperands& s, TransitionEffect effect);   // MoveLeftRight1 .. MoveDownUp2
void RandomStep(const StepOperands& s, TransitionEffect effect, std::int32_t& placedCount); // RandomPoints, RandomBoxes
void CentreStep(const StepOperands& s, TransitionEffect effect); // Center1 .. CenterZoom2

} // namespace kv::transition_detail
