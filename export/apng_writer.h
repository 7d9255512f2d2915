// Animated PNG: the first frame whole (also what viewers without animation show), then for
// each change only the rectangle that changed, replacing those pixels (blend "source",
// dispose "none"), so every shown frame is exact. Compressed by libpng.
#pragma once
#include "export/animation_clip.h"

#include <cstdint>
#include <vector>

namespace kv {

std::vector<std::uint8_t> EncodeApng(const AnimationClip& clip, int loop);

} // namespace kv
