// Flip: mirror a picture in place, left-right or top-bottom.
#pragma once
#include "core/raster.h"

namespace kv {

enum class FlipDirection { Horizontal, Vertical };

// Horizontal: target (x, y) = source (W - 1 - x, y). Vertical: target row y = source
// row H - 1 - y. An empty picture is left as it is.
void Flip(Raster& picture, FlipDirection direction);

} // namespace kv
