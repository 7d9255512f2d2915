// Windows metafile (WMF, with or without the placeable header) and enhanced metafile
// (EMF) decoder: the common drawing records are drawn with QPainter at the metafile's
// own size; records it does not draw are skipped.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct TIOParamsVals;

// A pf24bit picture on a white background. Throws ELoadError on a damaged header or a
// record that runs past the end of the file.
TBitmap DecodeMetafile(const std::uint8_t* data, std::size_t size, TIOParamsVals& params);

} // namespace kv
