// Taking frames for the commands that save animations: pictures as Add an image sequence
// makes them frames, and ranges of a video's frames.
#pragma once
#include "composer/composition.h"
#include "core/raster.h"
#include "video/frame_range_reader.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace kv::cli {

struct Args;

// A picture as Add an image sequence makes it a frame: loaded by extension (a file the
// loader does not know is refused like a damaged one), then written as the frame file the
// work image writes and read back (a palette picture's frame file need not give back its
// exact colours).
Raster LoadSequencePicture(const std::filesystem::path& path);

// Opens a video for reading frames from..to (every `every`-th) forward, refusing a range
// that ends past its last frame.
std::unique_ptr<FrameRangeReader> OpenVideoRange(const std::filesystem::path& video, const FrameRange& range);

// --from N --to M [--every K]: frames of the one VIDEO argument; nothing when none is given.
std::optional<FrameRange> ParseVideoRange(const Args& a);

// --background and --stretch; `size` is --size's canvas size when given.
CanvasParams ParseCanvasOptions(const Args& a, std::optional<std::pair<int, int>>& size);

// "--delays MS,MS,...": each frame's own delay in milliseconds, in the order the frames are
// written (no range check).
std::vector<int> ParseDelayList(const std::string& text);

} // namespace kv::cli
