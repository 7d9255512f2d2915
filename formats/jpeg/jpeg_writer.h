// The JPEG writer over libjpeg(-turbo): RGB, grey, YCbCr, and the inverted CMYK form
// (stored as CMYK or YCCK with the Adobe marker).
#pragma once
#include "core/raster.h"
#include "formats/write_options.h"

namespace kv {

class Stream;
struct PictureParams;

// Writes `picture` at the stream's position, reading JpegColorSpace, JpegQuality,
// JpegDctMethod, JpegOptimalHuffman, JpegSmoothing, JpegProgressive and the resolution
// (96 dpi when the record holds none). Library errors and stream errors throw
// WriteError; returns false when aborted (the stream then holds an unfinished file).
bool WriteJpeg(Stream& s, const Raster& picture, const PictureParams& params, const WriteProgress& progress = {});

} // namespace kv
