// Portable bitmap, graymap and pixmap decoder: P1 to P6, plain and raw, maxval up to
// 65535.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// Indexed1 for PBM (palette white, black), Bgr24 otherwise. Throws LoadError.
Raster DecodePnm(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
