// Flip: pixels of each row reversed, or rows swapped pairwise, without a second picture.
#include "editing/flip.h"

#include "editing/ops_common.h"

#include <algorithm>
#include <vector>

namespace kv {

void Flip(Raster& picture, FlipDirection direction) {
    if (picture.empty()) return;
    editing_detail::Ensure24Bit(picture);
    const int w = picture.width(), h = picture.height();
    if (direction == FlipDirection::Horizontal) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = picture.scanLine(y);
            for (int a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + 3 * a, row + 3 * a + 3, row + 3 * b);
        }
        return;
    }
    const std::size_t bytes = std::size_t(w) * 3;
    for (int a = 0, b = h - 1; a < b; ++a, --b) std::swap_ranges(picture.scanLine(a), picture.scanLine(a) + bytes, picture.scanLine(b));
}

} // namespace kv
