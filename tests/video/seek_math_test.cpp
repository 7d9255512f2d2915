// The video page's arithmetic: seeking bar, seek targets, volume, Go to frame, layout.
#include "video/audio_output.h"
#include "video/seek_math.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Each case feeds ThumbPositionFor a time, a duration and the bar's range, and names the thumb
// value expected; the table fixes the rounding and clamping rules.
struct ThumbCase {
    const char* name;
    std::int64_t c, d;
    int minimum, maximum;
    int thumb;
};
class VideoThumbPosition : public ::testing::TestWithParam<ThumbCase> {};
// For a minimum above zero the range is offset: 50 of 100 on a bar of 10..20 lands halfway, at 10
// + 5 = 15; 300 of 100 on 0..30 would be 90 and is clamped to 30.
TEST_P(VideoThumbPosition, FollowsTheTimeProportionally) {
    const ThumbCase& t = GetParam();
    EXPECT_EQ(ThumbPositionFor(t.c, t.d, t.minimum, t.maximum), t.thumb);
}
INSTANTIATE_TEST_SUITE_P(
    video, VideoThumbPosition,
    ::testing::Values(ThumbCase{"HundredSecondsAt40s", 40000, 100000, 0, 2500, 1000},
                      ThumbCase{"Start", 0, 100000, 0, 2500, 0},
                      ThumbCase{"End", 100000, 100000, 0, 2500, 2500},
                      // 1 * 30 / 4 = 7.5 rounds away from zero
                      ThumbCase{"RoundsHalfUp", 1, 4, 0, 30, 8},
                      ThumbCase{"RoundsDown", 1, 3, 0, 30, 10},
                      // MulDiv gives -1 for a zero duration; the bar clamps it to its minimum
                      ThumbCase{"ZeroDurationClampsToMinimum", 500, 0, 0, 30, 0},
                      ThumbCase{"OffsetMinimum", 50, 100, 10, 20, 15},
                      ThumbCase{"PastTheEndClamps", 300, 100, 0, 30, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel text is the thumb value over the bar's maximum, so a thumb at 1000 on a 2500-frame bar
// reads 1000/2500.
TEST(VideoFramePanel, HundredSecondsTwentyFiveHundredFramesAtForty) {
    // 40 s of 100 s in milliseconds, on a bar of 2500 frames.
    EXPECT_EQ(FramePanelText(ThumbPositionFor(40'000, 100'000, 0, 2500), 2500), "Frame: 1000/2500");
}

// Each case gives a bar value and range, a duration, and the seek target expected, or nullopt when
// no seek should happen.
struct TargetCase {
    const char* name;
    int v, minimum, maximum;
    std::int64_t d;
    std::optional<std::int64_t> target;
};
class VideoSeekTarget : public ::testing::TestWithParam<TargetCase> {};
// The target is the value's share of the range times the duration, truncated: value 1 on 0..3 with
// duration 10 gives 10/3, which is 3. Values outside the range clamp to its ends first. A bar
// whose minimum equals its maximum has no span to divide by, so it yields nullopt.
TEST_P(VideoSeekTarget, IsTheBarValueScaledToTheDuration) {
    const TargetCase& t = GetParam();
    EXPECT_EQ(SeekTargetFor(t.v, t.minimum, t.maximum, t.d), t.target);
}
INSTANTIATE_TEST_SUITE_P(
    video, VideoSeekTarget,
    ::testing::Values(TargetCase{"Frame1000Of2500In100s", 1000, 0, 2500, 1'000'000'000, 400'000'000},
                      TargetCase{"LastValueIsTheDuration", 2500, 0, 2500, 1'000'000'000, 1'000'000'000},
                      TargetCase{"AboveMaximumClamps", 3000, 0, 2500, 1'000'000'000, 1'000'000'000},
                      TargetCase{"BelowMinimumClamps", -5, 0, 2500, 1'000'000'000, 0},
                      TargetCase{"Truncates", 1, 0, 3, 10, 3},
                      TargetCase{"EmptyBarDoesNothing", 5, 7, 7, 1000, std::nullopt},
                      // 2^31 frames of a long file: the product needs more than 64 bits
                      TargetCase{"NoOverflow", 2'000'000'000, 0, 2'147'483'647, 9'000'000'000'000'000'000,
                                 8'381'903'175'442'434'463}),
    [](const auto& info) { return std::string(info.param.name); });

struct VolumeCase {
    const char* name;
    double volume;
    std::int32_t hundredthsDb; // the taper's level below full
};
class VideoVolume : public ::testing::TestWithParam<VolumeCase> {};
TEST_P(VideoVolume, TapersTheVolumeToAGain) {
    // A level of -10000 hundredths or below is taken as silence, 0, not as 10^-5; any other level
    // converts to an amplitude gain of 10^(level/2000).
    const double expected = GetParam().hundredthsDb <= -10000 ? 0.0 : std::pow(10.0, GetParam().hundredthsDb / 2000.0);
    EXPECT_DOUBLE_EQ(LoudnessGain(GetParam().volume), expected);
}
// Levels worked out with ln and 1085.73 by hand (Python's math.log).
INSTANTIATE_TEST_SUITE_P(video, VideoVolume,
                         ::testing::Values(VolumeCase{"Silence", 0, -10000}, VolumeCase{"Full", 1, 0},
                                           VolumeCase{"OpeningLevel", 0.2, -1747},
                                           VolumeCase{"OneTenThousandth", 0.0001, -9247},
                                           VolumeCase{"Half", 0.5, -752},
                                           VolumeCase{"BelowRangeClamps", -0.004, -10000},
                                           VolumeCase{"AboveRangeClamps", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The percent is the slider position divided by 100, with exact halves going to the even
// neighbour. 251 is 2.51 and rounds up to 3, while 250 stays at 2.
TEST(VideoVolumeLabel, PercentRoundsHalvesToEven) {
    EXPECT_EQ(VolumeLabelText(2000), "Volume (20%)");
    EXPECT_EQ(VolumeLabelText(10000), "Volume (100%)");
    EXPECT_EQ(VolumeLabelText(50), "Volume (0%)");  // 0.5
    EXPECT_EQ(VolumeLabelText(150), "Volume (2%)"); // 1.5
    EXPECT_EQ(VolumeLabelText(250), "Volume (2%)"); // 2.5
    EXPECT_EQ(VolumeLabelText(251), "Volume (3%)");
}

// The field's text and the frame it should give, or nullopt when the value is out of range and the
// warning is shown instead.
struct GotoCase {
    const char* name;
    const char* text;
    std::optional<int> frame;
};
class VideoGotoFrame : public ::testing::TestWithParam<GotoCase> {};
TEST_P(VideoGotoFrame, ReadsTheFieldAndChecksTheRange) {
    // The second argument is the last valid index: 250 itself is accepted, 251 is not. Text that
    // does not read fully as a number, including one too large for 32 bits, becomes frame 1
    // without a warning.
    const GotoFrame g = CheckGotoFrame(GetParam().text, 250);
    EXPECT_EQ(g.frame, GetParam().frame);
    if (GetParam().frame)
        EXPECT_EQ(g.warning, "");
    else
        EXPECT_EQ(g.warning, "The frame number is 0...250.\r\nPut the correct value.");
}
INSTANTIATE_TEST_SUITE_P(video, VideoGotoFrame,
                         ::testing::Values(GotoCase{"Plain", "7", 7}, GotoCase{"NotANumberReadsAsOne", "abc", 1},
                                           GotoCase{"EmptyReadsAsOne", "", 1},
                                           GotoCase{"TrailingTextReadsAsOne", "12x", 1},
                                           GotoCase{"ZeroIsTheFirstFrame", "0", 0},
                                           GotoCase{"Negative", "-3", std::nullopt},
                                           GotoCase{"TheLastIndexIsAccepted", "250", 250},
                                           GotoCase{"AboveTheCount", "251", std::nullopt},
                                           GotoCase{"Beyond32BitsReadsAsOne", "99999999999", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 640x480 video makes the window its own size plus 250 wide and 160 high, 890x640. The smaller
// video passed after it leaves that larger window as it is, and only the area changes.
TEST(VideoLayout, WindowGrowsForLargeVideosOnly) {
    const VideoLayout big = LayoutForVideo(800, 600, 640, 480);
    EXPECT_EQ(big.windowWidth, 890);
    EXPECT_EQ(big.windowHeight, 640);
    EXPECT_EQ(big.AreaWidth, 640);
    EXPECT_EQ(big.AreaHeight, 480);
    const VideoLayout small = LayoutForVideo(big.windowWidth, big.windowHeight, 320, 240);
    EXPECT_EQ(small.windowWidth, 890);
    EXPECT_EQ(small.windowHeight, 640);
    EXPECT_EQ(small.AreaWidth, 320);
    EXPECT_EQ(small.AreaHeight, 240);
    EXPECT_EQ(SizePanelText(640, 480), "Size: 640x480 pixels");
}

} // namespace
} // namespace kv
