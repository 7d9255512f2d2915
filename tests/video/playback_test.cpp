// Opening, Go to frame, Step, playback and capture against the ffmpeg tool's own decoding
// of small generated videos; damaged files that must fail and keep the earlier state.
#include "tests/video/video_fixtures.h"

#include "tests/support/test_support.h"
#include "video/media_player.h"
#include "video/video_source.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

namespace kv {
namespace {

using test::IdentifyFrame;
using test::TestVideos;
using test::TestVideo;

PlayerOptions Silent() {
    PlayerOptions o;
    o.sound = false;
    return o;
}

std::int64_t shownFrame(Playback& g) {
    g.setTimeFormat(TimeFormat::Frame);
    std::int64_t n = g.currentPosition();
    g.setTimeFormat(TimeFormat::MediaTime);
    return n;
}

// The grab bitmap as the page would paint it now (under its lock).
Raster GrabNow(VideoSource& s) {
    RasterLock lock(s.grabBitmap().canvas());
    return s.grabBitmap();
}

class VideoFile : public ::testing::TestWithParam<TestVideo> {
protected:
    // Opens as the page does and pauses, so frames come only on request.
    void openPaused(VideoSource& s) {
        s.openFile(GetParam().path);
        s.soundLevelChange(2000);
        opened_ = s.startPlayback();
        s.player().pause();
    }
    OpenedVideo opened_;
};

TEST_P(VideoFile, OpensWithItsFrameCountSizeAndDuration) {
    VideoSource s(Silent());
    openPaused(s);
    EXPECT_EQ(opened_.frameCount, test::kVideoFrames);
    EXPECT_EQ(opened_.mediaDuration, 12'000'000); // 1.2 s in 100-ns units
    EXPECT_TRUE(opened_.running);
    EXPECT_EQ(opened_.width, test::kVideoWidth);
    EXPECT_EQ(opened_.height, test::kVideoHeight);
    EXPECT_EQ(s.seekBar().maximum(), test::kVideoFrames - 1); // frames 0 .. 29
    EXPECT_TRUE(s.player().isUsingMediaTime());
}

TEST_P(VideoFile, GotoFrameDeliversExactlyThatFrameAndStepTheNext) {
    VideoSource s(Silent());
    openPaused(s);
    // Forward and backward jumps, into and across groups of pictures.
    for (int n : {13, 7, 29, 1, 22, 9, 10, 0 + 2}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_EQ(s.gotoFrame(std::to_string(n)), "");
        EXPECT_EQ(IdentifyFrame(GetParam().path, GrabNow(s)), n) << "shown at once";
        EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), n);
        EXPECT_EQ(s.seekBar().position(), n);
        if (n + 1 < test::kVideoFrames) {
            EXPECT_EQ(s.stepFrame(), "Frame: " + std::to_string(n + 1) + "/29");
            EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), n + 1);
            EXPECT_EQ(s.player().state(), PlayerState::Paused);
        }
    }
}

TEST_P(VideoFile, StepsThroughEveryFrameInOrder) {
    VideoSource s(Silent());
    openPaused(s);
    ASSERT_EQ(s.gotoFrame("1"), "");
    for (int n = 2; n < test::kVideoFrames; ++n) {
        s.stepFrame();
        ASSERT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), n);
    }
}

TEST_P(VideoFile, FieldTextsBehaveAsTheRangeCheckSays) {
    VideoSource s(Silent());
    openPaused(s);
    ASSERT_EQ(s.gotoFrame("5"), "");
    const std::string warning = "The frame number is 0...29.\r\nPut the correct value.";
    for (const char* bad : {"-1", "-3", "30"}) {
        EXPECT_EQ(s.gotoFrame(bad), warning) << bad;
        EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), 5) << bad << " must not seek";
    }
    EXPECT_EQ(s.gotoFrame("abc"), "");
    EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), 1);
    EXPECT_EQ(s.gotoFrame("0"), "");
    EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), 0);
    EXPECT_EQ(s.seekBar().position(), 0);
    // The last index is accepted; Step there: no frame follows and the thumb stays.
    EXPECT_EQ(s.gotoFrame("29"), "");
    EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), 29);
    EXPECT_EQ(s.seekBar().position(), 29);
    EXPECT_EQ(s.stepFrame(), "Frame: 29/29");
    EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), 29);
    // Step back is exact too, across a group of pictures.
    for (int n = 28; n >= 18; --n) {
        EXPECT_EQ(s.stepBack(), "Frame: " + std::to_string(n) + "/29");
        EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), n);
    }
}

TEST_P(VideoFile, PlaybackDeliversEveryFrameInOrderPacedByTheClock) {
    VideoSource s(Silent());
    std::mutex m;
    std::vector<double> times;
    std::vector<std::chrono::steady_clock::time_point> when;
    QObject::connect(&s.grabber(), &FrameGrabber::frameReceived, &s.grabber(), [&](double t) {
        std::lock_guard<std::mutex> lock(m);
        times.push_back(t);
        when.push_back(std::chrono::steady_clock::now());
    }, Qt::DirectConnection);
    openPaused(s);
    s.gotoFrame("1");
    s.seekBar().seekTo(0);
    {
        std::lock_guard<std::mutex> lock(m);
        times.clear();
        when.clear();
    }
    s.player().play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shownFrame(s.player()) < test::kVideoFrames - 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.player().pause();
    {
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(times.size(), std::size_t(test::kVideoFrames - 1)); // frames 1 .. 29 after frame 0
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], (i + 1) * 0.04, 1e-9);
        // 28 frame intervals of 40 ms between the first and the last delivery.
        EXPECT_GE(when.back() - when.front(), std::chrono::milliseconds(28 * 40 - 60));
    }
    EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), 29);
    // Play at the end starts again from the first frame; Stop rewinds to it.
    s.player().play();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(shownFrame(s.player()), 10);
    s.player().stop();
    EXPECT_EQ(shownFrame(s.player()), 0);
    EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), 0);
}

TEST_P(VideoFile, PauseStopsDeliveryAndCaptureMatchesThePosition) {
    VideoSource s(Silent());
    openPaused(s);
    s.seekBar().seekTo(0);
    s.player().play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.player().pause();
    const std::int64_t at = shownFrame(s.player());
    EXPECT_GT(at, 0);
    EXPECT_LT(at, test::kVideoFrames - 1) << "played faster than its timestamps";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(shownFrame(s.player()), at);
    EXPECT_EQ(IdentifyFrame(GetParam().path, s.captureFrame()), at);
    // The seeking bar's tick shows the position in frames proportionally to the time.
    auto tick = s.seekBar().tick();
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->durationMs, 1200);
    EXPECT_EQ(tick->currentMs, at * 40);
    EXPECT_EQ(tick->thumb, at);
}

INSTANTIATE_TEST_SUITE_P(video, VideoFile, ::testing::ValuesIn(TestVideos()),
                         [](const auto& info) { return info.param.name; });

TEST(VideoLargeMpeg, CountsItsFramesAndLandsExactlyNearBothEnds) {
    // The program stream keeps no frame count, times its first packet before the first
    // picture and has no picture to decode after the last key frame's group.
    const auto video = test::MakeLargeMpeg();
    VideoSource s(Silent());
    s.openFile(video);
    EXPECT_EQ(s.startPlayback().frameCount, test::kLargeFrames);
    s.player().pause();
    for (int n : {99, 0, 98, 97, 1, 50, 44, 45, 31, 32}) {
        s.seekBar().seekTo(n);
        EXPECT_EQ(test::IdentifyLargeFrame(video, s.captureFrame()), n) << n;
    }
    s.seekBar().seekTo(97);
    s.stepFrame();
    EXPECT_EQ(test::IdentifyLargeFrame(video, s.captureFrame()), 98);
}

TEST(VideoOpen, SizesOf640x480Then320x240) {
    VideoSource s(Silent());
    s.openFile(test::MakeSizedVideo(640, 480));
    OpenedVideo a = s.startPlayback();
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.height, 480);
    s.openFile(test::MakeSizedVideo(320, 240));
    OpenedVideo b = s.startPlayback();
    EXPECT_EQ(b.width, 320);
    EXPECT_EQ(b.height, 240);
    EXPECT_EQ(b.frameCount, 3);
}

TEST(VideoOpen, PlayerTellsTheSeekingBarWhenItPlaysPausesAndStops) {
    VideoSource s(Silent());
    std::vector<std::string> events;
    QObject::connect(&s.player(), &Playback::playing, [&] { events.push_back("run"); });
    QObject::connect(&s.player(), &Playback::paused, [&] { events.push_back("pause"); });
    QObject::connect(&s.player(), &Playback::stopped, [&] { events.push_back("stop"); });
    s.openFile(TestVideos()[0].path);
    s.startPlayback();
    EXPECT_EQ(s.player().state(), PlayerState::Playing);
    s.player().pause();
    EXPECT_EQ(s.player().state(), PlayerState::Paused);
    s.player().stop();
    EXPECT_EQ(s.player().state(), PlayerState::Stopped);
    s.player().play();
    s.player().close(); // closing the program, or the next open
    EXPECT_EQ(s.player().state(), PlayerState::Stopped);
    EXPECT_FALSE(s.player().hasFile());
    EXPECT_EQ(events, (std::vector<std::string>{"run", "pause", "stop", "run", "stop"}));
}

TEST(VideoOpen, CaptureBeforeAnyFrameIsEmpty) {
    VideoSource s(Silent());
    EXPECT_TRUE(s.captureFrame().empty());
    // Without a player, the page's buttons do nothing and the volume is only stored.
    s.player().play();
    EXPECT_EQ(s.player().state(), PlayerState::NoFile);
    EXPECT_EQ(s.soundLevelChange(3000), "Volume (30%)");
    EXPECT_DOUBLE_EQ(s.player().volume(), 0.3);
}

// Damaged inputs: each must raise the backend's error and keep what the page had.
struct BadFile {
    const char* name;
    std::function<std::filesystem::path(const test::TempDir&)> make;
};

std::filesystem::path Truncated(const test::TempDir& t) {
    auto bytes = test::ReadAll(TestVideos()[2].path);
    bytes.resize(bytes.size() / 4); // the headers and no complete picture
    test::WriteAll(t / "truncated.avi", bytes);
    return t / "truncated.avi";
}
std::filesystem::path empty(const test::TempDir& t) {
    test::WriteAll(t / "empty.avi", {});
    return t / "empty.avi";
}
std::filesystem::path PictureAsAvi(const test::TempDir& t) {
    test::run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=32x16 -frames:v 1 " + test::Quote(t / "p.png"));
    std::filesystem::rename(t / "p.png", t / "picture.avi");
    return t / "picture.avi";
}
std::filesystem::path BitmapAsMpg(const test::TempDir& t) {
    test::run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=blue:s=32x16 -frames:v 1 " + test::Quote(t / "p.bmp"));
    std::filesystem::rename(t / "p.bmp", t / "picture.mpg");
    return t / "picture.mpg";
}
std::filesystem::path text(const test::TempDir& t) {
    test::WriteAll(t / "notes.avi", std::vector<std::uint8_t>(400, 'x'));
    return t / "notes.avi";
}
std::filesystem::path Missing(const test::TempDir& t) { return t / "missing.avi"; }

class VideoDamagedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(VideoDamagedFile, RaisesTheBackendErrorAndKeepsTheEarlierState) {
    test::TempDir t;
    const auto bad = GetParam().make(t);
    const auto& good = TestVideos()[0].path;
    VideoSource s(Silent());
    s.openFile(good);
    s.startPlayback();
    s.player().pause();
    ASSERT_EQ(s.gotoFrame("5"), "");
    try {
        s.openFile(bad);
        FAIL() << "opened " << bad;
    } catch (const BackendError& e) {
        EXPECT_TRUE(std::regex_match(e.what(), std::regex(".+ \\(\\$[0-9A-F]{8}\\)\\.")))
            << e.what();
        EXPECT_NE(e.code(), 0);
    }
    EXPECT_EQ(IdentifyFrame(good, s.captureFrame()), 5);
    EXPECT_EQ(s.seekBar().maximum(), test::kVideoFrames - 1); // frames 0 .. 29
    EXPECT_EQ(s.seekBar().position(), 5);
    s.player().play(); // no file: nothing to do, nothing to crash
    s.player().stop();
    // The page stays usable: the next open works.
    s.openFile(good);
    s.startPlayback();
    s.player().pause();
    ASSERT_EQ(s.gotoFrame("12"), "");
    EXPECT_EQ(IdentifyFrame(good, s.captureFrame()), 12);
}

TEST_P(VideoDamagedFile, BackendKeepsTheFileItHad) {
    test::TempDir t;
    const auto bad = GetParam().make(t);
    auto backend = CreateMediaPlayer(Silent());
    backend->open(TestVideos()[0].path);
    EXPECT_THROW(backend->open(bad), BackendError);
    EXPECT_TRUE(backend->hasFile());
    backend->setTimeFormat(TimeFormat::Frame);
    backend->setPositions(3, backend->stopPosition());
    backend->step();
    EXPECT_EQ(backend->currentPosition(), 4);
}

INSTANTIATE_TEST_SUITE_P(video, VideoDamagedFile,
                         ::testing::Values(BadFile{"TruncatedVideo", Truncated}, BadFile{"EmptyFile", empty},
                                           BadFile{"PngRenamedAvi", PictureAsAvi},
                                           BadFile{"BmpRenamedMpg", BitmapAsMpg}, BadFile{"TextFile", text},
                                           BadFile{"MissingFile", Missing}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoTruncated, CutShortPlaysWhatIsThereAndSeeksSafelyPastIt) {
    test::TempDir t;
    const auto& full = TestVideos()[0].path;
    auto bytes = test::ReadAll(full);
    bytes.resize(bytes.size() * 4 / 5);
    test::WriteAll(t / "cut.avi", bytes);
    // What the ffmpeg tool still decodes from the cut file: its last frame is the end.
    const auto& cutFrames = test::ReferenceFrames(t / "cut.avi");
    ASSERT_GE(cutFrames.size(), 2u);
    const int lastThere = IdentifyFrame(full, test::ReferenceBitmap(t / "cut.avi", int(cutFrames.size()) - 1));
    ASSERT_GT(lastThere, 1);
    ASSERT_LT(lastThere, 29);

    VideoSource s(Silent());
    s.openFile(t / "cut.avi");
    s.startPlayback();
    s.player().pause();
    ASSERT_EQ(s.gotoFrame("1"), "");
    EXPECT_EQ(IdentifyFrame(full, s.captureFrame()), 1);
    // Past the decodable end the last decodable frame stands; no hang, no crash.
    ASSERT_EQ(s.gotoFrame("29"), "");
    EXPECT_EQ(IdentifyFrame(full, s.captureFrame()), lastThere);
    s.stepFrame();
    EXPECT_EQ(IdentifyFrame(full, s.captureFrame()), lastThere);
}

TEST(VideoSound, PlaysWithTheSoundPathAndWithoutAnAudioDevice) {
    // A Qt application object enables the sound output; without an audio device (as on
    // a build machine) playback goes on silently.
    int argc = 1;
    char name[] = "video_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto& video = TestVideos()[1];
    ASSERT_TRUE(video.HasSound);
    VideoSource s; // sound on
    s.openFile(video.path);
    EXPECT_EQ(s.soundLevelChange(2000), "Volume (20%)");
    s.startPlayback();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    s.soundLevelChange(0);
    s.player().pause();
    ASSERT_EQ(s.gotoFrame("17"), "");
    EXPECT_EQ(IdentifyFrame(video.path, s.captureFrame()), 17);
    s.player().play();
    s.soundLevelChange(10000);
    s.player().stop();
}

} // namespace
} // namespace kv
