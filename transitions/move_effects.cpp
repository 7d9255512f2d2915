// The eight moves: every row of M is two runs taken from A and B (horizontal moves), or
// M is two runs of whole rows of A and B (vertical moves). They overwrite all of M.
#include "transitions/effect_kernels.h"

#include <algorithm>

namespace kv::transition_detail {

namespace {

// Each row of M: `m` pixels of `left` from column `leftFrom`, then W - m pixels of
// `right` from column `rightFrom`.
void SplitRows(const StepOperands& s, std::int64_t m, const Raster& left, std::int64_t leftFrom,
               const Raster& right, std::int64_t rightFrom) {
    const std::size_t leftBytes = std::size_t(m) * 3, rightBytes = std::size_t(s.W - m) * 3;
    for (std::int64_t y = 0; y < s.H; ++y) {
        std::uint8_t* row = s.M.scanLine(int(y));
        if (leftBytes) std::memcpy(row, left.scanLine(int(y)) + 3 * leftFrom, leftBytes);
        if (rightBytes) std::memcpy(row + leftBytes, right.scanLine(int(y)) + 3 * rightFrom, rightBytes);
    }
    CountRead(s, (leftBytes + rightBytes) * std::uint64_t(s.H));
    CountWritten(s, (leftBytes + rightBytes) * std::uint64_t(s.H));
}

// Rows [to, to + count) of M become rows [from, from + count) of `src`, stride bytes each
// (the padding at the end of each row comes along).
void CopyRows(const StepOperands& s, std::int64_t to, const Raster& src, std::int64_t from, std::int64_t count) {
    if (count <= 0) return;
    const std::size_t bytes = s.M.rowStride() * std::size_t(count);
    std::memcpy(s.M.scanLine(int(to)), src.scanLine(int(from)), bytes);
    CountRead(s, bytes);
    CountWritten(s, bytes);
}

} // namespace

void MoveStep(const StepOperands& s, TransitionEffect effect) {
    const std::int64_t k = s.k, n = s.n, W = s.W, H = s.H;
    switch (effect) {
    case TransitionEffect::MoveLeftRight1: { // B pushes A out to the right
        const std::int64_t m = FloorFraction(k, W, n);
        SplitRows(s, m, s.B, W - m, s.A, 0);
        break;
    }
    case TransitionEffect::MoveLeftRight2: { // A slides out to the right, uncovering B
        const std::int64_t m = FloorFraction(k, W, n);
        SplitRows(s, m, s.B, 0, s.A, 0);
        break;
    }
    case TransitionEffect::MoveRightLeft1: { // B pushes A out to the left
        const std::int64_t m = FloorFraction(n - k, W, n);
        SplitRows(s, m, s.A, W - m, s.B, 0);
        break;
    }
    case TransitionEffect::MoveRightLeft2: { // B slides in from the right
        const std::int64_t m = std::clamp<std::int64_t>(ExtendedFractionRound(n - k, n, W), 0, W);
        SplitRows(s, m, s.A, 0, s.B, 0);
        break;
    }
    case TransitionEffect::MoveUpDown1: { // B pushes A down
        const std::int64_t m = FloorFraction(k, H, n);
        CopyRows(s, 0, s.B, H - m, m);
        CopyRows(s, m, s.A, 0, H - m);
        break;
    }
    case TransitionEffect::MoveUpDown2: { // A slides down, uncovering B
        const std::int64_t m = FloorFraction(k, H, n);
        CopyRows(s, 0, s.B, 0, m);
        CopyRows(s, m, s.A, 0, H - m);
        break;
    }
    case TransitionEffect::MoveDownUp1: { // B pushes A up
        const std::int64_t m = FloorFraction(n - k, H, n);
        CopyRows(s, 0, s.A, H - m, m);
        CopyRows(s, m, s.B, 0, H - m);
        break;
    }
    case TransitionEffect::MoveDownUp2: { // A slides up, uncovering B
        const std::int64_t m = FloorFraction(n - k, H, n);
        CopyRows(s, 0, s.A, H - m, m);
        CopyRows(s, m, s.B, m, H - m);
        break;
    }
    default: break;
    }
}

} // namespace kv::transition_detail
