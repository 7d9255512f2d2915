// JPEG 2000 decoder over OpenJPEG: the JP2 file format and the bare code stream.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture from 1 (grey), 3 (RGB or sYCC) or 4 components (the fourth, alpha,
// ignored). OpenJPEG's error callback text becomes the LoadError's message.
Raster DecodeJpeg2000(const std::uint8_t* data, std::size_t size, bool codeStream, PictureParams& params);

} // namespace kv
