// Contrast: every channel pushed away from (or pulled towards) the picture's mean of
// that channel by a 16.16 fixed-point factor.
#include "editing/colour_ops.h"
#include "editing/ops_common.h"

#include <cmath>

namespace kv {

std::int32_t ContrastFactor(int c) {
    if (c < 0) return std::int32_t(std::trunc(65536.0 * (1.0 - std::sqrt(double(-c)) / 10.0)));
    return std::int32_t(std::trunc(65536.0 * (c / 10.0 + 1.0)));
}

void Contrast(Raster& picture, int c) {
    // An empty picture would divide by zero in the means below.
    if (picture.empty() || (picture.width() < 2 && picture.height() < 2)) return;
    editing_detail::Ensure24Bit(picture);
    const int w = picture.width(), h = picture.height();

    // Means as the row averages averaged, each division truncating.
    std::int64_t rowMeans[3] = {0, 0, 0};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = picture.scanLine(y);
        std::int64_t sum[3] = {0, 0, 0};
        for (int x = 0; x < w; ++x, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
        for (int ch = 0; ch < 3; ++ch) rowMeans[ch] += sum[ch] / w;
    }
    const std::int64_t k = ContrastFactor(c);
    std::uint8_t table[3][256];
    for (int ch = 0; ch < 3; ++ch) {
        const std::int64_t m = rowMeans[ch] / h;
        for (int v = 0; v < 256; ++v) {
            const std::int64_t out = m + (k * (v - m)) / 65536; // truncates toward zero
            table[ch][v] = std::uint8_t(out < 0 ? 0 : (out > 255 ? 255 : out));
        }
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = table[0][p[0]];
            p[1] = table[1][p[1]];
            p[2] = table[2][p[2]];
        }
    }
}

} // namespace kv
