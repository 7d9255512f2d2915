// Save GIF of a strip of captured frames as the window does it: the pictures become
// captured frame files (as Capture writes them, not timed), then "load from the captured
// frames" and Save GIF run through the animation model with the page's calls, and the file
// is written as the page writes it. Prints the wall and CPU seconds (user + system, all
// threads) of that part, and what the workspace holds afterwards.
// Usage: strip_save_bench FRAMES_DIR OUT.gif WORKSPACE_DIR
#include "composer/animation_model.h"
#include "core/file_ops.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/frame_file.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using namespace kv;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Files of the workspace by the first two letters of their names ("cf", "gf", ...).
std::map<std::string, int> Listing(const fs::path& dir) {
    std::map<std::string, int> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) ++out[e.path().filename().string().substr(0, 2)];
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: strip_save_bench FRAMES_DIR OUT.gif WORKSPACE_DIR\n");
        return 2;
    }
    try {
        std::vector<fs::path> pictures;
        for (const auto& e : fs::directory_iterator(argv[1]))
            if (e.path().extension() == ".bmp") pictures.push_back(e.path());
        std::sort(pictures.begin(), pictures.end());
        Workspace ws(argv[3], BmpFrameFiles());
        if (!ws.open()) throw std::runtime_error("cannot open the workspace " + std::string(argv[3]));
        std::vector<int> captured;
        for (const fs::path& p : pictures) {
            ws.writeFrame(FrameKind::Captured, int(captured.size()), LoadBmpFile(p));
            captured.push_back(int(captured.size()));
        }

        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = CpuSeconds();
        auto model = std::make_unique<AnimationModel>(ws);
        AnimationModel& m = *model;
        m.setDelay(40);
        m.appendCaptured(captured);
        const AnimationSaveData data = m.saveData(false, 0, false);
        const std::vector<std::uint8_t> bytes = AnimationModel::buildGif(data);
        PendingSave file(argv[2]);
        {
            FileStream f(file.temp(), FileStream::Create);
            f.write(bytes.data(), bytes.size());
            f.flush();
        }
        file.commit();
        m.store().flush(); // the crash-restore copies, written beside the save
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = CpuSeconds() - cpu0;

        std::printf("%.3f %.3f\n", wall, cpu);
        std::fprintf(stderr, "workspace:");
        for (const auto& [prefix, n] : Listing(argv[3])) std::fprintf(stderr, " %s %d", prefix.c_str(), n);
        std::fprintf(stderr, "\n");
        model.reset();
        ws.close();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "strip_save_bench: %s\n", e.what());
        return 1;
    }
}
