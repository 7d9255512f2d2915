// The straight wipes and the corner slides: B is uncovered, or slid in, over what M holds.
#include "transitions/effect_kernels.h"

namespace kv::transition_detail {

void WipeStep(const StepOperands& s, TransitionEffect effect) {
    const std::int64_t k = s.k, n = s.n, W = s.W, H = s.H;
    if (k == 0) CopyWhole(s, s.A);
    switch (effect) {
    case TransitionEffect::LeftRight: {
        const std::int64_t w = FloorFraction(k, W, n);
        CopyBlock(s, 0, 0, s.B, 0, 0, w, H);
        break;
    }
    case TransitionEffect::RightLeft: {
        // Start and width are rounded apart: the strip may stop one column short of the
        // right edge (that column keeps the earlier step) or run one past it (clipped).
        const std::int64_t x = RoundHalfEven((n - k) * W, n), w = RoundHalfEven(k * W, n);
        CopyBlock(s, x, 0, s.B, x, 0, w, H);
        break;
    }
    case TransitionEffect::UpDown: {
        const std::int64_t h = RoundHalfEven(k * H, n);
        CopyBlock(s, 0, 0, s.B, 0, 0, W, h);
        break;
    }
    case TransitionEffect::DownUp: {
        const std::int64_t y = RoundHalfEven((n - k) * H, n), h = RoundHalfEven(k * H, n);
        CopyBlock(s, 0, y, s.B, 0, y, W, h);
        break;
    }
    default: break;
    }
}

void SlideStep(const StepOperands& s, TransitionEffect effect) {
    const std::int64_t k = s.k, n = s.n;
    if (k == 0) CopyWhole(s, s.A);
    const std::int64_t dx = FloorFraction(n - k, s.W, n), dy = FloorFraction(n - k, s.H, n);
    switch (effect) {
    case TransitionEffect::FromUpLeft: DrawWhole(s, s.B, -dx, -dy); break;
    case TransitionEffect::FromUpRight: DrawWhole(s, s.B, dx, -dy); break;
    case TransitionEffect::FromBottomLeft: DrawWhole(s, s.B, -dx, dy); break;
    case TransitionEffect::FromBottomRight: DrawWhole(s, s.B, dx, dy); break;
    default: break;
    }
}

} // namespace kv::transition_detail
