// kelvora-cli gif: pictures to a looping animated GIF, built in the animation model as
// the GIF page builds it ("Add an image sequence", a video range, a transition after
// every frame but the last) and saved through the model as Save GIF saves it.
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_frames.h"
#include "tools/cli/cli_video.h"
#include "tools/cli/commands.h"
#include "tools/cli/timeline_options.h"

#include "composer/animation_model.h"
#include "composer/gif_optimize.h"
#include "composer/gif_save.h"
#include "core/errors.h"
#include "core/file_ops.h"
#include "core/limits.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "video/frame_range_reader.h"

#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace kv::cli {

namespace {

const char* kUsage =
    "usage: kelvora-cli gif [--delay MS] [--size WxH] [--background RRGGBB] [--stretch] [--backward]\n"
    "                       [--transition NAME] [--optimize] [--quality Q] [--lossy N] [--max-size SIZE]\n"
    "                       [--estimate] -o OUT.gif PICTURE...\n"
    "       kelvora-cli gif [options] -o OUT.gif VIDEO --from N --to M [--every K]\n"
    "  --delay MS          frame delay, 40..5000 ms (default 500)\n"
    "  --delays MS,MS,...  each frame's own delay, 40..5000 ms, in the order written (frames\n"
    "                      past the list take --delay's, else the last one's); not with\n"
    "                      --transition; a project's frames keep their own unless given here\n"
    "  --size WxH          canvas size (default: the first picture's size)\n"
    "  --background RRGGBB canvas colour behind the frames (default FFFFFF)\n"
    "  --stretch           stretch every frame to the canvas (offsets ignored)\n"
    "  --backward          write the frames last to first\n"
    "  --transition NAME   insert the nine frames of this effect after every picture but the last\n"
    "  --optimize          smaller file: store only what changes, with better colours\n"
    "  --quality Q         1..100: the optimised save trading size for fidelity (lower: smaller);\n"
    "                      80 is --optimize's own settings\n"
    "  --lossy N           lossy LZW: a pixel may move up to N (RGB distance) from its colour\n"
    "                      to shorten the data; 0 none (default: what --quality gives)\n"
    "  --max-size SIZE     the best quality whose file fits in SIZE bytes (or kB, MB: 10MB);\n"
    "                      writes nothing and fails when even quality 1 does not fit\n"
    "  --quality, --lossy and --max-size imply --optimize.\n"
    "  --estimate          print the estimated file size (\"Estimated size: ...\" and the bytes)\n"
    "                      and write nothing; -o is then not needed\n"
    "  --from N --to M     take frames N..M of VIDEO (counted from 0, as Go to frame and Capture do)\n"
    "  --every K           only every K-th of them (default 1)\n"
    "  A GIF holds at most 5000 images (with a transition: every frame and its nine steps),\n"
    "  as many as import-gif and Import GIF read back.\n";

// "10MB", "350 kB", "1.5MiB", "123456": bytes, decimal kB and MB, binary KiB and MiB.
std::uint64_t ParseByteSize(const std::string& text) {
    // stod reads the leading number and `used` counts its characters; a text with no number leaves
    // used at 0, which no unit entry accepts.
    std::size_t used = 0;
    double v = -1;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Spaces between the number and the unit are skipped, so "350 kB" and "350kB" are read alike.
    std::string unit = text.substr(used);
    unit.erase(0, unit.find_first_not_of(' '));
    static const std::pair<const char*, double> kUnits[] = {
        {"", 1}, {"B", 1}, {"k", 1e3}, {"kB", 1e3}, {"KB", 1e3}, {"M", 1e6}, {"MB", 1e6}, {"KiB", 1024.0},
        {"MiB", 1048576.0}};
    // The unit must match an entry exactly, case included, so "10mb" is refused. The value must be
    // above 0 and at most 1e15 bytes. The cast drops fractions: "1.5MiB" gives 1.5 × 1048576 =
    // 1572864, and "2.7" gives 2.
    for (const auto& [name, factor] : kUnits)
        if (used > 0 && unit == name && v > 0 && v * factor <= 1e15) return std::uint64_t(v * factor);
    throw UsageError("invalid --max-size \"" + text + "\" (expected bytes, or a number with kB or MB)");
}

// The pictures the command keeps in memory; the rest are read back from their frame files
// as the save reaches them.
constexpr std::size_t kCliFrameBudget = std::size_t(64) << 20;

// Refuses, before any work, a GIF of more images than the GIF reader takes back.
void CheckGifImageCount(std::int64_t images) {
    // The test is strictly greater, so exactly kMaxGifImages images passes.
    if (images > kMaxGifImages)
        throw UsageError("a GIF holds at most " + std::to_string(kMaxGifImages) +
                         " images (as many as import-gif reads back); these would make " + std::to_string(images));
}

} // namespace

int CmdGif(int argc, char** argv) {
    return RunSubcommand("gif", std::string(kUsage) + kTimelineUsage + kProjectInputUsage, argc, argv,
                         WithTimeline({"--delay", "--delays", "--size", "--background", "--transition", "-o", "--from",
                                       "--to", "--every", "--quality", "--lossy", "--max-size"},
                                      kTimelineValued),
                         WithTimeline({"--stretch", "--backward", "--optimize", "--estimate"}, kTimelineFlags),
                         [&](const Args& a) {
        const bool estimateOnly = a.has("--estimate");
        // With --estimate nothing is written, so -o may be missing; `out` then stays an empty path
        // that is never used.
        if (!a.has("-o") && !estimateOnly) throw UsageError("-o OUT.gif is required");
        if (a.positional.empty()) throw UsageError("expected at least one PICTURE");
        const std::optional<FrameRange> videoRange = ParseVideoRange(a);
        const bool fromVideo = videoRange.has_value();
        const FrameRange range = videoRange.value_or(FrameRange{});
        // The default delay goes through the same range test as a given one.
        const int delay = a.has("--delay") ? ParseInt(a.value("--delay"), "--delay") : kDefaultDelay;
        if (!GifDelayValid(delay)) throw UsageError("--delay must be 40...5000 milliseconds");
        std::vector<int> delays;
        if (a.has("--delays")) {
            delays = ParseDelayList(a.value("--delays"));
            for (int d : delays)
                if (!GifDelayValid(d)) throw UsageError("--delays must be 40...5000 milliseconds each");
            // Transition steps would shift every frame's position, so a per-frame list could not
            // line up with the frames.
            if (a.has("--transition")) throw UsageError("--delays does not go with --transition");
        }
        const TimelineOptions timeline = ParseTimelineOptions(a);
        int effect = -1;
        if (a.has("--transition")) {
            effect = TransitionEffectByName(a.value("--transition"));
            if (effect < 0) throw UsageError("unknown transition \"" + a.value("--transition") + "\"");
        }
        // A picture argument counts as one original here, whatever it holds. For a video range,
        // the range's own count is used.
        const std::int64_t originals =
            fromVideo ? range.count() : std::int64_t(a.positional.size());
        // With a transition, each original but the last becomes kTransitionStepCount images and
        // the last stays one. For example, n originals give (n−1)·kTransitionStepCount+1.
        CheckGifImageCount(effect < 0 ? originals : (originals - 1) * kTransitionStepCount + 1);
        std::optional<std::pair<int, int>> size;
        CanvasParams params = ParseCanvasOptions(a, size);
        const std::filesystem::path out = estimateOnly ? std::filesystem::path() : std::filesystem::path(a.value("-o"));

        std::unique_ptr<FrameRangeReader> reader;
        if (fromVideo) reader = OpenVideoRange(a.positional[0], range);
        GifSaveOptions options;
        // An explicit --delay wins. Otherwise DefaultDelayMs decides, and both are stored in
        // hundredths of a second.
        options.delayHundredths = DelayHundredths(a.has("--delay") ? delay : DefaultDelayMs(a));
        for (int d : delays) options.frameDelays.push_back(DelayHundredths(d));
        options.backward = a.has("--backward");
        // Any of the size-tuning options switches the optimised save on, even without --optimize.
        options.optimize = a.has("--optimize") || a.has("--quality") || a.has("--lossy") || a.has("--max-size");
        if (a.has("--quality")) {
            options.quality = ParseInt(a.value("--quality"), "--quality");
            if (options.quality < kMinGifQuality || options.quality > kMaxGifQuality)
                throw UsageError("--quality must be 1...100");
        }
        if (a.has("--lossy")) {
            options.lossy = ParseInt(a.value("--lossy"), "--lossy");
            if (options.lossy < 0 || options.lossy > 255) throw UsageError("--lossy must be 0...255");
        }
        std::uint64_t maxBytes = 0;
        if (a.has("--max-size")) {
            maxBytes = ParseByteSize(a.value("--max-size"));
            // These checks run after the value has been parsed, so a malformed size is reported
            // before the conflict.
            if (a.has("--quality")) throw UsageError("--max-size chooses the quality: not with --quality");
            if (estimateOnly) throw UsageError("--max-size does not go with --estimate");
        }
        // Each excluded option needs the whole frame list (reversal, transitions, repeated encodes
        // for a size target, a size estimate, or timeline work across frames). Without them,
        // decoded frames can stream straight into the encoder.
        if (fromVideo && effect < 0 && !estimateOnly && !options.backward && maxBytes == 0 &&
            !timeline.needsAllFrames()) {
            // Straight from the decoder to the file, frame by frame, no frame files.
            const VideoFormat& f = reader->format();
            // The canvas is --size if given, else the video's own size, capped at 10000 on each
            // side.
            params.width = std::min(size ? size->first : f.width, 10000);
            params.height = std::min(size ? size->second : f.height, 10000);
            // The reader calls back once per decoded frame; put's result is handed back so that a
            // false from the saver stops decoding.
            const PictureProducer decode = [&](const std::function<bool(Raster&&)>& put) {
                reader->read(range, [&](std::int64_t, Raster&& picture) { return put(std::move(picture)); });
            };
            Progress saving("gif", int(std::min<std::int64_t>(range.count(), INT32_MAX)));
            GifSaveHooks hooks;
            hooks.progress = [&](int i) { saving.step(i + 1); };
            // The GIF goes into a temporary file that replaces `out` only once the lambda has
            // returned; the stream is flushed inside it so all bytes are on disk first.
            SaveFileAtomically(out, [&](const std::filesystem::path& temp) {
                FileStream f(temp, FileStream::Create);
                SaveAnimatedGifFrom(decode, params, options, f, hooks);
                f.flush();
            });
            return int(kOk);
        }

        // The animation is built and saved as the GIF page builds and saves it.
        RunWorkspace ws;
        // Only kCliFrameBudget bytes of pictures stay in memory; the rest are read back from the
        // workspace's frame files.
        AnimationModel model(*ws, kCliFrameBudget);
        // AppendInputs fills this with delays that project inputs carry; ApplyTimeline receives it
        // below.
        std::map<int, int> ownDelays; // a project's delays by frame number
        if (fromVideo) {
            Progress capture("capture", int(std::min<std::int64_t>(range.count(), INT32_MAX)));
            model.appendVideoRange(*reader, range, [&](int done) { capture.step(done); });
            // An empty capture leaves the canvas from ParseCanvasOptions untouched instead of
            // indexing a missing frame.
            if (!model.empty()) {
                params.width = model.at(0).frame->width();
                params.height = model.at(0).frame->height();
            }
        } else {
            Progress loading("loading", int(a.positional.size()));
            AppendInputs(model, a.positional, params, ownDelays, [&](int done) { loading.step(done); });
        }
        // --size overrides both the captured size and whatever AppendInputs set, and the
        // kMaxCanvasSize cap applies to all three sources.
        if (size) {
            params.width = size->first;
            params.height = size->second;
        }
        params.width = std::min(params.width, kMaxCanvasSize);
        params.height = std::min(params.height, kMaxCanvasSize);
        model.setCanvas(params);
        if (effect >= 0) {
            // The originals are counted before inserting, so inserted steps never get a transition
            // of their own. k·kTransitionStepCount is where original k stands once the k
            // transitions before it are in; the lambda ignores the step and gives the same effect
            // for each one.
            const int originals = model.count();
            for (int k = 0; k + 1 < originals; ++k)
                model.insertTransition(k * kTransitionStepCount, [effect](int) { return effect; });
        }
        // The timeline runs after the transitions, so its work sees the inserted steps as ordinary
        // frames.
        ApplyTimeline(timeline, a, model, params, options.backward, ownDelays);

        // saveData takes only direction, threads and optimise, so quality and lossy are copied
        // into its options afterwards.
        AnimationSaveData data = model.saveData(options.backward, options.threads, options.optimize);
        data.options.quality = options.quality;
        data.options.lossy = options.lossy;
        if (estimateOnly) {
            // The estimate encodes a composed sample with the settings the real save would use,
            // instead of the whole animation.
            const std::uint64_t bytes = EstimateGifSize(
                ComposeEstimateSample(model.store(), data.entries, data.canvas, data.options),
                OptimizeSettingsFor(data.options));
            std::cout << EstimatedSizeText(bytes) << " (" << bytes << " bytes)\n";
            return int(kOk);
        }
        Progress saving("gif", model.count());
        GifSaveHooks hooks;
        int done = 0;
        // Progress counts calls rather than using the index it is given.
        hooks.progress = [&](int) { saving.step(++done); };
        if (maxBytes > 0) {
            // Checked again here because the model's count includes frames from project inputs and
            // transition steps, which the earlier check only estimated.
            CheckGifImageCount(model.count());
            // fitGif reports the quality it settled on and how many encodes that took; only its
            // final bytes are written.
            const GifSizeFit fit = AnimationModel::fitGif(data, maxBytes, hooks);
            SaveBytesAtomically(out, fit.bytes);
            std::cerr << "quality " << fit.quality << ": " << fit.bytes.size() << " bytes (" << fit.encodes
                      << (fit.encodes == 1 ? " encode)\n" : " encodes)\n");
            return int(kOk);
        }
        SaveBytesAtomically(out, AnimationModel::buildGif(data, hooks));
        return int(kOk);
    });
}

} // namespace kv::cli
