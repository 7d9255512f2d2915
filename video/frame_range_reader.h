// Frames N..M (every K-th) of a video read in one forward pass: one seek to the key frame
// before N, then decoding on, each frame numbered as Go to frame numbers it. For saving a
// range of a video (kelvora-cli gif, capturing a range in the window).
#pragma once
#include "video/media_player.h"

#include "core/raster.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace kv {

class VideoDecoder;

// Which frames of a video to take: from, from + every, ... while at most `to`.
struct FrameRange {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t every = 1;
    // How many frames the range holds (0 when from > to or every < 1); no overflow.
    std::int64_t count() const;
};

class FrameRangeReader {
public:
    // Opens `path` without its sound; throws BackendError as the player's open does.
    explicit FrameRangeReader(const std::filesystem::path& path);
    ~FrameRangeReader();
    FrameRangeReader(const FrameRangeReader&) = delete;
    FrameRangeReader& operator=(const FrameRangeReader&) = delete;

    const VideoFormat& format() const;
    // The frame count the backend reports for the file (the seeking bar's range).
    std::int64_t frameCount() const;

    // Hands each frame of `range` to `take` in order, as the picture Capture takes after
    // Go to frame n (24-bit, the video's size); `take` returns false to stop. Frames
    // past the decodable end are the last frame there is. Returns how many were handed on.
    using Take = std::function<bool(std::int64_t n, Raster&& picture)>;
    std::int64_t read(const FrameRange& range, const Take& take);

private:
    std::unique_ptr<VideoDecoder> decoder_;
};

} // namespace kv
