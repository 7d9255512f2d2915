// TransitionStep: checks the operands and hands the step to its effect family; the block
// copy and the extended-precision rounding the families share.
#include "transitions/transition_step.h"

#include "core/errors.h"
#include "transitions/effect_kernels.h"

#include <algorithm>

namespace kv {

namespace td = transition_detail;

namespace {

// Checks the width, the height and the Bgr24 format. The error message names the operand and the
// expected size.
void CheckOperand(const Raster& b, int W, int H, const char* what) {
    if (b.width() != W || b.height() != H || b.pixelFormat() != PixelFormat::Bgr24)
        throw ArgumentError(std::string("TransitionStep: ") + what + " is not a " + std::to_string(W) +
                                    " x " + std::to_string(H) + " 24-bit picture");
}

} // namespace

// Forwards to the full overload with no traffic counter, so no bytes are counted.
void TransitionStep(int effect, int k, int n, int W, int H, const Raster& fromBitmap, const Raster& toBitmap,
                    const Raster& backBitmap, Raster& mixBitmap, std::int32_t& PlacedCount) {
    TransitionStep(effect, k, n, W, H, fromBitmap, toBitmap, backBitmap, mixBitmap, PlacedCount, nullptr);
}

void TransitionStep(int effect, int k, int n, int W, int H, const Raster& fromBitmap, const Raster& toBitmap,
                    const Raster& backBitmap, Raster& mixBitmap, std::int32_t& PlacedCount,
                    TransitionTraffic* traffic) {
    // An unknown effect returns before any check, so bad sizes or k and n are not reported for it.
    if (effect < 0 || effect >= kTransitionEffectCount) return;
    // k may equal n, which is the final step. n of at least 1 keeps the k/n fractions in the
    // kernels from dividing by zero.
    if (n < 1 || k < 0 || k > n)
        throw ArgumentError("TransitionStep: step " + std::to_string(k) + " of " + std::to_string(n));
    if (W < 0 || H < 0) throw ArgumentError("TransitionStep: negative size");
    CheckOperand(fromBitmap, W, H, "fromBitmap");
    CheckOperand(toBitmap, W, H, "toBitmap");
    CheckOperand(backBitmap, W, H, "backBitmap");
    CheckOperand(mixBitmap, W, H, "mixBitmap");
    // Row copies into mixBitmap assume it never shares pixels with a source.
    if (&mixBitmap == &fromBitmap || &mixBitmap == &toBitmap || &mixBitmap == &backBitmap)
        throw ArgumentError("TransitionStep: mixBitmap is also a source picture");

    // fromBitmap becomes s.A and toBitmap becomes s.B. mixBitmap is s.M, the only operand written.
    const td::StepOperands s{fromBitmap, toBitmap, backBitmap, mixBitmap, k, n, W, H, traffic};
    const auto e = static_cast<TransitionEffect>(effect);
    switch (e) {
    case TransitionEffect::CrossDissolve:
    case TransitionEffect::FadeOutIn: td::BlendStep(s, e); break;
    case TransitionEffect::LeftRight:
    case TransitionEffect::RightLeft:
    case TransitionEffect::UpDown:
    case TransitionEffect::DownUp: td::WipeStep(s, e); break;
    case TransitionEffect::FromUpLeft:
    case TransitionEffect::FromUpRight:
    case TransitionEffect::FromBottomLeft:
    case TransitionEffect::FromBottomRight: td::SlideStep(s, e); break;
    case TransitionEffect::MoveLeftRight1:
    case TransitionEffect::MoveLeftRight2:
    case TransitionEffect::MoveRightLeft1:
    case TransitionEffect::MoveRightLeft2:
    case TransitionEffect::MoveUpDown1:
    case TransitionEffect::MoveUpDown2:
    case TransitionEffect::MoveDownUp1:
    case TransitionEffect::MoveDownUp2: td::MoveStep(s, e); break;
    case TransitionEffect::RandomPoints:
    // Only the random family receives PlacedCount; the other families keep no state between steps.
    case TransitionEffect::RandomBoxes: td::RandomStep(s, e, PlacedCount); break;
    case TransitionEffect::Center1:
    case TransitionEffect::Center2:
    case TransitionEffect::CenterZoom1:
    case TransitionEffect::CenterZoom2: td::CentreStep(s, e); break;
    }
}

namespace transition_detail {

// Copies a w x h block of src at (sx, sy) to M at (dx, dy), shrinking it to the part that fits
// both. For example, sx -3, dx 5, w 10 becomes sx 0, dx 8, w 7.
void CopyBlock(const StepOperands& s, std::int64_t dx, std::int64_t dy, const Raster& src, std::int64_t sx,
               std::int64_t sy, std::int64_t w, std::int64_t h) {
    // Clip against the source, then against M; both are W x H.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    // Clips at the right edges: with W 100, sx 95 and w 8, w becomes 5.
    w = std::min({w, s.W - sx, s.W - dx});
    h = std::min({h, s.H - sy, s.H - dy});
    // Blocks that are empty or entirely clipped copy nothing and count no traffic.
    if (w <= 0 || h <= 0) return;
    const std::size_t bytes = std::size_t(w) * 3;
    for (std::int64_t y = 0; y < h; ++y)
        std::memcpy(s.M.scanLine(int(dy + y)) + 3 * dx, src.scanLine(int(sy + y)) + 3 * sx, bytes);
    // Only pixel bytes are counted here (w * 3 per row), not row padding.
    CountRead(s, bytes * std::uint64_t(h));
    CountWritten(s, bytes * std::uint64_t(h));
}

// Computes num/den * w as extended precision would. The quotient is rounded to a 64-bit
// significand, the product is rounded to 64 bits again, and the result is rounded to an integer
// with ties to even. For example, 1/2 * 5: Q = 2^63 and e = 64. P = 5 * 2^63 has 66 bits, so t = 2
// and shift = 62. That gives whole = 2 with frac exactly half, and 2 is kept because it is even.
std::int64_t ExtendedFractionRound(std::int64_t num, std::int64_t den, std::int64_t w) {
    using u128 = unsigned __int128;
    // A fraction of 1 or more yields w exactly, so num > den does not scale beyond w.
    if (num <= 0 || w <= 0) return 0;
    if (num >= den) return w;
    const u128 top = u128(1) << 64, msb = u128(1) << 63;

    // The quotient as Q * 2^-e with 2^63 <= Q < 2^64, rounded to nearest even.
    int e = 63;
    while ((u128(num) << e) / u128(den) < msb) ++e;
    const u128 scaled = u128(num) << e;
    u128 Q = scaled / u128(den);
    // Twice the remainder is compared with den, so a remainder of exactly half sends the tie to
    // the even Q.
    const u128 rem2 = 2 * (scaled % u128(den));
    if (rem2 > u128(den) || (rem2 == u128(den) && (Q & 1))) ++Q;
    // Rounding up can carry Q to 2^64. It is renormalised to 2^63 with the exponent reduced by
    // one.
    if (Q == top) { Q = msb; --e; }

    // The product Q * w, rounded to 64 significant bits: P * 2^(t - e).
    u128 P = Q * u128(w);
    int t = 0;
    int bits = 0;
    // Counts the significant bits of the product to find how many low bits must be dropped.
    for (u128 v = P; v != 0; v >>= 1) ++bits;
    if (bits > 64) {
        t = bits - 64;
        const u128 kept = P >> t, dropped = P & ((u128(1) << t) - 1), half = u128(1) << (t - 1);
        P = kept;
        if (dropped > half || (dropped == half && (P & 1))) ++P;
        // The same carry case as for Q, with t raised instead.
        if (P == top) { P = msb; ++t; }
    }

    // The value to an integer, ties to even.
    const int shift = e - t;
    // A non-positive shift means the value is already an integer scaled by 2^-shift.
    if (shift <= 0) return std::int64_t(P << -shift);
    const u128 whole = P >> shift, frac = P & ((u128(1) << shift) - 1), half = u128(1) << (shift - 1);
    return std::int64_t((frac > half || (frac == half && (whole & 1))) ? whole + 1 : whole);
}

} // namespace transition_detail

} // namespace kv
