// Flip: mirror a picture in place, left-right or top-bottom.
#pragma once
#include "core/raster.h"

namespace kv {

enum class TFlipDirection { Horizontal, Vertical };

// Horizontal: target (x, y) = source (W - 1 - x, y). Vertical: target row y = source
// row H - 1 - y. An empty picture is left as it is.
void Flip(TBitmap& picture, TFlipDirection direction);

} // namespace kv
