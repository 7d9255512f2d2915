// What ffprobe and ffmpeg see in an AVI file we wrote: the stream's values, the packets'
// key flags and the decoded frames as 24-bit rows.
#pragma once
#include "core/raster.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

struct ProbedAvi {
    bool ok = false;
    std::string codec;     // codec_name
    std::string codecTag;  // codec_tag_string
    int width = 0, height = 0;
    std::string frameRate; // r_frame_rate, e.g. "25/1"
    int frames = 0;        // packets counted
    int keyPackets = 0;    // packets flagged K
};

ProbedAvi ProbeAvi(const std::filesystem::path& file);

// Every frame decoded by ffmpeg as bgr24; empty when ffmpeg fails.
std::vector<Raster> DecodeAvi(const std::filesystem::path& file, int width, int height);

// The file names in `folder` (to see that nothing was left behind).
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

} // namespace kv::test
