// AddChannelOffsets: fixed offsets per channel, through one 256-entry table per channel.
#include "editing/colour_ops.h"
#include "editing/ops_common.h"

namespace kv {

void AddChannelOffsets(Raster& picture, int r, int g, int b) {
    if (picture.empty()) return;
    editing_detail::Ensure24Bit(picture);
    std::uint8_t table[3][256]; // blue, green, red: the byte order of a row
    const int offset[3] = {b, g, r};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) table[c][v] = editing_detail::Clamp255(v + offset[c]);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            p[0] = table[0][p[0]];
            p[1] = table[1][p[1]];
            p[2] = table[2][p[2]];
        }
    }
}

} // namespace kv
