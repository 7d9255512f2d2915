// The PNG writer over libpng: RGB, 1-bit grey, and a 256-entry palette whose entry 0 is
// the background colour.
#pragma once
#include "core/raster.h"
#include "formats/write_options.h"

namespace kv {

class Stream;
struct PictureParams;

// Writes `picture` at the stream's position, reading BitsPerSample, SamplesPerPixel,
// PngInterlaced, PngBackground, PngFilter, PngCompression and the resolution (96 dpi
// when the record holds none). Library and stream errors throw WriteError
// ("Error on creating PNG" for the library's). Returns false when aborted.
bool WritePng(Stream& s, const Raster& picture, const PictureParams& params, const WriteProgress& progress = {});

} // namespace kv
