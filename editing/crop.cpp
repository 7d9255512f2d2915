// Rectangle selection and CropSel: the selection rule of the crop tool and the copy of
// the selected rows.
#include "editing/crop.h"

#include "editing/ops_common.h"

#include <algorithm>
#include <cstring>

namespace kv {

TSelection SelectRect(const TBitmap& picture, long long x1, long long y1, long long x2, long long y2) {
    TSelection s;
    if (x1 == x2 || y1 == y2 || picture.Empty()) return s;
    const long long w = picture.Width(), h = picture.Height();
    x1 = std::clamp(x1, 0LL, w - 1);
    x2 = std::clamp(x2, 0LL, w - 1);
    y1 = std::clamp(y1, 0LL, h - 1);
    y2 = std::clamp(y2, 0LL, h - 1);
    s.Active = true;
    s.X1 = int(std::min(x1, x2));
    s.X2 = int(std::max(x1, x2));
    s.Y1 = int(std::min(y1, y2));
    s.Y2 = int(std::max(y1, y2));
    return s;
}

void CropSel(TBitmap& picture, const TSelection& selection) {
    if (!selection.Active || picture.Empty()) return;
    // Limited again: the selection may have been made on a picture of another size.
    const int x1 = std::clamp(std::min(selection.X1, selection.X2), 0, picture.Width() - 1);
    const int y1 = std::clamp(std::min(selection.Y1, selection.Y2), 0, picture.Height() - 1);
    const int x2 = std::clamp(std::max(selection.X1, selection.X2), x1, picture.Width() - 1);
    const int y2 = std::clamp(std::max(selection.Y1, selection.Y2), y1, picture.Height() - 1);
    editing_detail::Ensure24Bit(picture);
    TBitmap result(x2 - x1 + 1, y2 - y1 + 1);
    const std::size_t bytes = std::size_t(result.Width()) * 3;
    for (int y = 0; y < result.Height(); ++y)
        std::memcpy(result.ScanLine(y), picture.ScanLine(y1 + y) + std::size_t(x1) * 3, bytes);
    picture = std::move(result);
}

void CropRect(TBitmap& picture, int x, int y, int width, int height) {
    if (width == 0 || height == 0) return;
    const TSelection s = SelectRect(picture, x, y, (long long)x + width - 1, (long long)y + height - 1);
    CropSel(picture, s);
}

} // namespace kv
