// Animated WebP reading through libwebp's demuxer and animation decoder, which lay the
// frames on the canvas by their blend and dispose methods. A still WebP is one frame.
#pragma once
#include "formats/animated_picture.h"

#include <cstddef>
#include <cstdint>

namespace kv {

// Whether `data` starts like a WebP file (a RIFF container of type WEBP).
bool LooksLikeWebp(const std::uint8_t* data, std::size_t size);

// Hands each shown frame of the file to `sink`. Damaged or hostile files raise LoadError
// (SizeError past the budget of formats/animated_picture.h) before the first frame when
// the container is wrong, at the frame whose bitstream is damaged otherwise.
void ReadAnimatedWebp(const std::uint8_t* data, std::size_t size, const AnimationSink& sink);

} // namespace kv
