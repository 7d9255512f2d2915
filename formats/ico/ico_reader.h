// Icon and cursor decoder: the largest image of the file, from 1, 4, 8, 24 or 32-bit
// device-independent bitmaps with their AND mask, or from PNG-compressed entries.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture; transparent pixels (AND mask set, or alpha) are shown over white.
// `cursor` only changes the type field the directory must carry (2 instead of 1).
Raster DecodeIcon(const std::uint8_t* data, std::size_t size, bool cursor, PictureParams& params);

} // namespace kv
