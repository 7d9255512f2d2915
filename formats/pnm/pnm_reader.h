// Portable bitmap, graymap and pixmap decoder: P1 to P6, plain and raw, maxval up to
// 65535.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct TIOParamsVals;

// pf1bit for PBM (palette white, black), pf24bit otherwise. Throws ELoadError.
TBitmap DecodePnm(const std::uint8_t* data, std::size_t size, TIOParamsVals& params);

} // namespace kv
