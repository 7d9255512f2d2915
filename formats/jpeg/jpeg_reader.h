// JPEG decoder over libjpeg: grey, RGB/YCbCr, CMYK and YCCK files.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture. libjpeg's fatal errors become LoadError carrying its message; a
// file that ends early gives what libjpeg decoded (the rest is grey).
Raster DecodeJpeg(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
