// kelvora-cli frames and the video line of kelvora-cli info.
#include "tests/video/video_fixtures.h"

#include "formats/bmp/bmp_reader.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <regex>

namespace kv {
namespace {

using test::Quote;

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
        const std::string text = Cli("frames " + Quote(v.path) + " " + Quote(out) +
                                         " --frame 17 --frame 0 --frame 29 --frame 4",
                                     &status);
        ASSERT_EQ(status, 0) << text;
        for (int n : {17, 0, 29, 4}) {
            const Raster b = LoadBmpFile(out / ("frame" + std::to_string(n) + ".bmp"));
            EXPECT_EQ(test::IdentifyFrame(v.path, b), n) << n;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 4)
            << "only the frame files, no temporary leftovers";
    }
}

TEST(VideoCliFrames, WithoutFrameOptionsWritesEveryFrame) {
    test::TempDir t;
    const auto& v = test::TestVideos()[2];
    int status;
    const std::string text = Cli("frames " + Quote(v.path) + " " + Quote(t / "all"), &status);
    ASSERT_EQ(status, 0) << text;
    for (int n = 0; n < test::kVideoFrames; ++n)
        EXPECT_EQ(test::IdentifyFrame(v.path, LoadBmpFile(t / "all" / ("frame" + std::to_string(n) + ".bmp"))), n);
    EXPECT_FALSE(std::filesystem::exists(t / "all" / "frame30.bmp"));
}

TEST(VideoCliFrames, Errors) {
    test::TempDir t;
    const auto& v = test::TestVideos()[0].path;
    int status;
    std::string text = Cli("frames " + Quote(v) + " " + Quote(t / "o") + " --frame 30", &status);
    EXPECT_EQ(status, 1) << text;
    text = Cli("frames " + Quote(v) + " " + Quote(t / "o") + " --frame -1", &status);
    EXPECT_EQ(status, 2) << text;
    text = Cli("frames " + Quote(t / "missing.avi") + " " + Quote(t / "o"), &status);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("missing.avi"), std::string::npos) << text;
    EXPECT_NE(text.find("($"), std::string::npos) << text;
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
        ASSERT_EQ(test::run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=32x16 -frames:v 1 " + Quote(t / name)), 0);
        int status;
        const std::string text = Cli("info " + Quote(t / name), &status);
        EXPECT_FALSE(std::regex_search(text, std::regex("^\\d+x\\d+ \\d+ \\d+$"))) << name << ": " << text;
        if (std::string(name) == "p.bmp") {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(text, "32x16 24\n");
        }
    }
}

} // namespace
} // namespace kv
