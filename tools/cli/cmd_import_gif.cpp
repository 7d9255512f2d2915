// kelvora-cli import-gif: the frames of a GIF appended to an empty animation frame list
// as Import GIF appends them, written as OUTDIR/frameNNN.bmp with their offsets on stdout.
// kelvora-cli import: the same for a GIF, an animated WebP or an APNG, with each frame's delay.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "composer/animation_import.h"
#include "composer/gif_import.h"
#include "composer/gif_import_as_shown.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/workspace.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace kv::cli {

namespace {

const char* kUsage = "usage: kelvora-cli import-gif [--as-shown] IN.gif OUTDIR\n"
                     "  writes every frame Import GIF would append as OUTDIR/frameNNN.bmp (NNN: its\n"
                     "  animation frame number, from 000) and prints one line per frame: frameNNN.bmp X Y\n"
                     "  --as-shown  every frame is the whole logical screen as a viewer shows it\n"
                     "              (the frames before, disposal, transparency), at 0 0\n";

const char* kImportUsage =
    "usage: kelvora-cli import IN OUTDIR\n"
    "  IN is a GIF, an animated WebP or an animated PNG (told apart by content, not by name).\n"
    "  Writes every frame the window's Import appends as OUTDIR/frameNNN.bmp (NNN: its\n"
    "  animation frame number, from 000) and prints one line per frame: frameNNN.bmp X Y DELAY\n"
    "  (DELAY in milliseconds, as stored). WebP and PNG frames are whole canvases at 0 0,\n"
    "  transparent pixels white.\n";

std::string FrameName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%03d.bmp", number);
    return name;
}

// Copies the list's frame files to `outDir` and prints a line for each (with its delay
// when `delays` is given).
void WriteListFrames(const Workspace& ws, const std::vector<FrameEntry>& list, const std::filesystem::path& outDir,
                     const std::vector<int>* delays) {
    CreateOutputFolder(outDir);
    RemoveStaleSaves(outDir); // once, not before each of the frames
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FrameEntry& e = list[i];
        const std::filesystem::path target = outDir / FrameName(e.number);
        SaveFileAtomically(target, [&](const std::filesystem::path& temp) {
            std::filesystem::copy_file(ws.storedName(FrameKind::Animation, e.number), temp,
                                       std::filesystem::copy_options::overwrite_existing);
        }, StaleSaves::Keep);
        std::cout << FrameName(e.number) << " " << e.offX << " " << e.offY;
        if (delays) std::cout << " " << delays->at(i);
        std::cout << "\n";
    }
}

// IN and OUTDIR: `import` appends IN's frames to an empty list in a workspace of this run
// (returning their delays, or nothing), then they are written to OUTDIR.
template <class Import>
int ImportToFolder(const Args& a, const char* expected, const Import& import) {
    if (a.positional.size() != 2) throw UsageError(expected);
    const std::filesystem::path in = a.positional[0], outDir = a.positional[1];
    if (!std::filesystem::is_regular_file(in)) throw LoadError(in.string() + ": no such file");

    RunWorkspace ws;
    std::vector<FrameEntry> list;
    CanvasParams params;
    std::int32_t next = 0;
    std::optional<std::vector<int>> delays;
    try {
        delays = import(*ws, in, list, params, next);
    } catch (const std::exception& e) {
        throw LoadError(in.string() + ": " + e.what());
    }
    WriteListFrames(*ws, list, outDir, delays ? &*delays : nullptr);
    return int(kOk);
}

} // namespace

int CmdImportGif(int argc, char** argv) {
    return RunSubcommand("import-gif", kUsage, argc, argv, {}, {"--as-shown"}, [&](const Args& a) {
        const bool asShown = a.has("--as-shown");
        return ImportToFolder(a, "expected IN.gif and OUTDIR",
                              [&](const Workspace& ws, const std::filesystem::path& in, std::vector<FrameEntry>& list,
                                  CanvasParams& params, std::int32_t& next) -> std::optional<std::vector<int>> {
                                  if (asShown) ImportGifFileAsShown(ws, in, list, params, next);
                                  else ImportGifFile(ws, in, list, params, next);
                                  return std::nullopt;
                              });
    });
}

int CmdImport(int argc, char** argv) {
    return RunSubcommand("import", kImportUsage, argc, argv, {}, {}, [&](const Args& a) {
        return ImportToFolder(a, "expected IN and OUTDIR",
                              [](const Workspace& ws, const std::filesystem::path& in, std::vector<FrameEntry>& list,
                                 CanvasParams& params, std::int32_t& next) -> std::optional<std::vector<int>> {
                                  return ImportAnimationFile(ws, in, list, params, next);
                              });
    });
}

} // namespace kv::cli
