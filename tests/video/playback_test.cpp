// Opening, Go to frame, Step, playback and capture against the ffmpeg tool's own decoding
// of small generated videos; damaged files that must fail and keep the earlier state.
#include "tests/video/video_fixtures.h"

#include "tests/support/test_support.h"
#include "video/media_backend.h"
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
using test::TTestVideo;

TBackendOptions Silent() {
    TBackendOptions o;
    o.Sound = false;
    return o;
}

std::int64_t ShownFrame(TFilterGraph& g) {
    g.SetTimeFormat(TTimeFormat::Frame);
    std::int64_t n = g.CurrentPosition();
    g.SetTimeFormat(TTimeFormat::MediaTime);
    return n;
}

// The grab bitmap as the page would paint it now (under its lock).
TBitmap GrabNow(TVideoSource& s) {
    TCanvasLock lock(s.GrabBitmap().Canvas());
    return s.GrabBitmap();
}

class VideoFile : public ::testing::TestWithParam<TTestVideo> {
protected:
    // Opens as the page does and pauses, so frames come only on request.
    void OpenPaused(TVideoSource& s) {
        s.Render(GetParam().Path);
        s.SoundLevelChange(2000);
        opened_ = s.StartPlayback();
        s.Graph().Pause();
    }
    TOpenedVideo opened_;
};

TEST_P(VideoFile, OpensWithItsFrameCountSizeAndDuration) {
    TVideoSource s(Silent());
    OpenPaused(s);
    EXPECT_EQ(opened_.FrameCount, test::kVideoFrames);
    EXPECT_EQ(opened_.MediaDuration, 12'000'000); // 1.2 s in 100-ns units
    EXPECT_TRUE(opened_.Running);
    EXPECT_EQ(opened_.Width, test::kVideoWidth);
    EXPECT_EQ(opened_.Height, test::kVideoHeight);
    EXPECT_EQ(s.SeekBar().Maximum(), test::kVideoFrames);
    EXPECT_TRUE(s.Graph().IsUsingMediaTime());
}

TEST_P(VideoFile, GotoFrameDeliversExactlyThatFrameAndStepTheNext) {
    TVideoSource s(Silent());
    OpenPaused(s);
    // Forward and backward jumps, into and across groups of pictures.
    for (int n : {13, 7, 29, 1, 22, 9, 10, 0 + 2}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_EQ(s.GotoFrame(std::to_string(n)), "");
        EXPECT_EQ(IdentifyFrame(GetParam().Path, GrabNow(s)), n) << "shown at once";
        EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), n);
        EXPECT_EQ(s.SeekBar().Position(), n);
        if (n + 1 < test::kVideoFrames) {
            EXPECT_EQ(s.StepFrame(), "Frame: " + std::to_string(n + 1) + "/30");
            EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), n + 1);
            EXPECT_EQ(s.Graph().State(), TGraphState::Paused);
        }
    }
}

TEST_P(VideoFile, StepsThroughEveryFrameInOrder) {
    TVideoSource s(Silent());
    OpenPaused(s);
    ASSERT_EQ(s.GotoFrame("1"), "");
    for (int n = 2; n < test::kVideoFrames; ++n) {
        s.StepFrame();
        ASSERT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), n);
    }
}

TEST_P(VideoFile, FieldTextsBehaveAsTheRangeCheckSays) {
    TVideoSource s(Silent());
    OpenPaused(s);
    ASSERT_EQ(s.GotoFrame("5"), "");
    const std::string warning = "The frame number is 1...30.\r\nPut the correct value.";
    for (const char* bad : {"0", "-3", "31"}) {
        EXPECT_EQ(s.GotoFrame(bad), warning) << bad;
        EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), 5) << bad << " must not seek";
    }
    EXPECT_EQ(s.GotoFrame("abc"), "");
    EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), 1);
    // The count itself is accepted; its time is the end, where the last frame stands.
    EXPECT_EQ(s.GotoFrame("30"), "");
    EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), 29);
    EXPECT_EQ(s.SeekBar().Position(), 30);
    // Step at the end: no frame follows and the thumb stays at the maximum.
    EXPECT_EQ(s.StepFrame(), "Frame: 30/30");
    EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), 29);
}

TEST_P(VideoFile, PlaybackDeliversEveryFrameInOrderPacedByTheClock) {
    TVideoSource s(Silent());
    std::mutex m;
    std::vector<double> times;
    std::vector<std::chrono::steady_clock::time_point> when;
    QObject::connect(&s.Grabber(), &TSampleGrabber::FrameReceived, &s.Grabber(), [&](double t) {
        std::lock_guard<std::mutex> lock(m);
        times.push_back(t);
        when.push_back(std::chrono::steady_clock::now());
    }, Qt::DirectConnection);
    OpenPaused(s);
    s.GotoFrame("1");
    s.SeekBar().SeekTo(0);
    {
        std::lock_guard<std::mutex> lock(m);
        times.clear();
        when.clear();
    }
    s.Graph().Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ShownFrame(s.Graph()) < test::kVideoFrames - 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.Graph().Stop();
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(times.size(), std::size_t(test::kVideoFrames - 1)); // frames 1 .. 29 after frame 0
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], (i + 1) * 0.04, 1e-9);
    // 28 frame intervals of 40 ms between the first and the last delivery.
    EXPECT_GE(when.back() - when.front(), std::chrono::milliseconds(28 * 40 - 60));
    EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), 29);
}

TEST_P(VideoFile, PauseStopsDeliveryAndCaptureMatchesThePosition) {
    TVideoSource s(Silent());
    OpenPaused(s);
    s.SeekBar().SeekTo(0);
    s.Graph().Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.Graph().Pause();
    const std::int64_t at = ShownFrame(s.Graph());
    EXPECT_GT(at, 0);
    EXPECT_LT(at, test::kVideoFrames - 1) << "played faster than its timestamps";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ShownFrame(s.Graph()), at);
    EXPECT_EQ(IdentifyFrame(GetParam().Path, s.CaptureFrame()), at);
    // The seeking bar's tick shows the position in frames proportionally to the time.
    auto tick = s.SeekBar().Tick();
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->DurationMs, 1200);
    EXPECT_EQ(tick->CurrentMs, at * 40);
    EXPECT_EQ(tick->Thumb, at);
}

INSTANTIATE_TEST_SUITE_P(Video, VideoFile, ::testing::ValuesIn(TestVideos()),
                         [](const auto& info) { return info.param.Name; });

TEST(VideoLargeMpeg, CountsItsFramesAndLandsExactlyNearBothEnds) {
    // The program stream keeps no frame count, times its first packet before the first
    // picture and has no picture to decode after the last key frame's group.
    const auto video = test::MakeLargeMpeg();
    TVideoSource s(Silent());
    s.Render(video);
    EXPECT_EQ(s.StartPlayback().FrameCount, test::kLargeFrames);
    s.Graph().Pause();
    for (int n : {99, 0, 98, 97, 1, 50, 44, 45, 31, 32}) {
        s.SeekBar().SeekTo(n);
        EXPECT_EQ(test::IdentifyLargeFrame(video, s.CaptureFrame()), n) << n;
    }
    s.SeekBar().SeekTo(97);
    s.StepFrame();
    EXPECT_EQ(test::IdentifyLargeFrame(video, s.CaptureFrame()), 98);
}

TEST(VideoOpen, SizesOf640x480Then320x240) {
    TVideoSource s(Silent());
    s.Render(test::MakeSizedVideo(640, 480));
    TOpenedVideo a = s.StartPlayback();
    EXPECT_EQ(a.Width, 640);
    EXPECT_EQ(a.Height, 480);
    s.Render(test::MakeSizedVideo(320, 240));
    TOpenedVideo b = s.StartPlayback();
    EXPECT_EQ(b.Width, 320);
    EXPECT_EQ(b.Height, 240);
    EXPECT_EQ(b.FrameCount, 3);
}

TEST(VideoOpen, GraphTellsTheSeekingBarWhenItRunsPausesAndStops) {
    TVideoSource s(Silent());
    std::vector<std::string> events;
    QObject::connect(&s.Graph(), &TFilterGraph::GraphRunning, [&] { events.push_back("run"); });
    QObject::connect(&s.Graph(), &TFilterGraph::GraphPaused, [&] { events.push_back("pause"); });
    QObject::connect(&s.Graph(), &TFilterGraph::GraphStopped, [&] { events.push_back("stop"); });
    s.Render(TestVideos()[0].Path);
    s.StartPlayback();
    EXPECT_EQ(s.Graph().State(), TGraphState::Running);
    s.Graph().Pause();
    EXPECT_EQ(s.Graph().State(), TGraphState::Paused);
    s.Graph().Stop();
    EXPECT_EQ(s.Graph().State(), TGraphState::Stopped);
    s.Graph().Play();
    s.Graph().ClearGraph(); // closing the program, or the next open
    EXPECT_EQ(s.Graph().State(), TGraphState::Stopped);
    EXPECT_FALSE(s.Graph().HasFile());
    EXPECT_EQ(events, (std::vector<std::string>{"run", "pause", "stop", "run", "stop"}));
}

TEST(VideoOpen, CaptureBeforeAnyFrameIsEmpty) {
    TVideoSource s(Silent());
    EXPECT_TRUE(s.CaptureFrame().Empty());
    // Without a graph, the page's buttons do nothing and the volume is only stored.
    s.Graph().Play();
    EXPECT_EQ(s.Graph().State(), TGraphState::NoGraph);
    EXPECT_EQ(s.SoundLevelChange(3000), "Volume (30%)");
    EXPECT_EQ(s.Graph().Volume(), 3000);
}

// Damaged inputs: each must raise the backend's error and keep what the page had.
struct BadFile {
    const char* name;
    std::function<std::filesystem::path(const test::TempDir&)> make;
};

std::filesystem::path Truncated(const test::TempDir& t) {
    auto bytes = test::ReadAll(TestVideos()[2].Path);
    bytes.resize(bytes.size() / 4); // the headers and no complete picture
    test::WriteAll(t / "truncated.avi", bytes);
    return t / "truncated.avi";
}
std::filesystem::path Empty(const test::TempDir& t) {
    test::WriteAll(t / "empty.avi", {});
    return t / "empty.avi";
}
std::filesystem::path PictureAsAvi(const test::TempDir& t) {
    test::Run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=32x16 -frames:v 1 " + test::Quote(t / "p.png"));
    std::filesystem::rename(t / "p.png", t / "picture.avi");
    return t / "picture.avi";
}
std::filesystem::path BitmapAsMpg(const test::TempDir& t) {
    test::Run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=blue:s=32x16 -frames:v 1 " + test::Quote(t / "p.bmp"));
    std::filesystem::rename(t / "p.bmp", t / "picture.mpg");
    return t / "picture.mpg";
}
std::filesystem::path Text(const test::TempDir& t) {
    test::WriteAll(t / "notes.avi", std::vector<std::uint8_t>(400, 'x'));
    return t / "notes.avi";
}
std::filesystem::path Missing(const test::TempDir& t) { return t / "missing.avi"; }

class VideoDamagedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(VideoDamagedFile, RaisesTheBackendErrorAndKeepsTheEarlierState) {
    test::TempDir t;
    const auto bad = GetParam().make(t);
    const auto& good = TestVideos()[0].Path;
    TVideoSource s(Silent());
    s.Render(good);
    s.StartPlayback();
    s.Graph().Pause();
    ASSERT_EQ(s.GotoFrame("5"), "");
    try {
        s.Render(bad);
        FAIL() << "opened " << bad;
    } catch (const EBackendError& e) {
        EXPECT_TRUE(std::regex_match(e.what(), std::regex(".+ \\(\\$[0-9A-F]{8}\\)\\.")))
            << e.what();
        EXPECT_NE(e.Code(), 0);
    }
    EXPECT_EQ(IdentifyFrame(good, s.CaptureFrame()), 5);
    EXPECT_EQ(s.SeekBar().Maximum(), test::kVideoFrames);
    EXPECT_EQ(s.SeekBar().Position(), 5);
    s.Graph().Play(); // no file: nothing to do, nothing to crash
    s.Graph().Stop();
    // The page stays usable: the next open works.
    s.Render(good);
    s.StartPlayback();
    s.Graph().Pause();
    ASSERT_EQ(s.GotoFrame("12"), "");
    EXPECT_EQ(IdentifyFrame(good, s.CaptureFrame()), 12);
}

TEST_P(VideoDamagedFile, BackendKeepsTheFileItHad) {
    test::TempDir t;
    const auto bad = GetParam().make(t);
    auto backend = CreateMediaBackend(Silent());
    backend->RenderFile(TestVideos()[0].Path);
    EXPECT_THROW(backend->RenderFile(bad), EBackendError);
    EXPECT_TRUE(backend->HasFile());
    backend->SetTimeFormat(TTimeFormat::Frame);
    backend->SetPositions(3, backend->StopPosition());
    backend->Step();
    EXPECT_EQ(backend->CurrentPosition(), 4);
}

INSTANTIATE_TEST_SUITE_P(Video, VideoDamagedFile,
                         ::testing::Values(BadFile{"TruncatedVideo", Truncated}, BadFile{"EmptyFile", Empty},
                                           BadFile{"PngRenamedAvi", PictureAsAvi},
                                           BadFile{"BmpRenamedMpg", BitmapAsMpg}, BadFile{"TextFile", Text},
                                           BadFile{"MissingFile", Missing}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoTruncated, CutShortPlaysWhatIsThereAndSeeksSafelyPastIt) {
    test::TempDir t;
    const auto& full = TestVideos()[0].Path;
    auto bytes = test::ReadAll(full);
    bytes.resize(bytes.size() * 4 / 5);
    test::WriteAll(t / "cut.avi", bytes);
    // What the ffmpeg tool still decodes from the cut file: its last frame is the end.
    const auto& cutFrames = test::ReferenceFrames(t / "cut.avi");
    ASSERT_GE(cutFrames.size(), 2u);
    const int lastThere = IdentifyFrame(full, test::ReferenceBitmap(t / "cut.avi", int(cutFrames.size()) - 1));
    ASSERT_GT(lastThere, 1);
    ASSERT_LT(lastThere, 29);

    TVideoSource s(Silent());
    s.Render(t / "cut.avi");
    s.StartPlayback();
    s.Graph().Pause();
    ASSERT_EQ(s.GotoFrame("1"), "");
    EXPECT_EQ(IdentifyFrame(full, s.CaptureFrame()), 1);
    // Past the decodable end the last decodable frame stands; no hang, no crash.
    ASSERT_EQ(s.GotoFrame("29"), "");
    EXPECT_EQ(IdentifyFrame(full, s.CaptureFrame()), lastThere);
    s.StepFrame();
    EXPECT_EQ(IdentifyFrame(full, s.CaptureFrame()), lastThere);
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
    TVideoSource s; // sound on
    s.Render(video.Path);
    EXPECT_EQ(s.SoundLevelChange(2000), "Volume (20%)");
    s.StartPlayback();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    s.SoundLevelChange(0);
    s.Graph().Pause();
    ASSERT_EQ(s.GotoFrame("17"), "");
    EXPECT_EQ(IdentifyFrame(video.Path, s.CaptureFrame()), 17);
    s.Graph().Play();
    s.SoundLevelChange(10000);
    s.Graph().Stop();
}

} // namespace
} // namespace kv
