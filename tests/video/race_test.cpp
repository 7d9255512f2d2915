// Built with ThreadSanitizer (video_race_tests): Capture, the seeking bar's tick, seeks and
// steps on this thread while the streaming thread delivers frames into the grab bitmap.
#include "tests/video/video_fixtures.h"

#include "video/video_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Any report ends the run with a failing status. FFmpeg's decoder threads synchronise
// through atomics in uninstrumented code, which the sanitizer cannot see: reports whose
// racing accesses are both inside FFmpeg are not ours and are suppressed.
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:exitcode=66:second_deadlock_stack=1"; }
extern "C" const char* __tsan_default_suppressions() {
    return "race:libavcodec.so\n"
           "race:libavutil.so\n";
}

namespace kv {
namespace {

TEST(VideoGrabberRace, CaptureWhilePlayingSeesWholeFramesAndNoRace) {
    const auto& video = test::TestVideos()[2].path;
    PlayerOptions o;
    o.sound = false;
    VideoSource s(o);
    std::atomic<int> repaints{0};
    s.setRepaint([&] { repaints.fetch_add(1, std::memory_order_relaxed); });
    s.player().setRate(4.0); // 100 frames a second: many deliveries in a short run
    s.openFile(video);
    s.startPlayback();

    // At least 1.5 s, 20 captures and 10 delivered frames, however slow the sanitized build runs.
    const auto start = std::chrono::steady_clock::now();
    int captures = 0, torn = 0, round = 0;
    for (;;) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // On a loaded machine frames flow slowly: run until enough of them have been delivered too.
        if ((elapsed > std::chrono::milliseconds(1500) && captures >= 20 && repaints.load() > 10) ||
            elapsed > std::chrono::seconds(30))
            break;
        const Raster b = s.captureFrame();
        ++captures;
        if (!b.empty() && test::IdentifyFrame(video, b) < 0) ++torn;
        s.seekBar().tick();
        {
            RasterLock lock(s.grabBitmap().canvas()); // as the page's repaint reads it
            (void)s.grabBitmap().width();
        }
        // Keep frames flowing: start again from the beginning now and then, and mix in
        // seeks and steps from this thread while the streaming thread runs.
        if (++round % 40 == 0) {
            s.seekBar().seekTo(0);
            s.player().play();
        } else if (round % 40 == 20) {
            s.gotoFrame("15");
            s.stepFrame();
            s.player().play();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    s.player().stop();
    EXPECT_GE(captures, 20);
    EXPECT_GT(repaints.load(), 10);
    EXPECT_EQ(torn, 0) << "a capture mixed two frames";
}

} // namespace
} // namespace kv
