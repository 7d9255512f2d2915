// kelvora-cli gif: pictures to a looping animated GIF, built as "Add an image sequence"
// builds the animation frame list (optionally with a transition after every frame but
// the last) and saved as Save GIF saves it.
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_frames.h"
#include "tools/cli/cli_video.h"
#include "tools/cli/commands.h"
#include "tools/cli/timeline_options.h"

#include "composer/gif_fit_size.h"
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
    std::size_t used = 0;
    double v = -1;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    std::string unit = text.substr(used);
    unit.erase(0, unit.find_first_not_of(' '));
    static const std::pair<const char*, double> kUnits[] = {
        {"", 1}, {"B", 1}, {"k", 1e3}, {"kB", 1e3}, {"KB", 1e3}, {"M", 1e6}, {"MB", 1e6}, {"KiB", 1024.0},
        {"MiB", 1048576.0}};
    for (const auto& [name, factor] : kUnits)
        if (used > 0 && unit == name && v > 0 && v * factor <= 1e15) return std::uint64_t(v * factor);
    throw UsageError("invalid --max-size \"" + text + "\" (expected bytes, or a number with kB or MB)");
}

// Refuses, before any work, a GIF of more images than the GIF reader takes back.
void CheckGifImageCount(std::int64_t images) {
    if (images > kMaxGifImages)
        throw UsageError("a GIF holds at most " + std::to_string(kMaxGifImages) +
                         " images (as many as import-gif reads back); these would make " + std::to_string(images));
}

// Frames from..to (every `every`-th) of a video, each the picture Capture takes after Go
// to frame, appended as animation frames at offset 0, 0 (for the saves that need every
// frame before they start).
void AppendVideoFrames(const Workspace& ws, PictureLoader& workImage, FrameRangeReader& reader,
                       const FrameRange& range, AnimationFrameList& list, CanvasParams& params, std::int32_t& next) {
    Progress progress("capture", int(std::min<std::int64_t>(range.count(), INT32_MAX)));
    int done = 0;
    reader.read(range, [&](std::int64_t, Raster&& picture) {
        const int number = next;
        ws.writeFrame(FrameKind::Animation, number,
                      [&](const std::filesystem::path& p) { workImage.saveToBmpFile(p, picture, WriteDurability::System); });
        if (list.empty()) {
            params.width = picture.width();
            params.height = picture.height();
        }
        list.append(number, 0, 0);
        ++next;
        progress.step(++done);
        return true;
    });
}

// The GIF page's "Add" with entry j marked: nine steps of `effect` between entries j and
// j + 1, written through the work image and inserted at j + 1 .. j + 9.
void InsertTransition(const Workspace& ws, PictureLoader& workImage, AnimationFrameList& list, int j, int effect,
                      const CanvasParams& params, std::int32_t& next) {
    const FrameEntry a = list.entry(j), b = list.entry(j + 1);
    const std::optional<Raster> first = ws.readFrame(FrameKind::Animation, a.number);
    const std::optional<Raster> second = ws.readFrame(FrameKind::Animation, b.number);
    TransitionScratch scratch;
    ComposeTransitionEnds(scratch, params.width, params.height, params.background,
                          {first ? &*first : nullptr, a.offX, a.offY}, {second ? &*second : nullptr, b.offX, b.offY});
    RenderTransitionSteps(scratch, effect, [&](int k, const Raster& mix) {
        Raster work(mix.width(), mix.height(), PixelFormat::Bgr24);
        work.canvas().brush.color = params.background;
        work.canvas().fillRect(0, 0, params.width, params.height);
        work.canvas().draw(0, 0, mix);
        const int n = next;
        ws.writeFrame(FrameKind::Animation, n,
                      [&](const std::filesystem::path& p) { workImage.saveToBmpFile(p, work, WriteDurability::System); });
        list.insert(j + k, n);
        ++next;
    });
}

// Loads pictures 1.. of a sequence as frame files on a thread of its own, in order and
// through the same work image as one after another would, while the save composes and
// reduces the frames already there: picture 0 has been appended by the caller.
class PictureFeeder {
public:
    PictureFeeder(const Workspace& ws, PictureLoader& workImage, const std::vector<std::string>& paths, int firstNumber)
        : thread_([this, &ws, &workImage, paths, firstNumber] {
              for (std::size_t i = 1; i < paths.size(); ++i) {
                  std::exception_ptr failure;
                  try {
                      if (stopping_) return;
                      LoadPictureAsFrame(ws, workImage, paths[i], firstNumber + int(i));
                  } catch (...) {
                      failure = std::current_exception();
                  }
                  std::lock_guard<std::mutex> lock(mutex_);
                  loaded_ = i + 1;
                  failure_ = failure;
                  ready_.notify_all();
                  if (failure) return;
              }
          }) {}
    ~PictureFeeder() {
        stopping_ = true;
        thread_.join();
    }
    PictureFeeder(const PictureFeeder&) = delete;
    PictureFeeder& operator=(const PictureFeeder&) = delete;

    // Waits until picture `index` is a frame file; raises what stopped its load, as loading
    // them all first would have before the save began.
    void waitFor(int index) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return loaded_ > std::size_t(index) || failure_; });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::size_t loaded_ = 1;           // pictures 0 .. loaded_ - 1 are frame files
    std::exception_ptr failure_;       // the load that stopped the thread
    std::atomic<bool> stopping_{false};
    std::thread thread_;               // last: starts once the rest is ready
};

} // namespace

int CmdGif(int argc, char** argv) {
    return RunSubcommand("gif", std::string(kUsage) + kTimelineUsage + kProjectInputUsage, argc, argv,
                         WithTimeline({"--delay", "--delays", "--size", "--background", "--transition", "-o", "--from",
                                       "--to", "--every", "--quality", "--lossy", "--max-size"},
                                      kTimelineValued),
                         WithTimeline({"--stretch", "--backward", "--optimize", "--estimate"}, kTimelineFlags),
                         [&](const Args& a) {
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
        const TimelineOptions timeline = ParseTimelineOptions(a);
        std::map<int, int> ownDelays; // a project's delays by frame number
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
        options.delayHundredths = DelayHundredths(a.has("--delay") ? delay : DefaultDelayMs(a));
        for (int d : delays) options.frameDelays.push_back(DelayHundredths(d));
        options.backward = a.has("--backward");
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
            if (a.has("--quality")) throw UsageError("--max-size chooses the quality: not with --quality");
            if (estimateOnly) throw UsageError("--max-size does not go with --estimate");
        }
        if (fromVideo && effect < 0 && !estimateOnly && !options.backward && maxBytes == 0 &&
            !timeline.needsAllFrames()) {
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
        PictureLoader workImage;
        AnimationFrameList list;
        std::int32_t next = 0;
        // A plain sequence of pictures is saved while its later pictures still load; the
        // rest (transitions, size estimates, optimising) needs every frame first.
        const bool overlap = !fromVideo && effect < 0 && !estimateOnly && !options.optimize &&
                             a.positional.size() > 1 && !timeline.needsAllFrames();
        std::unique_ptr<PictureFeeder> feeder;
        if (overlap) {
            AppendPictureFile(*ws, workImage, a.positional[0], list, params, next);
            const int first = list.entry(0).number;
            for (std::size_t i = 1; i < a.positional.size(); ++i) list.append(next++, 0, 0);
            feeder = std::make_unique<PictureFeeder>(*ws, workImage, a.positional, first);
        } else if (fromVideo) {
            AppendVideoFrames(*ws, workImage, *reader, range, list, params, next);
        } else {
            Progress loading("loading", int(a.positional.size()));
            for (std::size_t i = 0; i < a.positional.size(); ++i) {
                AppendInput(*ws, workImage, a.positional[i], list, params, next, ownDelays);
                loading.step(int(i + 1));
            }
        }
        if (size) {
            params.width = size->first;
            params.height = size->second;
        }
        params.width = std::min(params.width, 10000);
        params.height = std::min(params.height, 10000);
        if (effect >= 0) {
            const int originals = list.count();
            for (int k = 0; k + 1 < originals; ++k)
                InsertTransition(*ws, workImage, list, k * kTransitionStepCount, effect, params, next);
        }
        if (!feeder) ApplyTimeline(timeline, a, *ws, list, params, options, next, ownDelays);

        std::vector<FrameEntry> entries;
        for (int i = 0; i < list.count(); ++i) entries.push_back(list.entry(i));
        if (estimateOnly) {
            const std::uint64_t bytes =
                EstimateGifSize(ComposeEstimateSample(*ws, entries, params, options), OptimizeSettingsFor(options));
            std::cout << EstimatedSizeText(bytes) << " (" << bytes << " bytes)\n";
            return int(kOk);
        }
        Progress saving("gif", list.count());
        GifSaveHooks hooks;
        int done = 0;
        hooks.progress = [&](int) { saving.step(++done); };
        int visited = 0;
        if (feeder) {
            hooks.beforeEntry = [&] {
                const int step = visited++;
                feeder->waitFor(options.backward ? list.count() - 1 - step : step);
            };
        }
        if (maxBytes > 0) {
            CheckGifImageCount(list.count());
            const GifSizeFit fit = FitGifToSize(*ws, entries, params, options, maxBytes, hooks);
            SaveBytesAtomically(out, fit.bytes);
            std::cerr << "quality " << fit.quality << ": " << fit.bytes.size() << " bytes (" << fit.encodes
                      << (fit.encodes == 1 ? " encode)\n" : " encodes)\n");
            return int(kOk);
        }
        const std::vector<std::uint8_t> bytes = BuildAnimatedGif(*ws, entries, params, options, hooks);
        SaveBytesAtomically(out, bytes);
        return int(kOk);
    });
}

} // namespace kv::cli
