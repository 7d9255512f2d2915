// Test videos and the ffmpeg tool's decoding of them.
#include "tests/video/video_fixtures.h"

#include "tests/support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace kv::test {

namespace {

// Top-left quarter: 8 x index; top-right: 128; bottom half: 255 - 8 x index. The halves
// catch rows turned upside down, the quarters columns mirrored.
const char* kPattern = "format=gray,geq=lum='if(lt(Y\\,H/2)\\,if(lt(X\\,W/2)\\,N*8\\,128)\\,255-N*8)'";

// The generated videos live in the build tree and are made once for all test processes
// (ctest runs each test alone): made under a unique name, then renamed into place.
std::filesystem::path Fixtures() {
    // The lambda runs once per process, creating the folder named by KV_VIDEO_FIXTURES if needed;
    // later calls return the cached path.
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = KV_VIDEO_FIXTURES;
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// An existing file is reused, so only the first test process pays for ffmpeg. The temporary name
// keeps the extension, as in mpeg4.tmp1234.avi, so ffmpeg still picks the container from it, and
// the process id keeps concurrent makers apart.
void Make(const std::string& args, const std::filesystem::path& out) {
    if (std::filesystem::exists(out)) return;
    const std::filesystem::path temp =
        out.parent_path() / (out.stem().string() + ".tmp" + std::to_string(::getpid()) + out.extension().string());
    const std::string cmd = "ffmpeg -v error -nostdin -y " + args + " " + Quote(temp);
    if (run(cmd) != 0) throw std::runtime_error("ffmpeg failed: " + cmd);
    std::filesystem::rename(temp, out);
}

// The source runs 1.2 s at 25 frames per second, giving kVideoFrames (30) pictures. It carries the
// index-coded grey pattern and goes before the codec options.
std::string source(int w, int h) {
    return "-f lavfi -i \"color=c=black:s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=25:d=1.2," +
           kPattern + "\"";
}

} // namespace

// The order of this vector is fixed: index 0 is the MPEG-4 AVI, 1 the MPEG-1 file with its 440 Hz
// sound, and 2 the H.264 AVI, and callers pick videos by these indices. Only the MPEG-1 entry has
// HasSound set.
const std::vector<TestVideo>& TestVideos() {
    static const std::vector<TestVideo> videos = [] {
        const auto dir = Fixtures();
        const std::string src = source(kVideoWidth, kVideoHeight);
        Make(src + " -c:v mpeg4 -q:v 2 -g 10 -bf 2 -pix_fmt yuv420p", dir / "mpeg4.avi");
        Make(src + " -f lavfi -i sine=frequency=440:duration=1.2 -c:v mpeg1video -q:v 2 -g 10 -bf 2"
                   " -pix_fmt yuv420p -c:a mp2",
             dir / "mpeg1.mpg");
        Make(src + " -c:v libx264 -crf 8 -g 12 -bf 3 -pix_fmt yuv420p", dir / "h264.avi");
        return std::vector<TestVideo>{{"mpeg4_avi", dir / "mpeg4.avi", false},
                                       {"mpeg1_mpg_with_sound", dir / "mpeg1.mpg", true},
                                       {"h264_avi", dir / "h264.avi", false}};
    }();
    return videos;
}

// The size is part of the file name, so each size gets its own cached file of three frames.
std::filesystem::path MakeSizedVideo(int width, int height) {
    const auto path = Fixtures() / ("sized" + std::to_string(width) + "x" + std::to_string(height) + ".avi");
    Make(source(width, height) + " -frames:v 3 -c:v mpeg4 -q:v 5 -pix_fmt yuv420p", path);
    return path;
}

std::filesystem::path MakeAviSkippingATime() {
    const auto path = Fixtures() / "skipping.avi";
    Make(source(kVideoWidth, kVideoHeight) +
             " -f lavfi -i sine=frequency=300:duration=1.5 -c:v mpeg4 -q:v 3 -pix_fmt yuv420p -c:a mp3",
         path);
    return path;
}

const std::vector<SizeCase>& SizeCases() {
    using enum SizeCodec;
    static const std::vector<SizeCase> cases = {
        {1, 1, Ffv1Avi},     {1, 3, Mpeg4Avi},    {2, 2, H264Mp4},      {3, 5, Ffv1Avi},
        {4, 4, Ffv1Avi},     {5, 7, RawBgrAvi},   {6, 4, Ffv1Avi},      {7, 3, Mpeg4Avi},    {14, 6, H264Mp4},
        {8, 8, Mpeg4Avi},    {16, 16, H264Mp4},   {17, 9, Ffv1Avi},     {32, 32, Ffv1Avi},
        {33, 31, Mpeg4Avi},  {65, 17, RawBgrAvi}, {202, 150, Mpeg4Avi}, {320, 240, Mpeg4Avi},
        {322, 240, H264Mp4}, {360, 640, H264Mp4}, {250, 2, Ffv1Avi},
    };
    return cases;
}

// kCodec must follow the order of SizeCodec, as it is indexed by the enum's value; {202, 150,
// Mpeg4Avi} gives "w202_h150_mpeg4".
std::string SizeCaseName(const SizeCase& c) {
    static const char* kCodec[] = {"ffv1", "mpeg4", "h264", "raw"};
    return "w" + std::to_string(c.width) + "_h" + std::to_string(c.height) + "_" + kCodec[int(c.Codec)];
}

std::filesystem::path MakeSizeCaseVideo(const SizeCase& c) {
    const char* codec = "";
    const char* ext = ".avi";
    switch (c.Codec) {
    case SizeCodec::Ffv1Avi: codec = "-c:v ffv1 -pix_fmt yuv420p"; break;
    case SizeCodec::Mpeg4Avi: codec = "-c:v mpeg4 -q:v 3 -pix_fmt yuv420p"; break;
    // The comma operator makes this one statement, so only the H.264 case switches the container
    // to .mp4.
    case SizeCodec::H264Mp4: codec = "-c:v libx264 -crf 18 -g 3 -bf 1 -pix_fmt yuv420p", ext = ".mp4"; break;
    case SizeCodec::RawBgrAvi: codec = "-c:v rawvideo -pix_fmt bgr24"; break;
    }
    // 0.16 s at 25 frames per second is 4 frames. Nearest-neighbour scaling keeps the pattern's
    // hard edges.
    const auto path = Fixtures() / (SizeCaseName(c) + ext);
    // The pattern is drawn large and shrunk, as the pattern sources refuse tiny sizes.
    Make("-f lavfi -i testsrc2=s=96x72:r=25:d=0.16 -vf scale=" + std::to_string(c.width) + ":" +
             std::to_string(c.height) + ":flags=neighbor " + codec,
         path);
    return path;
}

std::filesystem::path MakeLargeMpeg() {
    // Worked case: frame 70 has 6 × 8 = 48 in the top-left quarter and 2 × 60 = 120 in the
    // top-right; 100 frames come from 4 s at 25 per second.
    const auto path = Fixtures() / "large.mpg";
    // Index-coded top half as in the small videos (steps of 8 up to frame 31, then the
    // frame's group of 32 in the top-right quarter); noise below makes the pictures big.
    Make("-f lavfi -i \"color=c=black:s=352x288:r=25:d=4,format=gray,geq=lum='if(lt(Y\\,H/2)\\,if(lt(X\\,W/2)\\,"
         "mod(N\\,32)*8\\,trunc(N/32)*60)\\,128+random(1)*60)'\" -c:v mpeg1video -b:v 3M -g 15 -bf 2 -pix_fmt yuv420p",
         path);
    return path;
}

const std::vector<std::vector<std::uint8_t>>& ReferenceFrames(const std::filesystem::path& video, int width,
                                                              int height) {
    // The cache is keyed by the path alone, so later calls for the same video get the frames as
    // split by the first call's size. Map nodes do not move, so the returned reference stays
    // valid.
    static std::map<std::string, std::vector<std::vector<std::uint8_t>>> cache;
    auto it = cache.find(video.string());
    if (it != cache.end()) return it->second;
    std::string raw;
    // Passthrough keeps ffmpeg from dropping or repeating frames to fit a frame rate, so the
    // vector's index is the decoded picture's number.
    if (run("ffmpeg -v error -nostdin -i " + Quote(video) +
                " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -",
            &raw) != 0)
        throw std::runtime_error("ffmpeg could not decode " + video.string());
    const std::size_t frameBytes = std::size_t(width) * height * 3;
    std::vector<std::vector<std::uint8_t>> frames;
    // Trailing bytes short of a whole frame are dropped.
    for (std::size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        frames.emplace_back(raw.begin() + at, raw.begin() + at + frameBytes);
    return cache[video.string()] = std::move(frames);
}

// at() throws for an index past the last decoded frame; each 64-pixel row is 192 bytes copied into
// its scanline.
Raster ReferenceBitmap(const std::filesystem::path& video, int index) {
    const auto& frame = ReferenceFrames(video).at(std::size_t(index));
    Raster b(kVideoWidth, kVideoHeight);
    for (int y = 0; y < kVideoHeight; ++y)
        std::copy_n(frame.data() + std::size_t(y) * kVideoWidth * 3, kVideoWidth * 3, b.scanLine(y));
    return b;
}

namespace {
// A picture of another size or pixel format matches nothing. Otherwise every byte of every frame
// is compared, and a row stops at its first difference over 6 levels.
int Identify(const std::vector<std::vector<std::uint8_t>>& frames, int width, int height, const Raster& picture) {
    if (picture.width() != width || picture.height() != height || picture.pixelFormat() != PixelFormat::Bgr24)
        return -1;
    int found = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        bool same = true;
        for (int y = 0; y < height && same; ++y) {
            const std::uint8_t* row = picture.scanLine(y);
            const std::uint8_t* ref = frames[i].data() + std::size_t(y) * width * 3;
            for (int x = 0; x < width * 3; ++x)
                if (std::abs(int(row[x]) - int(ref[x])) > 6) {
                    same = false;
                    break;
                }
        }
        if (same) {
            // A second matching frame makes the answer ambiguous, so -1 is returned at once.
            if (found >= 0) return -1;
            found = int(i);
        }
    }
    return found;
}
} // namespace

int IdentifyFrame(const std::filesystem::path& video, const Raster& picture) {
    return Identify(ReferenceFrames(video), kVideoWidth, kVideoHeight, picture);
}

// The large file's frames are decoded at 352x288 and cached under its path.
int IdentifyLargeFrame(const std::filesystem::path& video, const Raster& picture) {
    return Identify(ReferenceFrames(video, kLargeWidth, kLargeHeight), kLargeWidth, kLargeHeight, picture);
}

} // namespace kv::test
