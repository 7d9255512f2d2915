// Windows metafile (WMF, with or without the placeable header) and enhanced metafile
// (EMF) decoder: the common drawing records are drawn with QPainter at the metafile's
// own size; records it does not draw are skipped.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture on a white background. Throws LoadError on a damaged header or a
// record that runs past the end of the file.
Raster DecodeMetafile(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
