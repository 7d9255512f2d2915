// The still-picture view of a GIF file: its first image through the GIF document's parser,
// with the image data decoded by the still coder's LZW decoder (lzw/gif_lzw.h), as the
// picture loader wants it.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture of the first image at its own size; the image's colour table (local,
// else global, else a grey ramp) gives the colours. Records bits per sample, the palette,
// the version, the image position, interlacing, transparency and the background colour
// in `params`. Throws LoadError on damage.
Raster DecodeGifStill(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
