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
    if (!workImage.loadFromFile(path, picture) || picture.empty())
        throw LoadError(path.string() + ": not a picture file that can be loaded");
    PictureParams params = workImage.params;
    // A 24-bit frame file holds the picture's own pixels: nothing to go through.
    if (BmpDepthFor(params) == 24 && picture.pixelFormat() == PixelFormat::Bgr24) return picture;
    params.dpiX = params.dpiY = 0; // frame files carry no resolution
    MemoryStream frameFile;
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
    CheckFrameExists(video, range.to, reader->frameCount());
    return reader;
}

std::vector<int> ParseDelayList(const std::string& text) {
    std::vector<int> delays;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) delays.push_back(ParseInt(item, "--delays"));
    if (delays.empty()) throw UsageError("--delays needs at least one delay");
    return delays;
}

} // namespace kv::cli
