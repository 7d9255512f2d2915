// TIFF decoder: the first image of the file, in strips or tiles, uncompressed, PackBits,
// LZW (through the installed TIFF LZW routine), CCITT modified Huffman, Group 3 1D/2D
// and Group 4, horizontal predictor; 1, 2, 4, 8 and 16-bit grey and palette, RGB, CMYK.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture (Indexed1 for bilevel files). Throws LoadError on what it cannot
// read, and when LZW data arrives without an LZW routine installed.
Raster DecodeTiff(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
