// Small test videos made with the ffmpeg tool, and their frames decoded by it as the
// independent reference: every frame shows its index as grey levels.
#pragma once
#include "core/raster.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

struct TestVideo {
    std::string name;            // "mpeg4_avi", ...
    std::filesystem::path path;
    bool HasSound;
};

constexpr int kVideoWidth = 64;
constexpr int kVideoHeight = 48;
constexpr int kVideoFrames = 30; // at 25 frames per second: 1.2 s

// MPEG-4 Part 2 in AVI, MPEG-1 with an MP2 sound track in .mpg, H.264 in AVI; made once
// per test program (GOPs of 10 to 12 frames with B-frames, so seeks land between key frames).
const std::vector<TestVideo>& TestVideos();
// A video of another size (no B-frames), made on request in the same folder.
std::filesystem::path MakeSizedVideo(int width, int height);

// An MPEG-1 program stream of 352x288 and 100 frames whose pictures are large enough
// that every one starts its own packet (as in real files): seeking near both ends.
std::filesystem::path MakeLargeMpeg();
constexpr int kLargeWidth = 352, kLargeHeight = 288, kLargeFrames = 100;

// An MPEG-4 AVI with an MP3 sound track whose index skips the time of frame 1 (the
// muxer drops that picture but its header still counts it): 31 frames claimed, 30 decode.
std::filesystem::path MakeAviSkippingATime();
constexpr int kSkippingFrames = 30;

// Videos of awkward sizes: rows of every length modulo the decoders' and the scaler's
// alignments. Each holds a few frames of a colourful moving pattern.
enum class SizeCodec { Ffv1Avi, Mpeg4Avi, H264Mp4, RawBgrAvi };
struct SizeCase {
    int width;
    int height;
    SizeCodec Codec;
};
const std::vector<SizeCase>& SizeCases();
std::string SizeCaseName(const SizeCase& c); // "w202_h150_mpeg4"
std::filesystem::path MakeSizeCaseVideo(const SizeCase& c);

// The frames of `video` as the ffmpeg tool decodes them (24-bit BGR, rows from the top).
const std::vector<std::vector<std::uint8_t>>& ReferenceFrames(const std::filesystem::path& video,
                                                              int width = kVideoWidth, int height = kVideoHeight);

// Reference frame `index` of `video` as a picture.
Raster ReferenceBitmap(const std::filesystem::path& video, int index);

// The index of the reference frame `picture` matches (every pixel within 6 levels), or
// -1 when it matches none or more than one.
int IdentifyFrame(const std::filesystem::path& video, const Raster& picture);
// The same for the large MPEG file.
int IdentifyLargeFrame(const std::filesystem::path& video, const Raster& picture);

} // namespace kv::test
