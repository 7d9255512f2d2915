// PNG decoder over libpng: every colour type and bit depth, interlaced or not, with
// transparency flattened over white.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture. libpng's errors become LoadError carrying its message.
Raster DecodePng(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
