// The picture loader's GIF still-image decoder: the GIF codec, a layer above, reads the
// file with its own parser and installs that reader here at start-up.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// Decodes the first image of a GIF file as a Bgr24 picture at its own size and records
// the file's depth, palette and GIF fields in `params`. Throws LoadError on damage.
using GifStillDecoder = Raster (*)(const std::uint8_t* data, std::size_t size, PictureParams& params);

// Null until InstallLzwHooks runs; a load of a ".gif" picture then fails.
extern GifStillDecoder GifStillDecodeHook;

} // namespace kv
