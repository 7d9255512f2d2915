// GIF still-image decoder: the first image of a GIF file, decompressed through the
// installed GIF LZW routine.
#pragma once
#include "core/raster.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct PictureParams;

// A Bgr24 picture of the first image at its own size. Throws LoadError on damage and
// when no GIF LZW routine is installed.
Raster DecodeGifStill(const std::uint8_t* data, std::size_t size, PictureParams& params);

} // namespace kv
