// Truevision TGA decoder: colour-mapped, true-colour and grey pictures (types 1, 2, 3
// and their run-length forms 9, 10, 11), 8, 15, 16, 24 and 32 bits, 1-bit grey, any
// row and column order.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture (Indexed1 for 1-bit grey files). Throws LoadError on damage.
Raster DecodeTga(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
