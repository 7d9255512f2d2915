// JPEG decoder over libjpeg: grey, RGB/YCbCr, CMYK and YCCK files.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct TIOParamsVals;

// A pf24bit picture. libjpeg's fatal errors become ELoadError carrying its message; a
// file that ends early gives what libjpeg decoded (the rest is grey).
TBitmap DecodeJpeg(const std::uint8_t* data, std::size_t size, TIOParamsVals& params);

} // namespace kv
