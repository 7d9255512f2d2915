// Animated WebP through libwebp's animation encoder.
#pragma once
#include "export/animation_clip.h"

#include <cstdint>
#include <vector>

namespace kv {

// The whole file in memory. Raises WriteError when libwebp refuses a frame.
std::vector<std::uint8_t> EncodeAnimatedWebp(const AnimationClip& clip, const AnimationSaveOptions& options);

} // namespace kv
