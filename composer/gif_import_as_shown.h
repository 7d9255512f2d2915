// Import as shown: every image of a GIF becomes a whole animation frame holding the
// logical screen as a viewer shows it then (the images before, disposal, transparency),
// at offsets 0, 0, so optimised GIFs that store only changed rectangles import intact.
#pragma once
#include "composer/composition.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kv {

class Workspace;

// Loads `path` (the reader's errors propagate; entries appended before stay), grows the
// global size to the logical screen and appends one 24-bit frame per image that has
// image data. Where no image has drawn yet, or an image is disposed of to the background,
// the screen shows `params.background`. `beforeFrame` runs once per image on the
// calling thread.
void ImportGifFileAsShown(const Workspace& workspace, const std::filesystem::path& path, std::vector<FrameEntry>& list,
                          CanvasParams& params, std::int32_t& nextAnimationNumber,
                          const std::function<void()>& beforeFrame = {}, std::vector<int>* delaysMs = nullptr);

} // namespace kv
