// PNG decoder over libpng: every colour type and bit depth, interlaced or not, with
// transparency flattened over white.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct TIOParamsVals;

// A pf24bit picture. libpng's errors become ELoadError carrying its message.
TBitmap DecodePng(const std::uint8_t* data, std::size_t size, TIOParamsVals& params);

} // namespace kv
