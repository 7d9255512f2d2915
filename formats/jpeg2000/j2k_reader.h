// JPEG 2000 decoder over OpenJPEG: the JP2 file format and the bare code stream.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct TIOParamsVals;

// A pf24bit picture from 1 (grey), 3 (RGB or sYCC) or 4 components (the fourth, alpha,
// ignored). OpenJPEG's error callback text becomes the ELoadError's message.
TBitmap DecodeJpeg2000(const std::uint8_t* data, std::size_t size, bool codeStream, TIOParamsVals& params);

} // namespace kv
