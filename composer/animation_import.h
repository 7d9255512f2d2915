// Import of an animation file of any kind the program reads, told apart by its first bytes
// (not its name): GIF as Import GIF imports it; animated WebP and APNG (a still WebP or PNG
// too) as one whole canvas per shown frame, over the background, at offsets 0, 0.
#pragma once
#include "composer/composition.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kv {

class Workspace;

enum class AnimationFileKind { Unknown, Gif, Webp, Png };

// What the file's first bytes say it is; Unknown also for a file that cannot be opened.
AnimationFileKind DetectAnimationFile(const std::filesystem::path& path);

// Appends the file's frames to `list` (as ImportGifFile for a GIF) and returns each
// appended frame's delay in milliseconds, as stored (0 stays 0). WebP and APNG grow the
// global size to their canvas; transparent pixels show `params.background`. Errors
// propagate as LoadError (an unknown kind names the kinds read); entries appended before
// an error stay. A file whose frames would write more than kMaxImportBytes of frame files
// is refused before any is written. `beforeFrame` runs once per frame on the calling thread.
std::vector<int> ImportAnimationFile(const Workspace& workspace, const std::filesystem::path& path,
                                     std::vector<FrameEntry>& list, CanvasParams& params, std::int32_t& nextAnimationNumber,
                                     const std::function<void()>& beforeFrame = {});

} // namespace kv
