// kelvora-cli frames and the video line of kelvora-cli info.
#include "tests/video/video_fixtures.h"

#include "formats/bmp/bmp_reader.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

namespace kv {
namespace {

using test::Quote;

// Runs the command-line tool at KV_CLI with the given arguments. Standard error is merged into
// standard output, so error messages end up in the returned text; the exit status is written to
// *status.
std::string Cli(const std::string& args, int* status) {
    std::string out;
    *status = test::run(std::string(KV_CLI) + " " + args + " 2>&1", &out);
    return out;
}

TEST(VideoCliFrames, WritesTheRequestedFramesAsGotoFrameAndCaptureDo) {
    test::TempDir t;
    for (const auto& v : test::TestVideos()) {
        SCOPED_TRACE(v.name);
        const auto out = t / v.name;
        int status;
        // The frames are requested in the scrambled order 17, 0, 29, 4, so both forward and
        // backward jumps happen. Each output file is named after the index requested, not after
        // the order in which it was asked for.
        const std::string text = Cli("frames " + Quote(v.path) + " " + Quote(out) +
                                         " --frame 17 --frame 0 --frame 29 --frame 4",
                                     &status);
        ASSERT_EQ(status, 0) << text;
        for (int n : {17, 0, 29, 4}) {
            // IdentifyFrame maps a decoded picture back to its index in the source video, so each
            // file must hold exactly the frame its name promises.
            const Raster b = LoadBmpFile(out / ("frame" + std::to_string(n) + ".bmp"));
            EXPECT_EQ(test::IdentifyFrame(v.path, b), n) << n;
        }
        // Exactly four directory entries means the tool left nothing else behind, such as
        // partially written or temporary files.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 4)
            << "only the frame files, no temporary leftovers";
    }
}

TEST(VideoCliFrames, WithoutFrameOptionsWritesEveryFrame) {
    test::TempDir t;
    const auto& v = test::TestVideos()[2];
    int status;
    // With no --frame option the whole video is written under the same frameN.bmp naming.
    const std::string text = Cli("frames " + Quote(v.path) + " " + Quote(t / "all"), &status);
    ASSERT_EQ(status, 0) << text;
    for (int n = 0; n < test::kVideoFrames; ++n)
        EXPECT_EQ(test::IdentifyFrame(v.path, LoadBmpFile(t / "all" / ("frame" + std::to_string(n) + ".bmp"))), n);
    // The video has frames 0..29, so frame30.bmp must not exist; the tool writes no file past the
    // last decodable frame.
    EXPECT_FALSE(std::filesystem::exists(t / "all" / "frame30.bmp"));
}

// Every row length, every frame, byte for byte as the ffmpeg tool decodes it.
class VideoCliFrameSizes : public ::testing::TestWithParam<test::SizeCase> {};

TEST_P(VideoCliFrameSizes, EveryFrameIsFfmpegsDecoding) {
    const test::SizeCase c = GetParam();
    const auto video = test::MakeSizeCaseVideo(c);
    // The reference frames are packed 24-bit rows, where row y starts at byte y*width*3, as the
    // comparison below indexes them.
    const auto& refs = test::ReferenceFrames(video, c.width, c.height);
    ASSERT_GE(refs.size(), 3u);
    test::TempDir t;
    int status;
    const std::string text = Cli("frames " + Quote(video) + " " + Quote(t / "all"), &status);
    ASSERT_EQ(status, 0) << text;
    for (std::size_t n = 0; n < refs.size(); ++n) {
        const Raster b = LoadBmpFile(t / "all" / ("frame" + std::to_string(n) + ".bmp"));
        ASSERT_EQ(b.width(), c.width);
        ASSERT_EQ(b.height(), c.height);
        // Only the width*3 pixel bytes of each scan line are compared, so any padding at the end
        // of a bitmap row does not count. Widths that do not fill whole words are exactly where a
        // conversion could slip.
        for (int y = 0; y < c.height; ++y)
            ASSERT_TRUE(std::equal(b.scanLine(y), b.scanLine(y) + c.width * 3,
                                   refs[n].data() + std::size_t(y) * c.width * 3))
                << "frame " << n << " row " << y;
    }
    // One past the reference count must be missing, so the tool writes exactly as many frames as
    // ffmpeg decodes.
    EXPECT_FALSE(std::filesystem::exists(t / "all" / ("frame" + std::to_string(refs.size()) + ".bmp")));
}

INSTANTIATE_TEST_SUITE_P(Table, VideoCliFrameSizes, ::testing::ValuesIn(test::SizeCases()),
                         [](const auto& info) { return test::SizeCaseName(info.param); });

// gif from a video: frames N..M, every K-th, as Go to frame and Capture take them; the
// GIF, decoded by FFmpeg, holds exactly those frames in order.
TEST(VideoCliGif, TakesFramesFromToEveryOfAVideo) {
    test::TempDir t;
    for (const auto& v : test::TestVideos()) {
        SCOPED_TRACE(v.name);
        const auto out = t / (v.name + ".gif");
        int status;
        const std::string text =
            Cli("gif --delay 100 -o " + Quote(out) + " " + Quote(v.path) + " --from 3 --to 27 --every 8", &status);
        ASSERT_EQ(status, 0) << text;
        std::string raw;
        // The GIF is decoded to raw bgr24 with passthrough timing, so each stored GIF frame comes
        // out exactly once and none is duplicated to fill a constant rate.
        ASSERT_EQ(test::run("ffmpeg -v error -nostdin -i " + Quote(out) +
                                " -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -",
                            &raw),
                  0);
        const std::size_t frameBytes = std::size_t(test::kVideoWidth) * test::kVideoHeight * 3;
        // Four frames of width*height*3 bytes each; any other size means frames were added or
        // dropped.
        ASSERT_EQ(raw.size(), 4 * frameBytes);
        const int expected[] = {3, 11, 19, 27};
        for (int i = 0; i < 4; ++i) {
            // The packed raw rows are copied row by row into a Raster, because its scan lines are
            // addressed separately rather than as one contiguous block.
            Raster b(test::kVideoWidth, test::kVideoHeight);
            for (int y = 0; y < test::kVideoHeight; ++y)
                std::memcpy(b.scanLine(y), raw.data() + std::size_t(i) * frameBytes + std::size_t(y) * test::kVideoWidth * 3,
                            std::size_t(test::kVideoWidth) * 3);
            EXPECT_EQ(test::IdentifyFrame(v.path, b), expected[i]) << "GIF frame " << i;
        }
    }
    const auto& v = test::TestVideos()[0].path;
    int status;
    // Option errors end with status 2: from after to, a step of zero, a negative start, and --to
    // without --from.
    for (const char* bad : {" --from 5 --to 2", " --from 0 --to 3 --every 0", " --from -1 --to 3", " --to 3"}) {
        Cli("gif -o " + Quote(t / "x.gif") + " " + Quote(v) + bad, &status);
        EXPECT_EQ(status, 2) << bad;
    }
    // --to 30 is valid syntax but lies beyond the last frame, 29. It fails at run time with status
    // 1 and must leave no partial GIF behind.
    const std::string text = Cli("gif -o " + Quote(t / "x.gif") + " " + Quote(v) + " --from 0 --to 30", &status);
    EXPECT_EQ(status, 1) << text;
    EXPECT_FALSE(std::filesystem::exists(t / "x.gif"));
}

// Frame N is the N-th picture FFmpeg decodes, also after a time the index skips; the
// frame count is what decodes.
TEST(VideoCliFrames, AviIndexSkippingATimeNumbersTheFramesThatDecode) {
    const auto video = test::MakeAviSkippingATime();
    // The reference count is what ffmpeg actually decodes from this file, not what its index
    // promises.
    ASSERT_EQ(test::ReferenceFrames(video).size(), std::size_t(test::kSkippingFrames));
    test::TempDir t;
    int status;
    const std::string text = Cli("frames " + Quote(video) + " " + Quote(t / "o") +
                                     " --frame 0 --frame 1 --frame 2 --frame 17 --frame 29",
                                 &status);
    ASSERT_EQ(status, 0) << text;
    for (int n : {0, 1, 2, 17, 29})
        EXPECT_EQ(test::IdentifyFrame(video, LoadBmpFile(t / "o" / ("frame" + std::to_string(n) + ".bmp"))), n) << n;
    // info reports the same line as for the regular test videos, so its frame count also follows
    // what decodes.
    EXPECT_EQ(Cli("info " + Quote(video), &status), "64x48 30 1200\n");
}

// The frames a GIF holds, as FFmpeg decodes it (24-bit rows of width x height).
std::vector<std::string> GifFrames(const std::filesystem::path& gif, int width, int height) {
    std::string raw;
    EXPECT_EQ(test::run("ffmpeg -v error -nostdin -i " + Quote(gif) + " -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -",
                        &raw),
              0);
    const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 3;
    std::vector<std::string> frames;
    // Only whole frames are cut from the raw output; a trailing remainder is not turned into a
    // frame but is caught by the modulo check below.
    for (std::size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes) frames.push_back(raw.substr(at, frameBytes));
    EXPECT_EQ(raw.size() % frameBytes, 0u);
    return frames;
}

// --every larger than what is left of the range takes the first frame alone (the step
// once overflowed and wrapped round to frames before it).
TEST(VideoCliGif, EveryBeyondTheRangeTakesOneFrame) {
    const std::filesystem::path video = std::filesystem::path(KV_REGRESSIONS) / "video_200_frames_for_every_intmax.mp4";
    test::TempDir t;
    struct Row {
        const char* range;
        std::size_t frames;
    };
    // Starting at 100 with a step of 2147483647 would pass INT_MAX if added in int, so only frame
    // 100 may be taken. From 190 every 5 takes 190 and 195, because 200 lies beyond 199.
    for (const Row& row : {Row{"--from 100 --to 199 --every 2147483647", 1}, Row{"--from 0 --to 199 --every 2147483646", 1},
                           Row{"--from 190 --to 199 --every 5", 2}}) {
        SCOPED_TRACE(row.range);
        int status;
        const std::string text =
            Cli("gif --delay 100 -o " + Quote(t / "e.gif") + " " + Quote(video) + " " + row.range, &status);
        ASSERT_EQ(status, 0) << text;
        // The regression video is decoded at 320x240, and only the number of GIF frames is
        // checked.
        EXPECT_EQ(GifFrames(t / "e.gif", 320, 240).size(), row.frames);
    }
}

TEST(VideoCliFrames, Errors) {
    test::TempDir t;
    const auto& v = test::TestVideos()[0].path;
    int status;
    // A frame index past the end fails at run time with status 1, while -1 is rejected as a usage
    // error with status 2.
    std::string text = Cli("frames " + Quote(v) + " " + Quote(t / "o") + " --frame 30", &status);
    EXPECT_EQ(status, 1) << text;
    text = Cli("frames " + Quote(v) + " " + Quote(t / "o") + " --frame -1", &status);
    EXPECT_EQ(status, 2) << text;
    text = Cli("frames " + Quote(t / "missing.avi") + " " + Quote(t / "o"), &status);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("missing.avi"), std::string::npos) << text;
    // The message names the missing file and carries an error code in parentheses beginning with
    // "($".
    EXPECT_NE(text.find("($"), std::string::npos) << text;
    // Leaving out the output directory is a usage error.
    text = Cli("frames " + Quote(v), &status);
    EXPECT_EQ(status, 2) << text;
}

TEST(VideoCliInfo, VideoLineForVideosOnly) {
    for (const auto& v : test::TestVideos()) {
        int status;
        EXPECT_EQ(Cli("info " + Quote(v.path), &status), "64x48 30 1200\n") << v.name;
        EXPECT_EQ(status, 0);
    }
    // Still pictures are not videos, whatever FFmpeg could make of them.
    test::TempDir t;
    for (const char* name : {"p.bmp", "p.png", "p.jpg"}) {
        // ffmpeg writes a one-frame 32x16 picture in each format, chosen by file extension.
        ASSERT_EQ(test::run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=32x16 -frames:v 1 " + Quote(t / name)), 0);
        int status;
        const std::string text = Cli("info " + Quote(t / name), &status);
        // The pattern matches the video form "WxH n n" anywhere in the text, so none of the still
        // pictures may yield a video line.
        EXPECT_FALSE(std::regex_search(text, std::regex("^\\d+x\\d+ \\d+ \\d+$"))) << name << ": " << text;
        // Only the bitmap is checked for its exact info output; the PNG and JPEG results are
        // checked just against the video pattern.
        if (std::string(name) == "p.bmp") {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(text, "32x16 24\n");
        }
    }
}

} // namespace
} // namespace kv
