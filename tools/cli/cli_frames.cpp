/*
 * Turns command-line input into frames for the animation commands. A picture is loaded and, unless
 * it is already a 24-bit Bgr24 frame, written as an in-memory BMP frame file and decoded back, so
 * it carries what a frame file would hold. ParseVideoRange, ParseCanvasOptions and ParseDelayList
 * turn options into a FrameRange, CanvasParams and per-frame delays, raising UsageError for bad
 * values. OpenVideoRange opens a reader and checks the range end against the video's frame count.
 * Backend failures become a LoadError that names the file.
 */
#include "tools/cli/cli_frames.h"

#include "tools/cli/cli_common.h"
#include "tools/cli/cli_video.h"

#include "core/errors.h"
#include "core/stream.h"
#include "formats/bmp/bmp_picture_writer.h"
#include "formats/bmp/bmp_reader.h"
#include "formats/picture_loader.h"

#include <sstream>

namespace kv::cli {

Raster LoadSequencePicture(const std::filesystem::path& path) {
    PictureLoader workImage;
    Raster picture;
    // A failed load and a load that yields an empty raster are refused alike, so callers never get
    // a zero-size picture.
    if (!workImage.loadFromFile(path, picture) || picture.empty())
        throw LoadError(path.string() + ": not a picture file that can be loaded");
    PictureParams params = workImage.params;
    // A 24-bit frame file holds the picture's own pixels: nothing to go through.
    if (BmpDepthFor(params) == 24 && picture.pixelFormat() == PixelFormat::Bgr24) return picture;
    params.dpiX = params.dpiY = 0; // frame files carry no resolution
    MemoryStream frameFile;
    // The picture is encoded with the depth its load recorded, so the decoded result shows any
    // loss the frame file brings, such as palette reduction.
    WriteBmpWithParams(frameFile, picture, params);
    return DecodeBmp(frameFile.data().data(), frameFile.data().size());
}

std::unique_ptr<FrameRangeReader> OpenVideoRange(const std::filesystem::path& video, const FrameRange& range) {
    std::unique_ptr<FrameRangeReader> reader;
    try {
        reader = std::make_unique<FrameRangeReader>(video);
    } catch (const BackendError& e) {
        throw LoadError(video.string() + ": " + e.what());
    }
    // Only the end is checked because ParseVideoRange guarantees from <= to: with 100 frames, --to
    // 99 passes and --to 100 is refused.
    CheckFrameExists(video, range.to, reader->frameCount());
    return reader;
}

std::optional<FrameRange> ParseVideoRange(const Args& a) {
    if (!a.has("--from") && !a.has("--to") && !a.has("--every")) return std::nullopt;
    if (a.positional.size() != 1) throw UsageError("--from/--to take frames of one VIDEO");
    if (!a.has("--from") || !a.has("--to")) throw UsageError("a VIDEO needs --from N and --to M");
    FrameRange range;
    range.from = ParseInt(a.value("--from"), "--from");
    range.to = ParseInt(a.value("--to"), "--to");
    if (a.has("--every")) range.every = ParseInt(a.value("--every"), "--every");
    // Equal bounds are allowed and give one frame, for example --from 7 --to 7, while --from 5
    // --to 3 is refused.
    if (range.from < 0 || range.to < range.from) throw UsageError("--from and --to need 0 <= N <= M");
    if (range.every < 1) throw UsageError("--every must be 1 or more");
    return range;
}

CanvasParams ParseCanvasOptions(const Args& a, std::optional<std::pair<int, int>>& size) {
    CanvasParams params;
    if (a.has("--background")) params.background = ParseRgb(a.value("--background"));
    params.stretch = a.has("--stretch");
    if (a.has("--size")) {
        size = ParseSize(a.value("--size"));
        if (size->first > 10000 || size->second > 10000) throw UsageError("--size is at most 10000x10000");
    }
    return params;
}

std::vector<int> ParseDelayList(const std::string& text) {
    std::vector<int> delays;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) delays.push_back(ParseInt(item, "--delays"));
    // Empty text produces no items, so it lands here; a trailing comma adds no empty item, because
    // getline yields none after the last separator.
    if (delays.empty()) throw UsageError("--delays needs at least one delay");
    return delays;
}

} // namespace kv::cli
