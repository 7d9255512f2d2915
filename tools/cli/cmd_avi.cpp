// kelvora-cli avi: pictures to an AVI clip, the list built as "Add a images sequence"
// builds it and written as the GIF page's "AVI export" writes it.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "composer/avi_export.h"
#include "composer/picture_frames.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "video/avi_writer.h"

#include <iostream>

namespace kv::cli {

namespace {

const char* kUsage =
    "usage: kelvora-cli avi [--delay MS] [--size WxH] [--background RRGGBB] [--backward]\n"
    "                       [--codec NAME] [--quality Q] -o OUT.avi PICTURE...\n"
    "       kelvora-cli avi --codec list\n"
    "  --delay MS          frame delay, 40..1000 ms (default 500); the rate is 1000 div MS\n"
    "  --size WxH          frame size (default: the first picture's size)\n"
    "  --background RRGGBB colour behind the pictures (default FFFFFF)\n"
    "  --backward          write the pictures last to first\n"
    "  --codec NAME        compressor (default full); 'list' prints the available ones\n"
    "  --quality Q         1..100 for the compressors that take a quality (default 75)\n"
    "Every picture is drawn at (0, 0) at its own size over the background.\n";

void PrintCompressors() {
    for (const AviCompressor& c : AviCompressors()) {
        std::cout << c.id << std::string(c.id.size() < 10 ? 10 - c.id.size() : 1, ' ') << c.name;
        if (c.hasQuality) std::cout << " [quality " << kMinAviQuality << ".." << kMaxAviQuality << "]";
        std::cout << "\n";
    }
}

} // namespace

int CmdAvi(int argc, char** argv) {
    return RunCommand("avi", kUsage, [&] {
        Args a = ParseArgs(argc, argv, 1, {"--delay", "--size", "--background", "--codec", "--quality", "-o"},
                           {"--backward"});
        if (a.help) {
            std::cout << kUsage;
            return int(kOk);
        }
        if (a.value("--codec") == "list") {
            PrintCompressors();
            return int(kOk);
        }
        if (!a.has("-o")) throw UsageError("-o OUT.avi is required");
        if (a.positional.empty()) throw UsageError("expected at least one PICTURE");
        const int delay = a.has("--delay") ? ParseInt(a.value("--delay"), "--delay") : 500;
        if (!AviDelayValid(delay)) throw UsageError("--delay must be 40...1000 milliseconds");
        AviCompressorChoice choice{AviCompressors().front().id, kDefaultAviQuality};
        if (a.has("--codec")) {
            choice.id = a.value("--codec");
            if (!FindAviCompressor(choice.id))
                throw UsageError("unknown codec \"" + choice.id + "\" ('--codec list' prints the choices)");
        }
        if (a.has("--quality")) {
            choice.quality = ParseInt(a.value("--quality"), "--quality");
            if (choice.quality < kMinAviQuality || choice.quality > kMaxAviQuality)
                throw UsageError("--quality must be 1...100");
        }
        CanvasParams params;
        if (a.has("--background")) params.background = ParseRgb(a.value("--background"));
        std::optional<std::pair<int, int>> size;
        if (a.has("--size")) {
            size = ParseSize(a.value("--size"));
            if (size->first > 10000 || size->second > 10000) throw UsageError("--size is at most 10000x10000");
        }
        const std::filesystem::path out = a.value("-o");

        RunWorkspace ws;
        PictureLoader workImage;
        AnimationFrameList list;
        std::int32_t next = 0;
        {
            Progress loading("loading", int(a.positional.size()));
            for (std::size_t i = 0; i < a.positional.size(); ++i) {
                AppendPictureFile(*ws, workImage, a.positional[i], list, params, next);
                loading.step(int(i + 1));
            }
        }
        if (size) {
            params.width = size->first;
            params.height = size->second;
        }
        params.width = std::min(params.width, 10000);
        params.height = std::min(params.height, 10000);

        const ListAviFrames frames(*ws, list.entries, params.width, params.height, params.background,
                                   a.has("--backward"));
        Progress saving("avi", frames.count());
        AviExportHooks hooks;
        hooks.chooseCompressor = [&] { return std::optional<AviCompressorChoice>(choice); };
        hooks.progress = [&](int written) { saving.step(written); };
        ExportAvi(out, frames, delay, hooks);
        return int(kOk);
    });
}

} // namespace kv::cli
