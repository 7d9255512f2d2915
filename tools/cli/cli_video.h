// Opening a video for the commands that take frames from it: silent, paused, frame checks.
#pragma once
#include "video/video_source.h"

#include <cstdint>
#include <filesystem>

namespace kv::cli {

// Renders `video` in `source` (built without sound) and pauses it, so each frame taken is
// the one sought. A file the backend refuses is a load error naming the file.
OpenedVideo OpenPaused(VideoSource& source, const std::filesystem::path& video);

// Refuses frame `n` of a video of `count` frames when it lies past the last one.
void CheckFrameExists(const std::filesystem::path& video, std::int64_t n, std::int64_t count);

} // namespace kv::cli
