// FrameRangeReader: a range read forward hands on, for every number, exactly the picture
// Go to frame then Capture give for it, on every kind of test video (B-frames, MPEG
// program streams with untimed pictures, an AVI whose index skips a time).
#include "tests/video/video_fixtures.h"

#include "tests/support/test_support.h"
#include "video/frame_range_reader.h"
#include "video/video_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// Go to frame n and Capture, as the window and kelvora-cli did for each frame of a range.
Raster CaptureAt(VideoSource& s, int n) {
    s.seekBar().seekTo(n);
    return s.captureFrame();
}

bool SamePixels(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.pixelFormat() != b.pixelFormat()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (!std::equal(a.scanLine(y), a.scanLine(y) + a.width() * 3, b.scanLine(y))) return false;
    return true;
}

struct RangeCase {
    const char* name;
    std::filesystem::path (*video)();
    FrameRange range;
};

std::filesystem::path Mpeg4Avi() { return test::TestVideos()[0].path; }
std::filesystem::path Mpeg1WithSound() { return test::TestVideos()[1].path; }
std::filesystem::path H264Avi() { return test::TestVideos()[2].path; }

const RangeCase kCases[] = {
    {"mpeg4_every_frame", Mpeg4Avi, {0, 29, 1}},
    {"mpeg4_mid_group_every_3", Mpeg4Avi, {7, 28, 3}},
    {"mpeg1_every_2", Mpeg1WithSound, {1, 29, 2}},
    {"h264_from_a_b_frame", H264Avi, {13, 29, 4}},
    {"h264_one_frame", H264Avi, {21, 21, 1}},
    {"large_mpeg_far_apart", test::MakeLargeMpeg, {5, 99, 31}},
    {"large_mpeg_tail", test::MakeLargeMpeg, {90, 99, 1}},
    {"avi_skipping_a_time", test::MakeAviSkippingATime, {0, 29, 1}},
};

class RangeReader : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeReader, EveryFrameIsWhatGotoFrameShows) {
    const RangeCase& c = GetParam();
    const std::filesystem::path video = c.video();
    PlayerOptions silent;
    silent.sound = false;
    VideoSource source(silent);
    source.openFile(video);
    source.startPlayback();
    source.player().pause();

    FrameRangeReader reader(video);
    EXPECT_EQ(reader.frameCount(), source.frameCount());
    std::vector<std::int64_t> numbers;
    const std::int64_t handed = reader.read(c.range, [&](std::int64_t n, Raster&& picture) {
        numbers.push_back(n);
        EXPECT_TRUE(SamePixels(picture, CaptureAt(source, int(n)))) << "frame " << n;
        return true;
    });
    EXPECT_EQ(handed, c.range.count());
    std::vector<std::int64_t> expected;
    for (std::int64_t n = c.range.from; n <= c.range.to; n += c.range.every) expected.push_back(n);
    EXPECT_EQ(numbers, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RangeReader, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RangeReaderCount, NeverOverflows) {
    EXPECT_EQ((FrameRange{100, 199, INT64_MAX}.count()), 1);
    EXPECT_EQ((FrameRange{0, INT64_MAX, INT64_MAX}.count()), 2);
    EXPECT_EQ((FrameRange{5, 4, 1}.count()), 0);
    EXPECT_EQ((FrameRange{0, 9, 0}.count()), 0);
}

TEST(RangeReaderStop, TakeReturningFalseStops) {
    FrameRangeReader reader(test::TestVideos()[0].path);
    int calls = 0;
    EXPECT_EQ(reader.read({0, 29, 1}, [&](std::int64_t, Raster&&) { return ++calls < 3; }), 3);
    EXPECT_EQ(calls, 3);
}

} // namespace
} // namespace kv
