// EqualizeHistogram: histogram equalization by luminance; pixels whose level spreads over
// several output levels are settled by the mean colour of their 3 x 3 neighbourhood.
#include "editing/colour_ops.h"
#include "editing/ops_common.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {
// lum = (21 R + 71 G + 8 B) div 100, from the bytes of a row (blue, green, red).
inline int Lum(int b, int g, int r) { return (21 * r + 71 * g + 8 * b) / 100; }
} // namespace

void EqualizeHistogram(Raster& picture) {
    if (picture.empty()) return;
    const int w = picture.width(), h = picture.height();
    const std::int64_t pixels = std::int64_t(w) * h;
    // Fewer than 256 pixels: the quota per output level would be 0 and the levels
    // could never be handed out, so the picture is left as it is.
    if (pixels < 256) return;
    editing_detail::Ensure24Bit(picture);

    std::int64_t count[256] = {};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) ++count[Lum(p[0], p[1], p[2])];
    }
    const std::int64_t quota = pixels / 256;
    std::uint8_t low[256], high[256];
    std::int64_t s = 0, level = 0;
    for (int k = 0; k < 256; ++k) {
        low[k] = std::uint8_t(std::min<std::int64_t>(level, 255));
        s += count[k];
        if (s > quota) { // as many quota steps as fit while s stays above the quota
            const std::int64_t steps = (s - 1) / quota;
            s -= steps * quota;
            level += steps;
        }
        high[k] = std::uint8_t(std::min<std::int64_t>(level, 255));
    }

    // Column sums of three rows (each row index limited to the picture), then three
    // columns of those: the 3 x 3 sums of a whole row at a time.
    Raster out(w, h);
    const std::size_t bytes = std::size_t(w) * 3;
    std::vector<std::int32_t> column(bytes);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* up = picture.scanLine(std::max(y - 1, 0));
        const std::uint8_t* mid = picture.scanLine(y);
        const std::uint8_t* down = picture.scanLine(std::min(y + 1, h - 1));
        for (std::size_t i = 0; i < bytes; ++i) column[i] = up[i] + mid[i] + down[i];
        std::uint8_t* d = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = mid + 3 * x;
            const int L = Lum(p[0], p[1], p[2]);
            if (low[L] == high[L]) {
                d[3 * x] = low[p[0]];
                d[3 * x + 1] = low[p[1]];
                d[3 * x + 2] = low[p[2]];
                continue;
            }
            const std::size_t l = std::size_t(std::max(x - 1, 0)) * 3, c = std::size_t(x) * 3,
                              r = std::size_t(std::min(x + 1, w - 1)) * 3;
            int mean[3];
            for (int ch = 0; ch < 3; ++ch) mean[ch] = (column[l + ch] + column[c + ch] + column[r + ch]) / 9;
            const int J = Lum(mean[0], mean[1], mean[2]);
            if (J > high[L]) {
                d[3 * x] = high[p[0]];
                d[3 * x + 1] = high[p[1]];
                d[3 * x + 2] = high[p[2]];
            } else if (J < low[L]) {
                d[3 * x] = low[p[0]];
                d[3 * x + 1] = low[p[1]];
                d[3 * x + 2] = low[p[2]];
            } else {
                d[3 * x] = std::uint8_t(mean[0]);
                d[3 * x + 1] = std::uint8_t(mean[1]);
                d[3 * x + 2] = std::uint8_t(mean[2]);
            }
        }
    }
    picture = std::move(out);
}

} // namespace kv
