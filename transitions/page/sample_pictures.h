// The two fixed pictures of the transition sample dialog, drawn in code: a landscape and
// a coloured pattern, 150 x 109 each, of at most 256 colours, handed out as 24-bit.
#pragma once
#include "core/raster.h"

namespace kv {

constexpr int kSamplePictureWidth = 150;
constexpr int kSamplePictureHeight = 109;

// "first image": sky, sun, mountains, hills and a lake.
Raster FirstSamplePicture();
// "second image": a checkerboard of warm and cool squares under coloured rings.
Raster SecondSamplePicture();

} // namespace kv
