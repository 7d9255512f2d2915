// The recording clock with a fake clock and a scripted screen: which frames it keeps,
// the delays it measures, missed ticks, stopping, and frames reaching the workspace as
// they are recorded.
#include "recording/recorded_frames.h"
#include "recording/recorder.h"

#include "composer/gif_save.h"
#include "formats/bmp/frame_file.h"
#include "tests/gif/giflib_oracle.h"
#include "tests/recording/gif_delays.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <thread>

namespace kv {
namespace {

// Time stands still except when the recorder sleeps or a grab costs time.
class FakeClock : public RecordingClock {
public:
    // Kept positive: ScriptedScreen stores its first grab time in start_ and treats a negative
    // start_ as "no grab yet", so a negative clock would restart scene time on every grab.
    std::int64_t now = 1'000'000; // any start
    std::int64_t nowUs() override { return now; }
    // Sleeping never moves time backwards: a target already passed, for example after a slow grab,
    // leaves now unchanged, and that is how ticks come to be missed.
    void sleepUntilUs(std::int64_t t) override { now = std::max(now, t); }
};

// The screen shows picture `scene(ms since the first grab)`; each grab takes `costMs`.
class ScriptedScreen : public ScreenSource {
public:
    ScriptedScreen(FakeClock& clock, std::function<int(std::int64_t ms)> scene, int costMs = 0)
        : clock_(clock), scene_(std::move(scene)), costMs_(costMs) {}
    void start(const ScreenSourceOptions&) override {}
    bool grab(Raster& into) override {
        // The first grab fixes the origin of scene time, so the first tick always sees scene(0).
        if (start_ < 0) start_ = clock_.now;
        const std::int64_t ms = (clock_.now - start_) / 1000;
        // The hook runs before the picture is made and before the grab's cost is added, so it sees
        // the tick's own time; at 10 fps the sixth tick reports 500.
        if (onGrab) onGrab(ms);
        // The scene number is written into the colour as number times 40, and Scene() divides by
        // 40 to read it back.
        into = test::MakeSolid(8, 4, Rgb(scene_(ms) * 40));
        // The cost is added after the picture is taken, so a grab shows the scene at its start,
        // not at its end.
        clock_.now += std::int64_t(costMs_) * 1000;
        return true;
    }
    void stop() override {}
    ScreenRegion region() const override { return {0, 0, 8, 4}; }
    std::function<void(std::int64_t ms)> onGrab;

private:
    FakeClock& clock_;
    std::function<int(std::int64_t)> scene_;
    int costMs_;
    std::int64_t start_ = -1;
};

// With no countdown the first grab comes at the recorder's start, so scene time and recording time
// are the same.
RecorderOptions Options(int fps, std::int64_t durationMs) {
    RecorderOptions o;
    o.fps = fps;
    o.countdownMs = 0;
    o.maxDurationMs = durationMs;
    return o;
}

std::vector<int> Delays(const MemoryFrameSink& sink) {
    std::vector<int> d;
    for (const RecordedFrame& f : sink.frames()) d.push_back(f.delayMs);
    return d;
}

// Reads back the scene number that ScriptedScreen stored in pixel (0, 0).
int Scene(const MemoryFrameSink& sink, std::size_t i) { return int(sink.frames()[i].picture.pixelColor(0, 0) / 40); }

struct ClockCase {
    const char* name;
    int fps;
    std::int64_t durationMs;
    std::function<int(std::int64_t)> scene;
    std::vector<int> scenes; // of the frames kept
    std::vector<int> delays; // ms
};

class RecorderClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(RecorderClock, KeepsEachChangeOnceWithTheTimeItWasShown) {
    const ClockCase& c = GetParam();
    FakeClock clock;
    ScriptedScreen screen(clock, c.scene);
    MemoryFrameSink sink;
    Recorder recorder(screen, sink, clock, Options(c.fps, c.durationMs));
    const RecordingStats stats = recorder.run();
    std::vector<int> scenes;
    for (std::size_t i = 0; i < sink.frames().size(); ++i) scenes.push_back(Scene(sink, i));
    EXPECT_EQ(scenes, c.scenes);
    EXPECT_EQ(Delays(sink), c.delays);
    // Ticks are duration times rate; 60,000 ms at 15 fps gives 900. With the fake clock the
    // measured duration is exactly the one asked for.
    EXPECT_EQ(stats.ticks, int(c.durationMs * c.fps / 1000));
    EXPECT_EQ(stats.durationUs, c.durationMs * 1000);
}

// ChangeBack at 10 fps: ticks at 0, 100 … 900 see scene 2 from 300 to 600, so frames begin at 0,
// 300 and 700 and last 300, 400 and 300 ms. ChangeBetweenTicks at 5 fps: the change at 250 is
// first seen at tick 400, giving 400 and 600.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderClock,
    ::testing::Values(
        ClockCase{"StillScreenIsOneFrame", 15, 60'000, [](std::int64_t) { return 1; }, {1}, {60'000}},
        ClockCase{"ChangeBackIsANewFrame", 10, 1000, [](std::int64_t ms) { return ms >= 300 && ms < 700 ? 2 : 1; },
                  {1, 2, 1}, {300, 400, 300}},
        // Ticks at 0, 66.67, 133.33, ... ms: delays rounded on the running total add up.
        ClockCase{"EveryTickNewAtFifteen", 15, 200, [](std::int64_t ms) { return int(ms / 60); }, {0, 1, 2},
                  {67, 66, 67}},
        ClockCase{"ChangeBetweenTicksShowsAtTheNextTick", 5, 1000,
                  [](std::int64_t ms) { return ms >= 250 ? 2 : 1; }, {1, 2}, {400, 600}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// Each grab returns a new scene, so every grabbed tick becomes a frame (frames equals grabbed).
// Ticks still counts all ten periods, and each missed tick's time goes to the frame before it, so
// no delay is under one period and the delays sum to the duration.
TEST(Recorder, SlowGrabsMissTicksButDelaysStillAddUpToTheRecording) {
    FakeClock clock;
    int n = 0;
    ScriptedScreen screen(clock, [&](std::int64_t) { return ++n; }, 150); // every grab 1.5 periods
    MemoryFrameSink sink;
    Recorder recorder(screen, sink, clock, Options(10, 1000));
    const RecordingStats stats = recorder.run();
    EXPECT_EQ(stats.ticks, 10);
    EXPECT_LT(stats.grabbed, 10);
    EXPECT_EQ(stats.frames, stats.grabbed);
    const std::vector<int> d = Delays(sink);
    EXPECT_EQ(std::accumulate(d.begin(), d.end(), 0), 1000);
    for (int delay : d) EXPECT_GE(delay, 100);
}

// The scene changes at 200 ms and stop() is called at 530 ms, so the expected delays are 200 and
// 330: the last frame ends at the stop, not at the tick.
TEST(Recorder, StopEndsTheLastFrameAtTheStop) {
    FakeClock clock;
    ScriptedScreen screen(clock, [](std::int64_t ms) { return ms < 200 ? 1 : 2; });
    MemoryFrameSink sink;
    Recorder recorder(screen, sink, clock, Options(10, 0));
    screen.onGrab = [&](std::int64_t ms) {
        if (ms == 500) {
            clock.now += 30'000; // stopped 30 ms after this tick
            recorder.stop();
            // The clock is set back so that the rest of the grab runs at the tick's time; only
            // stop() sees 530 ms.
            clock.now -= 30'000;
        }
    };
    recorder.run();
    EXPECT_EQ(Delays(sink), (std::vector<int>{200, 330}));
}

TEST(Recorder, CountdownComesFirstAndCanBeStopped) {
    FakeClock clock;
    const std::int64_t begin = clock.now;
    std::int64_t firstGrab = -1;
    ScriptedScreen screen(clock, [](std::int64_t) { return 1; });
    screen.onGrab = [&](std::int64_t) {
        if (firstGrab < 0) firstGrab = clock.now;
    };
    MemoryFrameSink sink;
    std::vector<int> announced;
    RecorderOptions o = Options(10, 500);
    o.countdownMs = 3000;
    RecorderEvents events;
    events.countdown = [&](int left) { announced.push_back(left); };
    Recorder recorder(screen, sink, clock, o, events);
    recorder.run();
    // A 3000 ms countdown is announced once per second as 3, 2, 1, and the first grab comes
    // exactly 3,000,000 µs after the start.
    EXPECT_EQ(announced, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(firstGrab - begin, 3'000'000);

    // The callback is copied into events before `stopped` exists, so it reaches the recorder
    // through this pointer, which it captures by reference and which is set once the recorder has
    // been built.
    Recorder* stopping = nullptr;
    events.countdown = [&](int) { stopping->stop(); };
    MemoryFrameSink none;
    Recorder stopped(screen, none, clock, o, events);
    stopping = &stopped;
    stopped.run();
    // Stopping during the countdown ends the run before any grab, so nothing reaches the sink.
    EXPECT_TRUE(none.frames().empty());
}

TEST(Recorder, RunsOnItsOwnThreadAndRaisesWhatStoppedTheSource) {
    struct Failing : ScreenSource {
        void start(const ScreenSourceOptions&) override {}
        bool grab(Raster&) override { throw RecordingError("The X server stopped giving the screen's picture"); }
        void stop() override {}
        ScreenRegion region() const override { return {}; }
    } failing;
    // A real clock is used because the recorder runs on its own thread, started by start(); wait()
    // must raise the source's RecordingError with its text unchanged.
    SteadyRecordingClock clock;
    MemoryFrameSink sink;
    Recorder recorder(failing, sink, clock, Options(30, 1000));
    recorder.start();
    try {
        recorder.wait();
        FAIL() << "no error";
    } catch (const RecordingError& e) {
        EXPECT_STREQ(e.what(), "The X server stopped giving the screen's picture");
    }
}

// A run killed while recording keeps every frame seen so far: each is a captured frame
// file from the tick it first appeared, before its delay is known.
TEST(Recorder, FramesReachTheWorkspaceWhenFirstSeen) {
    test::TempDir dir;
    Workspace ws(dir / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(ws.open());
    FakeClock clock;
    ScriptedScreen screen(clock, [](std::int64_t ms) { return ms < 300 ? 1 : 2; });
    std::vector<int> storedAt400;
    screen.onGrab = [&](std::int64_t ms) {
        if (ms == 400) storedAt400 = ws.LeftoverCapturedFrames();
    };
    // Frame numbers start at 7, so the second frame, which appears at 300 ms, is stored as 8. At
    // the 400 ms tick both files already exist, although their delays are known only when the run
    // ends.
    WorkspaceFrameSink sink(ws, FrameKind::Captured, 7);
    Recorder recorder(screen, sink, clock, Options(10, 1000));
    recorder.run();
    EXPECT_EQ(storedAt400, (std::vector<int>{7, 8}));
    EXPECT_EQ(sink.delaysMs(), (std::vector<int>{300, 700}));
    const std::optional<Raster> second = ws.readFrame(FrameKind::Captured, 8);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->samePixels(test::MakeSolid(8, 4, Rgb(2 * 40))));
    ws.close();
}

struct HundredthsCase {
    const char* name;
    std::vector<int> ms;
    std::vector<std::uint16_t> hundredths;
};

class Hundredths : public ::testing::TestWithParam<HundredthsCase> {};

TEST_P(Hundredths, RoundOnTheRunningTotal) {
    // Each value comes from the rounded running total minus the hundredths already given. At 30
    // fps the totals 33, 67 and 100 ms round to 3, 7 and 10, giving 3, 4 and 3. A zero-length
    // frame still gets 1, and the next one is given 9 so that the total stays 10. The delay is
    // capped at 65535, the uint16 limit.
    EXPECT_EQ(DelaysInHundredths(GetParam().ms), GetParam().hundredths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hundredths,
    ::testing::Values(HundredthsCase{"ThirtyFps", {33, 34, 33, 33, 34, 33}, {3, 4, 3, 3, 4, 3}},
                      HundredthsCase{"FifteenFps", {67, 66, 67}, {7, 6, 7}},
                      HundredthsCase{"ZeroStillShowsOneHundredth", {0, 100}, {1, 9}},
                      HundredthsCase{"LongStillFrameIsCapped", {700'000}, {65535}}),
    [](const ::testing::TestParamInfo<HundredthsCase>& info) { return std::string(info.param.name); });

// giflib reads back each frame's own delay (plain and optimised saves); without a list
// every frame takes the one delay.
std::vector<int> GifDelays(const std::vector<std::uint8_t>& file) {
    const test::OracleGif gif = test::GiflibDecode(file);
    EXPECT_TRUE(gif.ok) << gif.error;
    return test::GifDelays(gif);
}

TEST(RecordedGif, EachFrameKeepsItsDelay) {
    const std::vector<Raster> frames{test::MakePattern(16, 8, 1), test::MakePattern(16, 8, 2),
                                     test::MakePattern(16, 8, 3)};
    GifSaveOptions options;
    options.threads = 1;
    // Without frameDelays every frame takes delayHundredths.
    options.delayHundredths = 50;
    EXPECT_EQ(GifDelays(EncodeAnimatedGif(frames, options)), (std::vector<int>{50, 50, 50}));
    options.frameDelays = {3, 4, 300};
    EXPECT_EQ(GifDelays(EncodeAnimatedGif(frames, options)), (std::vector<int>{3, 4, 300}));
    // Spreading the encoding over three threads must leave each frame with its own delay.
    options.threads = 3;
    EXPECT_EQ(GifDelays(EncodeAnimatedGif(frames, options)), (std::vector<int>{3, 4, 300}));
    // Optimised: an unchanged frame adds its own delay to the one before.
    options.optimize = true;
    const std::vector<Raster> repeat{frames[0], frames[0], frames[1]};
    // frames[0] repeated gives 3 + 4 = 7 on the first frame, and the changed frame keeps its 300.
    EXPECT_EQ(GifDelays(EncodeAnimatedGif(repeat, options)), (std::vector<int>{7, 300}));
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// Hands on everything in order from its own thread, and raises what the sink behind it
// raised (a full disk) to the recording.
TEST(QueuedSink, PassesFramesOnInOrderAndRaisesTheWritersFailure) {
    struct Slow : MemoryFrameSink {
        void addFrame(int index, const Raster& picture) override {
            // The pause makes the writer slower than the producer, so frames wait in the queue
            // while later ones are added.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (index == failAt) throw WriteError("Disk full");
            MemoryFrameSink::addFrame(index, picture);
        }
        int failAt = -1;
    } slow;
    {
        QueuedFrameSink queued(slow, 2);
        for (int i = 0; i < 6; ++i) {
            queued.addFrame(i, test::MakeSolid(2, 2, Rgb(i)));
            queued.setDelay(i, 10 * i);
        }
        // finish() returns only after the writer has handed on every queued frame; the checks
        // below rely on that.
        queued.finish();
    }
    ASSERT_EQ(slow.frames().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(slow.frames()[std::size_t(i)].picture.pixelColor(0, 0), Rgb(i));
        EXPECT_EQ(slow.frames()[std::size_t(i)].delayMs, 10 * i);
    }
    // The second frame of the next run throws "Disk full" in the writer thread. The failure must
    // reach the caller from addFrame or finish, whichever comes after it.
    slow.failAt = 1;
    QueuedFrameSink failing(slow, 1);
    EXPECT_THROW(
        {
            for (int i = 0; i < 10; ++i) failing.addFrame(i, test::MakeSolid(2, 2, kBlack));
            failing.finish();
        },
        WriteError);
}

} // namespace
} // namespace kv
