// The centred effects: a rectangle around the centre that grows or shrinks with the step,
// cut out of one picture (Center1, Center2) or holding a shrunken copy of it (the zooms).
#include "transitions/effect_kernels.h"

#include <algorithm>
#include <vector>

namespace kv::transition_detail {

namespace {

struct CentreRect {
    std::int64_t left, top, width, height;
};

CentreRect RectAt(const StepOperands& s, std::int64_t f) {
    const std::int64_t cx = s.W / 2, cy = s.H / 2;
    return {cx - FloorFraction(f, cx, s.n), cy - FloorFraction(f, cy, s.n), FloorFraction(f, s.W, s.n),
            FloorFraction(f, s.H, s.n)};
}

// M becomes `src` everywhere outside R. The closing effects draw all of B and then put
// the other picture into R; leaving R out of the first pass gives the same picture while
// writing each byte once.
void CopyOutside(const StepOperands& s, const Raster& src, const CentreRect& r) {
    const std::int64_t x0 = std::clamp<std::int64_t>(r.left, 0, s.W), x1 = std::clamp(r.left + r.width, x0, s.W);
    const std::int64_t y0 = std::clamp<std::int64_t>(r.top, 0, s.H), y1 = std::clamp(r.top + r.height, y0, s.H);
    if (x0 == x1 || y0 == y1) {
        CopyWhole(s, src);
        return;
    }
    const std::size_t stride = s.M.rowStride();
    if (y0 > 0) std::memcpy(s.M.scanLine(0), src.scanLine(0), stride * std::size_t(y0));
    if (y1 < s.H) std::memcpy(s.M.scanLine(int(y1)), src.scanLine(int(y1)), stride * std::size_t(s.H - y1));
    const std::size_t leftBytes = 3 * std::size_t(x0), rightFrom = 3 * std::size_t(x1);
    const std::size_t rightBytes = 3 * std::size_t(s.W) - rightFrom;
    for (std::int64_t y = y0; y < y1; ++y) {
        if (leftBytes) std::memcpy(s.M.scanLine(int(y)), src.scanLine(int(y)), leftBytes);
        if (rightBytes) std::memcpy(s.M.scanLine(int(y)) + rightFrom, src.scanLine(int(y)) + rightFrom, rightBytes);
    }
    const std::uint64_t bytes = stride * std::uint64_t(y0 + s.H - y1) + (leftBytes + rightBytes) * std::uint64_t(y1 - y0);
    CountRead(s, bytes);
    CountWritten(s, bytes);
}

// The whole of `src` scaled into R by nearest neighbour: pixel i of R takes the source
// pixel under its centre, so the rows and columns dropped are spread evenly.
void ShrinkInto(const StepOperands& s, const Raster& src, const CentreRect& r) {
    if (r.width <= 0 || r.height <= 0) return;
    const std::int64_t x0 = std::max<std::int64_t>(r.left, 0), x1 = std::min(r.left + r.width, s.W);
    const std::int64_t y0 = std::max<std::int64_t>(r.top, 0), y1 = std::min(r.top + r.height, s.H);
    if (x0 >= x1 || y0 >= y1) return;
    std::vector<std::size_t> column(std::size_t(x1 - x0)); // byte offset in a source row
    for (std::int64_t x = x0; x < x1; ++x)
        column[std::size_t(x - x0)] = 3 * std::size_t((2 * (x - r.left) + 1) * s.W / (2 * r.width));
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::int64_t sy = (2 * (y - r.top) + 1) * s.H / (2 * r.height);
        const std::uint8_t* from = src.scanLine(int(sy));
        std::uint8_t* to = s.M.scanLine(int(y)) + 3 * x0;
        for (std::size_t i = 0; i < column.size(); ++i, to += 3) std::memcpy(to, from + column[i], 3);
    }
    CountRead(s, 3 * std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0));
    CountWritten(s, 3 * std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0));
}

} // namespace

void CentreStep(const StepOperands& s, TransitionEffect effect) {
    const std::int64_t k = s.k, n = s.n;
    switch (effect) {
    case TransitionEffect::Center1: { // a window onto B opens from the centre over A
        if (k == 0) CopyWhole(s, s.A);
        const CentreRect r = RectAt(s, k);
        CopyBlock(s, r.left, r.top, s.B, r.left, r.top, r.width, r.height);
        break;
    }
    case TransitionEffect::Center2: { // a window onto A closes towards the centre over B
        const CentreRect r = RectAt(s, n - k);
        CopyOutside(s, s.B, r);
        CopyBlock(s, r.left, r.top, s.A, r.left, r.top, r.width, r.height);
        break;
    }
    case TransitionEffect::CenterZoom1: { // a shrunken B grows from the centre over A
        if (k == 0) CopyWhole(s, s.A);
        ShrinkInto(s, s.B, RectAt(s, k));
        break;
    }
    case TransitionEffect::CenterZoom2: { // a shrunken A shrinks towards the centre over B
        const CentreRect r = RectAt(s, n - k);
        CopyOutside(s, s.B, r);
        ShrinkInto(s, s.A, r);
        break;
    }
    default: break;
    }
}

} // namespace kv::transition_detail
