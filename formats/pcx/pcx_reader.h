// ZSoft PCX decoder: 1, 4 and 8 bits in one plane, 24 bits in three planes, 16 colours
// in four 1-bit planes, uncompressed or run-length.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kv {

struct PictureParams;

// The picture (Indexed1 for one 1-bit plane, else Bgr24), or nothing when the header is
// not one we read or the data runs short: PCX sets the loader's aborted flag then and
// raises no error. Records resolution, palette, bits per sample and samples per pixel.
std::optional<Raster> DecodePcx(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
