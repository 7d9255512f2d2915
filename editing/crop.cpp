// Rectangle selection and CropToSelection: the selection rule of the crop tool and the copy of
// the selected rows.
#include "editing/crop.h"

#include "editing/ops_common.h"

#include <algorithm>
#include <cstring>

namespace kv {

Selection SelectRect(const Raster& picture, long long x1, long long y1, long long x2, long long y2) {
    Selection s;
    // Equal coordinates give no selection, even though they would name a single column or row.
    if (x1 == x2 || y1 == y2 || picture.empty()) return s;
    const long long w = picture.width(), h = picture.height();
    // Corners are clamped after that test and in long long, so coordinates beyond the picture
    // cannot overflow. With width 100, a drag from 90 to 150 gives X1 90, X2 99.
    x1 = std::clamp(x1, 0LL, w - 1);
    x2 = std::clamp(x2, 0LL, w - 1);
    y1 = std::clamp(y1, 0LL, h - 1);
    y2 = std::clamp(y2, 0LL, h - 1);
    s.active = true;
    s.X1 = int(std::min(x1, x2));
    s.X2 = int(std::max(x1, x2));
    s.Y1 = int(std::min(y1, y2));
    s.Y2 = int(std::max(y1, y2));
    return s;
}

void CropToSelection(Raster& picture, const Selection& selection) {
    if (!selection.active || picture.empty()) return;
    // Limited again: the selection may have been made on a picture of another size.
    const int x1 = std::clamp(std::min(selection.X1, selection.X2), 0, picture.width() - 1);
    const int y1 = std::clamp(std::min(selection.Y1, selection.Y2), 0, picture.height() - 1);
    // The lower bound x1 keeps x2 >= x1 even for a stale selection, so the result is at least 1 x
    // 1.
    const int x2 = std::clamp(std::max(selection.X1, selection.X2), x1, picture.width() - 1);
    const int y2 = std::clamp(std::max(selection.Y1, selection.Y2), y1, picture.height() - 1);
    editing_detail::Ensure24Bit(picture);
    Raster result(x2 - x1 + 1, y2 - y1 + 1);
    const std::size_t bytes = std::size_t(result.width()) * 3;
    for (int y = 0; y < result.height(); ++y)
        std::memcpy(result.scanLine(y), picture.scanLine(y1 + y) + std::size_t(x1) * 3, bytes);
    picture = std::move(result);
}

void CropRect(Raster& picture, int x, int y, int width, int height) {
    if (width == 0 || height == 0) return;
    // For example, x 10 and width 5 select columns 10..14. A width of 1 gives x1 = x2, so
    // SelectRect returns no selection and the picture stays unchanged.
    const Selection s = SelectRect(picture, x, y, (long long)x + width - 1, (long long)y + height - 1);
    CropToSelection(picture, s);
}

} // namespace kv
