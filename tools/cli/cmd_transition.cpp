// kelvora-cli transition: the nine intermediate steps of a transition effect between two
// pictures, composed on the canvas as the GIF page's "Add" does, written as frame files.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "formats/bmp/bmp_writer.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "formats/picture_loader.h"
#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "transitions/random.h"

#include <iostream>
#include <string>

namespace kv::cli {

namespace {

// Renders the intermediate steps of a named transition effect between two pictures and writes each
// step as a BMP file. CmdTransition validates the effect, colour and size, loads both ends through
// LoadEnd, and creates the output folder. It composes both pictures at (0, 0) onto a shared
// scratch canvas, resets the random seed, and saves each rendered step atomically as stepK.bmp,
// advancing the progress bar as it goes.
std::string Usage() {
    std::string u = "usage: kelvora-cli transition --effect NAME [--background RRGGBB] [--size WxH] A B OUTDIR\n"
                    "  composes A and B at (0, 0) on a canvas of A's size (or WxH) filled with the\n"
                    "  background colour (default FFFFFF), renders steps 1 to 9 of the effect and\n"
                    "  writes OUTDIR/step1.bmp ... OUTDIR/step9.bmp (OUTDIR is created if needed)\n"
                    "  effects:";
    return u + UsageList(std::vector<std::string>(kTransitionEffectNames.begin(), kTransitionEffectNames.end()), 6) +
           "\n";
}

Raster LoadEnd(const std::filesystem::path& path) {
    std::optional<Raster> picture;
    try {
        picture = LoadPictureFile(path);
    } catch (const std::exception& e) {
        const std::string why = e.what();
        // The file's path is prefixed to the loader's message unless the message already contains
        // it, so it is never named twice.
        throw LoadError(why.find(path.string()) != std::string::npos ? why : path.string() + ": " + why);
    }
    // An empty result means the loader does not handle that file type, not that reading failed.
    if (!picture) throw LoadError(path.string() + ": not a picture file type that can be loaded");
    return std::move(*picture);
}

} // namespace

int CmdTransition(int argc, char** argv) {
    const std::string usage = Usage();
    return RunSubcommand("transition", usage, argc, argv, {"--effect", "--background", "--size"}, {}, [&](const Args& a) {
        if (a.positional.size() != 3) throw UsageError("expected A, B and OUTDIR");
        if (!a.has("--effect")) throw UsageError("--effect is required");
        const int effect = TransitionEffectByName(a.value("--effect"));
        if (effect < 0) throw UsageError("unknown effect \"" + a.value("--effect") + "\"");
        const Rgb background = a.has("--background") ? ParseRgb(a.value("--background")) : kWhite;
        std::optional<std::pair<int, int>> size;
        if (a.has("--size")) size = ParseSize(a.value("--size"));

        const Raster first = LoadEnd(a.positional[0]);
        const Raster second = LoadEnd(a.positional[1]);
        // Both ends are placed on a canvas of --size or of A's size; B is not resized to fit it.
        const int W = size ? size->first : first.width(), H = size ? size->second : first.height();
        if (W <= 0 || H <= 0) throw LoadError(a.positional[0] + ": the picture is empty");

        const std::filesystem::path outDir = a.positional[2];
        std::error_code ec;
        std::filesystem::create_directories(outDir, ec);
        // An existing folder passes this check; the error code is shown only when creation itself
        // reported one.
        if (!std::filesystem::is_directory(outDir))
            throw WriteError(outDir.string() + ": cannot create the folder" + (ec ? " (" + ec.message() + ")" : ""));

        TransitionScratch scratch;
        ComposeTransitionEnds(scratch, W, H, background, {&first, 0, 0}, {&second, 0, 0});
        // Reset before rendering, so effects that draw on this seed render the same steps on every
        // run.
        RandomSeed = 0;
        Progress progress("transition", kTransitionStepCount - 1);
        RenderTransitionSteps(scratch, effect, [&](int k, const Raster& picture) {
            const std::filesystem::path target = outDir / ("step" + std::to_string(k) + ".bmp");
            // Each step is written to a temporary path and then takes the target name, so a failed
            // write leaves no partial stepK.bmp.
            SaveFileAtomically(target, [&](const std::filesystem::path& temp) { SaveBitmapFile(temp, picture); });
            progress.step(k);
        });
        return int(kOk);
    });
}

} // namespace kv::cli
