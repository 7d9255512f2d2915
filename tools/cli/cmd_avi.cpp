// kelvora-cli avi: pictures to an AVI clip, the list built as "Add an image sequence"
// builds it and written as the GIF page's "AVI export" writes it.
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_frames.h"
#include "tools/cli/commands.h"
#include "tools/cli/timeline_options.h"

#include "composer/avi_export.h"
#include "composer/composition.h"
#include "core/errors.h"
#include "video/avi_writer.h"

#include <iostream>
#include <malloc.h>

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

// The pictures as "Add an image sequence" makes them the frames of the list and as
// "AVI export" composes that list: in order (or backward), each at (0, 0) over the
// background. Each picture goes through the frame file's encoding and decoding in memory
// (a palette picture's frame file need not give back its exact colours), on the export's
// workers while others encode; the frame files' durable writes would only slow this down.
class SequenceFrames : public AviFrameSource {
public:
    SequenceFrames(std::vector<InputPicture> pictures, Raster first, const CanvasParams& params, bool backward)
        : pictures_(std::move(pictures)), first_(std::move(first)), params_(params), backward_(backward) {}
    int count() const override { return int(pictures_.size()); }
    void compose(int k, Raster& canvas) const override {
        const int i = backward_ ? count() - 1 - k : k;
        if (i == 0) {
            ComposeAviFrame(&first_, params_.width, params_.height, params_.background, canvas);
            return;
        }
        Raster picture = pictures_[std::size_t(i)].load();
        if (picture.pixelFormat() == PixelFormat::Bgr24 && picture.width() == params_.width &&
            picture.height() == params_.height) {
            canvas = std::move(picture); // covers the whole background
            return;
        }
        ComposeAviFrame(&picture, params_.width, params_.height, params_.background, canvas);
    }

private:
    std::vector<InputPicture> pictures_;
    Raster first_;
    CanvasParams params_;
    bool backward_;
};

void PrintCompressors() {
    for (const AviCompressor& c : AviCompressors()) {
        std::cout << c.id << std::string(c.id.size() < 10 ? 10 - c.id.size() : 1, ' ') << c.name;
        if (c.hasQuality) std::cout << " [quality " << kMinAviQuality << ".." << kMaxAviQuality << "]";
        std::cout << "\n";
    }
}

} // namespace

int CmdAvi(int argc, char** argv) {
    // Every frame takes and gives back several picture-sized blocks on several threads;
    // served from fresh mappings, each would be faulted in and zeroed again by the kernel,
    // which costs more than the encoding. Kept in the heap, they are reused.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return RunSubcommand("avi", std::string(kUsage) + kProjectInputUsage, argc, argv, {"--delay", "--size", "--background", "--codec", "--quality", "-o"},
                         {"--backward"}, [&](const Args& a) {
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

        std::vector<InputPicture> pictures =
            ExpandInputs(a.positional, [](const std::string& path) { return LoadSequencePicture(path); });
        if (pictures.empty()) throw LoadError(a.positional.front() + ": no frames to save");
        // The first picture sets the frame size, as it sets the global size of an empty list.
        Raster first = pictures.front().load();
        params.width = size ? size->first : std::min(first.width(), 10000);
        params.height = size ? size->second : std::min(first.height(), 10000);
        const SequenceFrames frames(std::move(pictures), std::move(first), params, a.has("--backward"));
        Progress saving("avi", frames.count());
        AviExportHooks hooks;
        hooks.chooseCompressor = [&] { return std::optional<AviCompressorChoice>(choice); };
        hooks.progress = [&](int written) { saving.step(written); };
        ExportAvi(out, frames, delay, hooks);
        return int(kOk);
    });
}

} // namespace kv::cli
