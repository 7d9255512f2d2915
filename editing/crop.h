// The rectangle selection of an edited picture and CropToSelection, which keeps only the
// selected rectangle.
#pragma once
#include "core/raster.h"

namespace kv {

// A rectangle selection in image pixels, inclusive corners, already limited to the
// picture and ordered (X1 <= X2, Y1 <= Y2) when Active.
struct Selection {
    bool active = false;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int width() const { return active ? X2 - X1 + 1 : 0; }
    int height() const { return active ? Y2 - Y1 + 1 : 0; }
};

// The selection made by dragging from (x1, y1) to (x2, y2): nothing when x1 = x2 or
// y1 = y2 (so a width or height of 1 cannot be selected this way); otherwise the
// corners limited to the picture and ordered. An empty picture gives no selection.
Selection SelectRect(const Raster& picture, long long x1, long long y1, long long x2, long long y2);

// Replaces the picture by the selected rectangle; no selection leaves it as it is.
// A selection that no longer fits the picture is limited to it first.
void CropToSelection(Raster& picture, const Selection& selection);

// Apply's crop of the rectangle X, Y, W, H: selects (X, Y) to (X + W - 1, Y + H - 1) and
// crops, so a rectangle reaching beyond the picture is cut at its edges. W or H equal
// to 0 leaves the picture unchanged.
void CropRect(Raster& picture, int x, int y, int width, int height);

} // namespace kv
