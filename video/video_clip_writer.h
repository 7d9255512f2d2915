// MP4 (H.264), WebM (VP9) and Matroska clips through FFmpeg: frames padded to even sizes,
// 4:2:0, each frame stamped with its own time (milliseconds), so the frame rate follows
// the delays.
#pragma once
#include "core/raster.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

enum class VideoClipContainer { Mp4, WebM, Matroska };

struct VideoClipFormat {
    VideoClipContainer container = VideoClipContainer::Mp4;
    int quality = 75; // 1..100, mapped to the encoder's CRF (75: H.264 CRF 23, VP9 CRF 31)
};

// H.264's CRF for a quality 1..100 (VP9's when `vp9`).
int ClipCrf(int quality, bool vp9);

// Writes `frames` (24-bit, one size) shown `delaysMs` each, through a temporary file
// renamed over `path`. Raises WriteError (naming the file when it cannot be created).
void SaveVideoClip(const std::filesystem::path& path, const std::vector<Raster>& frames,
                   const std::vector<int>& delaysMs, const VideoClipFormat& format);

} // namespace kv
