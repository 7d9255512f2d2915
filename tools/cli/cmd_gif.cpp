// kelvora-cli gif: pictures to a looping animated GIF, built as "Add an image sequence"
// builds the animation frame list (optionally with a transition after every frame but
// the last) and saved as Save GIF saves it.
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_frames.h"
#include "tools/cli/cli_video.h"
#include "tools/cli/commands.h"

#include "composer/animation_model.h"
#include "composer/gif_optimize.h"
#include "composer/gif_save.h"
#include "composer/picture_frames.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/limits.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "video/frame_range_reader.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace kv::cli {

namespace {

const char* kUsage =
    "usage: kelvora-cli gif [--delay MS] [--size WxH] [--background RRGGBB] [--stretch] [--backward]\n"
    "                       [--transition NAME] [--optimize] [--estimate] -o OUT.gif PICTURE...\n"
    "       kelvora-cli gif [options] -o OUT.gif VIDEO --from N --to M [--every K]\n"
    "  --delay MS          frame delay, 40..5000 ms (default 500)\n"
    "  --delays MS,MS,...  each frame's own delay, 40..5000 ms, in the order written (frames\n"
    "                      past the list take --delay's); not with --transition\n"
    "  --size WxH          canvas size (default: the first picture's size)\n"
    "  --background RRGGBB canvas colour behind the frames (default FFFFFF)\n"
    "  --stretch           stretch every frame to the canvas (offsets ignored)\n"
    "  --backward          write the frames last to first\n"
    "  --transition NAME   insert the nine frames of this effect after every picture but the last\n"
    "  --optimize          smaller file: store only what changes, with better colours\n"
    "  --estimate          print the estimated file size (\"Estimated size: ...\" and the bytes)\n"
    "                      and write nothing; -o is then not needed\n"
    "  --from N --to M     take frames N..M of VIDEO (counted from 0, as Go to frame and Capture do)\n"
    "  --every K           only every K-th of them (default 1)\n"
    "  A GIF holds at most 5000 images (with a transition: every frame and its nine steps),\n"
    "  as many as import-gif and Import GIF read back.\n";

// Refuses, before any work, a GIF of more images than the GIF reader takes back.
void CheckGifImageCount(std::int64_t images) {
    if (images > kMaxGifImages)
        throw UsageError("a GIF holds at most " + std::to_string(kMaxGifImages) +
                         " images (as many as import-gif reads back); these would make " + std::to_string(images));
}

} // namespace

int CmdGif(int argc, char** argv) {
    return RunSubcommand("gif", kUsage, argc, argv,
                         {"--delay", "--delays", "--size", "--background", "--transition", "-o", "--from", "--to", "--every"},
                         {"--stretch", "--backward", "--optimize", "--estimate"}, [&](const Args& a) {
        const bool estimateOnly = a.has("--estimate");
        if (!a.has("-o") && !estimateOnly) throw UsageError("-o OUT.gif is required");
        if (a.positional.empty()) throw UsageError("expected at least one PICTURE");
        const std::optional<FrameRange> videoRange = ParseVideoRange(a);
        const bool fromVideo = videoRange.has_value();
        const FrameRange range = videoRange.value_or(FrameRange{});
        const int delay = a.has("--delay") ? ParseInt(a.value("--delay"), "--delay") : kDefaultDelay;
        if (!GifDelayValid(delay)) throw UsageError("--delay must be 40...5000 milliseconds");
        std::vector<int> delays;
        if (a.has("--delays")) {
            delays = ParseDelayList(a.value("--delays"));
            for (int d : delays)
                if (!GifDelayValid(d)) throw UsageError("--delays must be 40...5000 milliseconds each");
            if (a.has("--transition")) throw UsageError("--delays does not go with --transition");
        }
        int effect = -1;
        if (a.has("--transition")) {
            effect = TransitionEffectByName(a.value("--transition"));
            if (effect < 0) throw UsageError("unknown transition \"" + a.value("--transition") + "\"");
        }
        const std::int64_t originals =
            fromVideo ? range.count() : std::int64_t(a.positional.size());
        CheckGifImageCount(effect < 0 ? originals : (originals - 1) * kTransitionStepCount + 1);
        std::optional<std::pair<int, int>> size;
        CanvasParams params = ParseCanvasOptions(a, size);
        const std::filesystem::path out = estimateOnly ? std::filesystem::path() : std::filesystem::path(a.value("-o"));

        std::unique_ptr<FrameRangeReader> reader;
        if (fromVideo) reader = OpenVideoRange(a.positional[0], range);
        GifSaveOptions options;
        options.delayHundredths = DelayHundredths(delay);
        for (int d : delays) options.frameDelays.push_back(DelayHundredths(d));
        options.backward = a.has("--backward");
        options.optimize = a.has("--optimize");
        if (fromVideo && effect < 0 && !estimateOnly && !options.backward) {
            // Straight from the decoder to the file, frame by frame, no frame files.
            const VideoFormat& f = reader->format();
            params.width = std::min(size ? size->first : f.width, 10000);
            params.height = std::min(size ? size->second : f.height, 10000);
            const PictureProducer decode = [&](const std::function<bool(Raster&&)>& put) {
                reader->read(range, [&](std::int64_t, Raster&& picture) { return put(std::move(picture)); });
            };
            Progress saving("gif", int(std::min<std::int64_t>(range.count(), INT32_MAX)));
            GifSaveHooks hooks;
            hooks.progress = [&](int i) { saving.step(i + 1); };
            SaveFileAtomically(out, [&](const std::filesystem::path& temp) {
                FileStream f(temp, FileStream::Create);
                SaveAnimatedGifFrom(decode, params, options, f, hooks);
                f.flush();
            });
            return int(kOk);
        }

        RunWorkspace ws;
        AnimationModel model(*ws);
        model.setCanvas(params);
        if (fromVideo) {
            Progress progress("capture", int(std::min<std::int64_t>(range.count(), INT32_MAX)));
            model.appendVideoRange(*reader, range, [&](int done) { progress.step(done); });
        } else {
            Progress loading("loading", int(a.positional.size()));
            const std::vector<std::filesystem::path> paths(a.positional.begin(), a.positional.end());
            model.appendPictureFiles(paths, [&](int done) { loading.step(done); });
        }
        CanvasParams canvas = model.canvas();
        if (size) {
            canvas.width = size->first;
            canvas.height = size->second;
        }
        canvas.width = std::min(canvas.width, kMaxCanvasSize);
        canvas.height = std::min(canvas.height, kMaxCanvasSize);
        model.setCanvas(canvas);
        if (effect >= 0) {
            const int originals = model.count();
            for (int k = 0; k + 1 < originals; ++k)
                model.insertTransition(k * kTransitionStepCount, [effect](int) { return effect; });
        }
        // --delay for every frame, then --delays for the frames in the order they are written.
        model.setDelay(delay);
        for (std::size_t k = 0; k < delays.size() && int(k) < model.count(); ++k)
            model.setEntryDelay(options.backward ? model.count() - 1 - int(k) : int(k), delays[k]);

        const AnimationSaveData data = model.saveData(options.backward, options.threads, options.optimize);
        if (estimateOnly) {
            const std::uint64_t bytes =
                EstimateGifSize(ComposeEstimateSample(model.store(), data.entries, data.canvas, data.options));
            std::cout << EstimatedSizeText(bytes) << " (" << bytes << " bytes)\n";
            return int(kOk);
        }
        Progress saving("gif", model.count());
        GifSaveHooks hooks;
        int done = 0;
        hooks.progress = [&](int) { saving.step(++done); };
        SaveBytesAtomically(out, AnimationModel::buildGif(data, hooks));
        return int(kOk);
    });
}

} // namespace kv::cli
