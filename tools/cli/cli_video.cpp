// Opening a video for the commands that take frames from it.
#include "tools/cli/cli_video.h"

#include "core/errors.h"

#include <string>

namespace kv::cli {

OpenedVideo OpenPaused(VideoSource& source, const std::filesystem::path& video) {
    try {
        source.openFile(video);
    } catch (const BackendError& e) {
        throw LoadError(video.string() + ": " + e.what());
    }
    const OpenedVideo opened = source.startPlayback();
    source.player().pause();
    return opened;
}

void CheckFrameExists(const std::filesystem::path& video, std::int64_t n, std::int64_t count) {
    // Frames count from 0, so the last valid n is count-1: with count 100, n 99 passes and n 100
    // throws, and a count of 0 refuses every frame.
    if (n >= count)
        throw KelvoraError(video.string() + ": frame " + std::to_string(n) + " is beyond its " +
                           std::to_string(count) + " frames");
}

} // namespace kv::cli
