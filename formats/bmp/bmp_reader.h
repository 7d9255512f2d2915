// The BMP reader: 1, 4, 8 and 24 bits (plus 16 and 32), uncompressed, RLE8 and RLE4,
// bottom-up or top-down rows. Every size is checked against the file before allocating.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kv {

// Decodes a whole BMP file held in memory. Palette depths give a palette bitmap,
// 16, 24 and 32 bits a Bgr24 one. Throws LoadError on anything it cannot use.
Raster DecodeBmp(const std::uint8_t* data, std::size_t size);
Raster LoadBmpFile(const std::filesystem::path& path);

} // namespace kv
