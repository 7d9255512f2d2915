// kelvora-cli gif: pictures to a looping animated GIF, built as "Add a images sequence"
// builds the animation frame list (optionally with a transition after every frame but
// the last) and saved as Save GIF saves it.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "composer/gif_save.h"
#include "composer/picture_frames.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "transitions/effect_list.h"
#include "transitions/generator.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace kv::cli {

namespace {

const char* kUsage =
    "usage: kelvora-cli gif [--delay MS] [--size WxH] [--background RRGGBB] [--stretch] [--backward]\n"
    "                       [--transition NAME] -o OUT.gif PICTURE...\n"
    "  --delay MS          frame delay, 40..5000 ms (default 500)\n"
    "  --size WxH          canvas size (default: the first picture's size)\n"
    "  --background RRGGBB canvas colour behind the frames (default FFFFFF)\n"
    "  --stretch           stretch every frame to the canvas (offsets ignored)\n"
    "  --backward          write the frames last to first\n"
    "  --transition NAME   insert the nine frames of this effect after every picture but the last\n";

// The GIF page's "Add" with entry j marked: nine steps of `effect` between entries j and
// j + 1, written through the work image and inserted at j + 1 .. j + 9.
void InsertTransition(const Workspace& ws, TImageIO& workImage, AnimationFrameList& list, int j, int effect,
                      const CanvasParams& params, std::int32_t& next) {
    const FrameEntry a = list.Entry(j), b = list.Entry(j + 1);
    const std::optional<TBitmap> first = ws.ReadFrame(FrameKind::Animation, a.number);
    const std::optional<TBitmap> second = ws.ReadFrame(FrameKind::Animation, b.number);
    TransitionScratch scratch;
    ComposeTransitionEnds(scratch, params.width, params.height, params.background,
                          {first ? &*first : nullptr, a.offX, a.offY}, {second ? &*second : nullptr, b.offX, b.offY});
    RenderTransitionSteps(scratch, effect, [&](int k, const TBitmap& mix) {
        TBitmap work(mix.Width(), mix.Height(), TPixelFormat::pf24bit);
        work.Canvas().Brush.Color = params.background;
        work.Canvas().FillRect(0, 0, params.width, params.height);
        work.Canvas().Draw(0, 0, mix);
        const int n = next;
        ws.WriteFrame(FrameKind::Animation, n,
                      [&](const std::filesystem::path& p) { workImage.SaveToFileBMP(p, work); });
        list.Insert(j + k, n);
        ++next;
    });
}

} // namespace

int CmdGif(int argc, char** argv) {
    return RunCommand("gif", kUsage, [&] {
        Args a = ParseArgs(argc, argv, 1, {"--delay", "--size", "--background", "--transition", "-o"},
                           {"--stretch", "--backward"});
        if (a.help) {
            std::cout << kUsage;
            return int(kOk);
        }
        if (!a.Has("-o")) throw UsageError("-o OUT.gif is required");
        if (a.positional.empty()) throw UsageError("expected at least one PICTURE");
        const int delay = a.Has("--delay") ? ParseInt(a.Value("--delay"), "--delay") : kDefaultDelay;
        if (!GifDelayValid(delay)) throw UsageError("--delay must be 40...5000 milliseconds");
        int effect = -1;
        if (a.Has("--transition")) {
            effect = TransitionEffectByName(a.Value("--transition"));
            if (effect < 0) throw UsageError("unknown transition \"" + a.Value("--transition") + "\"");
        }
        CanvasParams params;
        if (a.Has("--background")) params.background = ParseRgb(a.Value("--background"));
        params.stretch = a.Has("--stretch");
        std::optional<std::pair<int, int>> size;
        if (a.Has("--size")) {
            size = ParseSize(a.Value("--size"));
            if (size->first > 10000 || size->second > 10000) throw UsageError("--size is at most 10000x10000");
        }
        const std::filesystem::path out = a.Value("-o");

        RunWorkspace ws;
        TImageIO workImage;
        AnimationFrameList list;
        std::int32_t next = 0;
        {
            Progress loading("loading", int(a.positional.size()));
            for (std::size_t i = 0; i < a.positional.size(); ++i) {
                AppendPictureFile(*ws, workImage, a.positional[i], list, params, next);
                loading.Step(int(i + 1));
            }
        }
        if (size) {
            params.width = size->first;
            params.height = size->second;
        }
        params.width = std::min(params.width, 10000);
        params.height = std::min(params.height, 10000);
        if (effect >= 0) {
            const int originals = list.Count();
            for (int k = 0; k + 1 < originals; ++k)
                InsertTransition(*ws, workImage, list, k * kTransitionStepCount, effect, params, next);
        }

        std::vector<FrameEntry> entries;
        for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Entry(i));
        GifSaveOptions options;
        options.delayHundredths = DelayHundredths(delay);
        options.backward = a.Has("--backward");
        Progress saving("gif", list.Count());
        GifSaveHooks hooks;
        int done = 0;
        hooks.progress = [&](int) { saving.Step(++done); };
        const std::vector<std::uint8_t> bytes = BuildAnimatedGif(*ws, entries, params, options, hooks);
        SaveFileAtomically(out, [&](const std::filesystem::path& temp) {
            TFileStream f(temp, TFileStream::Create);
            f.Write(bytes.data(), bytes.size());
            f.Flush();
        });
        return int(kOk);
    });
}

} // namespace kv::cli
