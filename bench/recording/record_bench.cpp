// Screen recording benchmark: records the X screen (DISPLAY) for a while with the real
// clock and prints how many of the asked-for frames were taken, the CPU time used and
// the memory held at the end. bench_record.sh starts the Xvfb it runs on.
//
// Usage: record_bench SECONDS FPS [REGION X,Y,W,H]
//   Frames go to a workspace in the temporary folder as a recording into the strip
//   writes them (on the sink's own thread), with repeats merged.
#include "recording/recorded_frames.h"
#include "recording/recorder.h"
#include "recording/x11_source.h"

#include "core/workspace.h"
#include "formats/bmp/frame_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: record_bench SECONDS FPS [X,Y,W,H]\n");
        return 2;
    }
    const int seconds = std::atoi(argv[1]), fps = std::atoi(argv[2]);
    kv::ScreenSourceOptions options;
    options.fps = fps;
    if (argc > 3 && std::sscanf(argv[3], "%d,%d,%d,%d", &options.region.x, &options.region.y, &options.region.width,
                                &options.region.height) != 4)
        return 2;
    kv::X11ScreenSource source;
    source.start(options);
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kelvora-record-bench-" + std::to_string(getpid()));
    kv::Workspace workspace(root, kv::BmpFrameFiles());
    if (!workspace.open()) return 1;
    kv::WorkspaceFrameSink files(workspace, kv::FrameKind::Captured, 0);
    kv::QueuedFrameSink sink(files);
    kv::SteadyRecordingClock clock;
    kv::RecorderOptions r;
    r.fps = fps;
    r.countdownMs = 0;
    r.maxDurationMs = std::int64_t(seconds) * 1000;
    kv::Recorder recorder(source, sink, clock, r);
    const double cpuBefore = CpuSeconds();
    recorder.start();
    const kv::RecordingStats stats = recorder.wait();
    sink.finish();
    const double cpu = CpuSeconds() - cpuBefore;
    const kv::ScreenRegion region = source.region();
    const int asked = seconds * fps;
    std::printf("region %dx%d at %d fps for %d s\n", region.width, region.height, fps, seconds);
    std::printf("frames asked for %d, taken %d (%.1f %%), distinct kept %d\n", asked, stats.grabbed,
                100.0 * stats.grabbed / asked, stats.frames);
    std::printf("cpu %.2f s (%.0f %% of one core)\n", cpu, 100.0 * cpu / seconds);
    std::printf("memory at the end: resident %.1f MB\n", ResidentKiB() / 1024.0);
    workspace.close();
    return 0;
}
