// Animated PNG reading: the chunk structure (acTL, fcTL, fdAT and their sequence numbers)
// is read here, each frame's image data is decoded by libpng as a PNG of its own, and the
// frames are laid on the canvas by their dispose and blend operations. A PNG without
// animation is one frame; a default image outside the animation is not shown.
#pragma once
#include "formats/animated_picture.h"

#include <cstddef>
#include <cstdint>

namespace kv {

// Whether `data` starts with the PNG signature.
bool LooksLikePng(const std::uint8_t* data, std::size_t size);

// Hands each shown frame of the file to `sink`. Damaged or hostile files raise LoadError
// (SizeError past the budget of formats/animated_picture.h): before the first frame when
// the chunk structure is wrong, at the frame whose image data is damaged otherwise.
void ReadApng(const std::uint8_t* data, std::size_t size, const AnimationSink& sink);

} // namespace kv
