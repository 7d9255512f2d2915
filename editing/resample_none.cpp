// Filter " None": a plain stretch that replicates or drops whole pixels, sampling each
// target pixel at the source pixel under its centre.
#include "editing/ops_common.h"
#include "editing/resample.h"

#include <cstring>
#include <vector>

namespace kv::editing_detail {

namespace {
// Source index under the centre of target i of m when n samples are stretched onto m.
inline std::int32_t CentreSource(std::int64_t i, std::int64_t n, std::int64_t m) {
    return std::int32_t(((2 * i + 1) * n) / (2 * m));
}
} // namespace

void ResamplePlainStretch(Raster& picture, int newWidth, int newHeight) {
    const int w = picture.width(), h = picture.height();
    std::vector<std::int32_t> column(static_cast<std::size_t>(newWidth));
    for (int i = 0; i < newWidth; ++i) column[std::size_t(i)] = 3 * CentreSource(i, w, newWidth);
    Raster result(newWidth, newHeight);
    int lastRow = -1;
    for (int y = 0; y < newHeight; ++y) {
        const int sy = CentreSource(y, h, newHeight);
        std::uint8_t* d = result.scanLine(y);
        if (sy == lastRow) { // a replicated row: copy the row just made
            std::memcpy(d, result.scanLine(y - 1), std::size_t(newWidth) * 3);
            continue;
        }
        lastRow = sy;
        const std::uint8_t* s = picture.scanLine(sy);
        for (int i = 0; i < newWidth; ++i) {
            const std::uint8_t* p = s + column[std::size_t(i)];
            d[3 * i] = p[0];
            d[3 * i + 1] = p[1];
            d[3 * i + 2] = p[2];
        }
    }
    picture = std::move(result);
}

} // namespace kv::editing_detail
