// kelvora-cli save: pictures (or frames of a video) saved as the animation format that
// the output's extension names. GIF and AVI are written by the gif and avi commands, with
// their options; the other formats take every frame as a whole canvas.
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_frames.h"
#include "tools/cli/commands.h"
#include "tools/cli/timeline_options.h"

#include "composer/composition.h"
#include "composer/gif_save.h"
#include "core/errors.h"
#include "export/animation_formats.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kv::cli {

namespace {

// Saves pictures, or a range of a video's frames, as the animation format named by the output's
// extension. CmdSave first peeks at the arguments: for .gif or .avi it refuses the options that
// format does not take and hands the same arguments to the gif or avi command. Every other format
// goes through SaveAnimation, which validates every option and delay, loads the frames, sizes the
// canvas, composes each frame onto a BGR canvas, applies the timeline options, and passes the clip
// to the format's writer.
const char* kUsage =
    "usage: kelvora-cli save -o OUT [options] PICTURE...\n"
    "       kelvora-cli save -o OUT [options] VIDEO --from N --to M [--every K]\n"
    "  OUT's extension picks the format: .gif (as the gif command, with its options),\n"
    "  .avi (as the avi command, with its options), .webp, .png or .apng, .mp4 (H.264),\n"
    "  .webm (VP9), .mkv (H.264)\n"
    "  --delay MS          every frame's delay, 10..60000 ms (default 500)\n"
    "  --delays MS,MS,...  each frame's own delay, in the order written (frames past the\n"
    "                      list take --delay's, else the last one's); GIF: 40..5000 ms each\n"
    "  --size WxH          canvas size (default: the first frame's size)\n"
    "  --background RRGGBB canvas colour behind the frames (default FFFFFF)\n"
    "  --stretch           stretch every frame to the canvas\n"
    "  --backward          write the frames last to first\n"
    "  --quality Q         1..100 (default 75): WebP's lossy quality; MP4, WebM and MKV\n"
    "                      map it to the encoder's CRF (75: H.264 CRF 23, VP9 CRF 31); GIF:\n"
    "                      the optimised save's quality (see gif --help), as are --lossy N\n"
    "                      and --max-size SIZE\n"
    "  --lossless          WebP: lossless frames\n"
    "  --smallest          WebP: try the encodings per frame and keep the smallest\n"
    "  --loop N            times the animation plays, 0 for ever (default 0; WebP, PNG)\n"
    "  --from N --to M     take frames N..M of VIDEO (counted from 0)\n"
    "  --every K           only every K-th of them (default 1)\n";

constexpr int kMinDelay = 10, kMaxDelay = 60000;

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The options only the command writing GIF or AVI takes, or only the other formats take.
void RefuseOptions(const Args& a, const std::vector<std::string>& names, const std::string& format) {
    for (const std::string& n : names)
        if (a.has(n)) throw UsageError(n + " does not apply to " + format);
}

// Each frame's delay: its own from --delays, else --delay's, else the last of --delays,
// else 500 ms.
std::vector<int> ParseDelays(const Args& a, std::size_t frames) {
    // Example with four frames and --delays 100,200: the result is {100, 200, D, D}, where D is
    // DefaultDelayMs's value. Every listed delay and D itself must fall within 10..60000.
    const int delay = DefaultDelayMs(a);
    std::vector<int> delays(frames, delay);
    if (a.has("--delays")) {
        const std::vector<int> own = ParseDelayList(a.value("--delays"));
        std::copy_n(own.begin(), std::min(own.size(), frames), delays.begin());
        for (int d : own)
            if (d < kMinDelay || d > kMaxDelay) throw UsageError("a delay must be 10...60000 milliseconds");
    }
    if (delay < kMinDelay || delay > kMaxDelay) throw UsageError("a delay must be 10...60000 milliseconds");
    return delays;
}

int SaveAnimation(const AnimationFormat& format, const Args& a) {
    // These options belong to the gif or avi command, which CmdSave has already routed .gif and
    // .avi outputs to.
    RefuseOptions(a, {"--transition", "--optimize", "--estimate", "--codec", "--lossy", "--max-size"}, format.name);
    if (a.positional.empty()) throw UsageError("expected at least one PICTURE");
    AnimationSaveOptions options;
    if (a.has("--quality")) {
        options.quality = ParseInt(a.value("--quality"), "--quality");
        if (options.quality < 1 || options.quality > 100) throw UsageError("--quality must be 1...100");
    }
    options.lossless = a.has("--lossless");
    options.smallest = a.has("--smallest");
    if (a.has("--loop")) {
        options.loop = ParseInt(a.value("--loop"), "--loop");
        if (options.loop < 0 || options.loop > 65535) throw UsageError("--loop must be 0...65535");
    }
    const std::optional<FrameRange> videoRange = ParseVideoRange(a);
    const bool fromVideo = videoRange.has_value();
    const FrameRange range = videoRange.value_or(FrameRange{});
    const TimelineOptions timeline = ParseTimelineOptions(a);
    // This count is what the bars and delay checks expect; ReadInput may add several pictures for
    // one path, so the clip's delays are built later from the pictures actually loaded.
    const std::size_t count = fromVideo ? std::size_t(range.count()) : a.positional.size();
    // The result is discarded; the call only makes a bad delay fail before any file is read.
    ParseDelays(a, count); // checks every delay before any work
    std::optional<std::pair<int, int>> size;
    CanvasParams params = ParseCanvasOptions(a, size);
    const std::filesystem::path out = a.value("-o");

    std::vector<InputFrame> pictures;
    std::optional<ProjectCanvas> projectCanvas;
    Progress loading("loading", int(count));
    if (fromVideo) {
        OpenVideoRange(a.positional[0], range)->read(range, [&](std::int64_t, Raster&& picture) {
            pictures.push_back({std::move(picture), 0, 0, std::nullopt});
            loading.step(int(pictures.size()));
            return true;
        });
    } else {
        for (const std::string& path : a.positional) {
            ReadInput(path, pictures, projectCanvas);
            loading.step(int(pictures.size()));
        }
    }
    if (pictures.empty()) throw LoadError(a.positional[0] + ": no frames to save");
    const bool projectSize = projectCanvas && projectCanvas->width > 0 && projectCanvas->height > 0;
    // Size priority: --size, then a project canvas with positive sides, then the first frame; each
    // side is capped at 10000.
    params.width = std::min(size ? size->first : projectSize ? projectCanvas->width : pictures.front().picture.width(), 10000);
    params.height = std::min(size ? size->second : projectSize ? projectCanvas->height : pictures.front().picture.height(), 10000);
    // Reversing happens before delays are assigned, so the i-th listed delay goes to the i-th
    // frame in output order, while a picture's own delay moves with it.
    if (a.has("--backward")) std::reverse(pictures.begin(), pictures.end());

    AnimationClip clip;
    const std::vector<int> own = a.has("--delays") ? ParseDelayList(a.value("--delays")) : std::vector<int>();
    for (std::size_t i = 0; i < pictures.size(); ++i)
        clip.delaysMs.push_back(i < own.size() ? own[i] : pictures[i].delayMs.value_or(DefaultDelayMs(a)));
    for (InputFrame& frame : pictures) {
        Raster canvas;
        Raster& picture = frame.picture;
        // A frame that is already BGR at canvas size with no offset is moved as it is; any other
        // frame is composed onto a new canvas of the background.
        if (picture.pixelFormat() == PixelFormat::Bgr24 && picture.width() == params.width &&
            picture.height() == params.height && frame.offX == 0 && frame.offY == 0) {
            canvas = std::move(picture);
        } else {
            canvas = Raster(params.width, params.height, PixelFormat::Bgr24);
            ComposePicture(picture, frame.offX, frame.offY, params, canvas);
        }
        clip.frames.push_back(std::move(canvas));
        // Drops each source picture once its canvas exists, so the loaded pictures and the
        // canvases are not all held at once.
        picture = Raster();
    }
    // Runs after composition, so the timeline options work on equal-sized canvases and keep frames
    // and delays in step.
    ApplyTimeline(timeline, clip.frames, clip.delaysMs);
    format.save(out, clip, options);
    return int(kOk);
}

} // namespace

int CmdSave(int argc, char** argv) {
    const std::string usage = std::string(kUsage) + kTimelineUsage + kProjectInputUsage;
    const std::vector<std::string> valued =
        WithTimeline({"--delay", "--delays", "--size", "--background", "--transition", "-o", "--from", "--to", "--every",
                      "--quality", "--loop", "--codec", "--lossy", "--max-size"},
                     kTimelineValued);
    const std::vector<std::string> flags = WithTimeline(
        {"--stretch", "--backward", "--optimize", "--estimate", "--lossless", "--smallest"}, kTimelineFlags);
    // GIF and AVI: the command that writes them, on the same arguments.
    Args peek;
    try {
        peek = ParseArgs(argc, argv, 1, valued, flags);
    } catch (const UsageError&) {
        // A parse error skips the extension check; RunSubcommand below parses again and reports it
        // together with the usage.
        peek.help = true; // reported below, with the usage
    }
    // A missing -o gives an empty extension and falls through to RunSubcommand, which reports -o
    // as required.
    const std::string ext = peek.help ? std::string() : LowerExtension(peek.value("-o"));
    if (ext == ".gif" || ext == ".avi") {
        const bool gif = ext == ".gif";
        // Runs the refusals through RunCommand so they are reported, and given an exit code, like
        // any other usage error.
        const int refused = RunCommand("save", usage, [&] {
            RefuseOptions(peek, {"--lossless", "--smallest", "--loop"}, gif ? "GIF" : "AVI");
            if (!gif) RefuseOptions(peek, {"--delays"}, "AVI");
            RefuseOptions(peek, gif ? std::vector<std::string>{"--codec"}
                                    : std::vector<std::string>{"--transition", "--optimize", "--estimate", "--stretch",
                                                               "--lossy", "--max-size",
                                                               "--from", "--to", "--every"},
                          gif ? "GIF" : "AVI");
            return int(kOk);
        });
        if (refused != kOk) return refused;
        // The delegate gets the same arguments with argv[0] set to its own name; the name arrays
        // live until its call returns.
        std::vector<char*> forwarded(argv, argv + argc);
        char name[] = "gif";
        char avi[] = "avi";
        forwarded[0] = gif ? name : avi;
        return gif ? CmdGif(argc, forwarded.data()) : CmdAvi(argc, forwarded.data());
    }
    return RunSubcommand("save", usage, argc, argv, valued, flags, [&](const Args& a) {
        if (!a.has("-o")) throw UsageError("-o OUT is required");
        const AnimationFormat* format = FindAnimationFormat(a.value("-o"));
        if (!format)
            throw UsageError("cannot tell the format from \"" + a.value("-o") +
                             "\": use .gif, .webp, .png, .apng, .mp4, .webm, .avi or .mkv");
        return SaveAnimation(*format, a);
    });
}

} // namespace kv::cli
