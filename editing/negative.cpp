// Negative: every channel inverted, row by row.
#include "editing/colour_ops.h"
#include "editing/ops_common.h"

namespace kv {

void Negative(Raster& picture) {
    if (picture.empty()) return;
    editing_detail::Ensure24Bit(picture);
    const std::size_t bytes = std::size_t(picture.width()) * 3;
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.scanLine(y);
        for (std::size_t x = 0; x < bytes; ++x) row[x] = std::uint8_t(255 - row[x]);
    }
}

} // namespace kv
