// Times the video page's open-to-first-frame and Go-to-frame-to-capture on one file;
// bench_video.sh runs it beside the ffmpeg tool and prints the ratios.
#include "video/video_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;

static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: video_bench VIDEO [FRAME]...\n");
        return 2;
    }
    kv::PlayerOptions options;
    options.sound = false;
    kv::VideoSource source(options);

    const auto t0 = Clock::now();
    source.openFile(argv[1]);
    source.startPlayback();
    for (;;) {
        {
            kv::RasterLock lock(source.grabBitmap().canvas());
            if (!source.grabBitmap().empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto t1 = Clock::now();
    source.player().pause();
    std::printf("open %.1f\n", Ms(t1 - t0));

    for (int i = 2; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        double best = 1e30;
        for (int rep = 0; rep < 3; ++rep) {
            // Start each try from elsewhere so nothing is already decoded.
            source.seekBar().seekTo(n > 100 ? 0 : int(source.frameCount() / 2));
            const auto a = Clock::now();
            source.seekBar().seekTo(n); // Go to frame with n typed in
            const kv::Raster b = source.captureFrame();
            const auto z = Clock::now();
            if (b.empty()) return 1;
            best = std::min(best, Ms(z - a));
        }
        std::printf("seek %d %.1f\n", n, best);
    }
    return 0;
}
