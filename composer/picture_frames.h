// Pictures entering the animation frame list as new frame files: a picture file loaded
// by extension (Add image, Add an image sequence, kelvora-cli gif) and the frames a
// command already holds in memory.
#pragma once
#include "composer/composition.h"
#include "composer/frame_list.h"

#include <cstdint>
#include <filesystem>

namespace kv {

class Workspace;
class PictureLoader;

// Loads `path` into `io` (the work image) and writes it as animation frame `number`
// through the work image's writer (protocol 2: working name, then stored name). Raises
// LoadError naming the file when it cannot be loaded; nothing is written then.
Raster LoadPictureAsFrame(const Workspace& workspace, PictureLoader& io, const std::filesystem::path& path, int number);

// Add an image sequence, one file: the picture becomes frame nextAnimationNumber and is
// appended with offsets 0, 0; with an empty list the global size becomes its size.
void AppendPictureFile(const Workspace& workspace, PictureLoader& io, const std::filesystem::path& path,
                       AnimationFrameList& list, CanvasParams& params, std::int32_t& nextAnimationNumber);

} // namespace kv
