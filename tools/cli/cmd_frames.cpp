// kelvora-cli frames VIDEO OUTDIR [--frame N]...: jumps to frames as the video page's
// Go to frame does and writes each as Capture does; also the video line of `info`.
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_video.h"
#include "tools/cli/commands.h"

#include "formats/bmp/bmp_writer.h"
#include "core/file_ops.h"
#include "video/video_source.h"

#include <iostream>
#include <vector>

namespace kv::cli {

namespace {
const char* kUsage = "usage: kelvora-cli frames VIDEO OUTDIR [--frame N]...\n"
                     "  writes frame N (counted from 0) of VIDEO as OUTDIR/frameN.bmp, for each --frame;\n"
                     "  without --frame, every frame from 0\n";

// The index of the frame the page shows now.
std::int64_t shownFrame(Playback& player) {
    // Frame index and media time are read through the same position call, so the format is
    // switched to Frame just long enough to read the index and is left at MediaTime afterwards,
    // whatever it was before the call.
    player.setTimeFormat(TimeFormat::Frame);
    const std::int64_t n = player.currentPosition();
    player.setTimeFormat(TimeFormat::MediaTime);
    return n;
}

// The number is not zero-padded, so frame 12 becomes frame12.bmp. A KelvoraError from the
// temp-file save comes back as a WriteError that starts with the target path.
void writeFrame(const std::filesystem::path& outDir, std::int64_t n, const Raster& picture) {
    const std::filesystem::path target = outDir / ("frame" + std::to_string(n) + ".bmp");
    try {
        SaveFileAtomically(target, [&](const std::filesystem::path& temp) { SaveBitmapFile(temp, picture); });
    } catch (const KelvoraError& e) {
        throw WriteError(target.string() + ": " + e.what());
    }
}
} // namespace

int CmdFrames(int argc, char** argv) {
    return RunSubcommand("frames", kUsage, argc, argv, {"--frame"}, {}, [&](const Args& a) {
        if (a.positional.size() != 2) throw UsageError("expected VIDEO and OUTDIR");
        const std::filesystem::path video = a.positional[0], outDir = a.positional[1];
        // The frames keep the order given, and duplicates are allowed: a repeated N is sought and
        // written again to the same file.
        std::vector<int> wanted;
        for (const std::string& v : a.values("--frame")) {
            const int n = ParseInt(v, "--frame");
            // Only the lower bound can be checked here; the upper bound needs the frame count,
            // which is known only once the video is open.
            if (n < 0) throw UsageError("--frame must be 0 or more");
            wanted.push_back(n);
        }

        PlayerOptions options;
        options.sound = false;
        VideoSource source(options);
        const OpenedVideo opened = OpenPaused(source, video);
        const std::int64_t count = opened.frameCount;
        // Every requested frame is checked before the folder is made or any file is written, so
        // one out-of-range --frame leaves no output.
        for (int n : wanted) CheckFrameExists(video, n, count);

        // The error code is ignored on purpose: the is_directory test decides, so a folder that
        // already exists passes and a plain file at that path fails.
        std::error_code ec;
        std::filesystem::create_directories(outDir, ec);
        if (!std::filesystem::is_directory(outDir)) throw WriteError(outDir.string() + ": cannot create the folder");

        if (!wanted.empty()) {
            Progress progress("frames", int(wanted.size()));
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                source.seekBar().seekTo(wanted[i]);
                writeFrame(outDir, wanted[i], source.captureFrame());
                progress.step(int(i + 1));
            }
            return int(kOk);
        }

        // Every frame: the first by seeking, the rest by stepping, which gives exactly the next one.
        Progress progress("frames", int(std::min<std::int64_t>(count, INT32_MAX)));
        // A count of 0 runs no iterations and returns kOk with an empty folder.
        for (std::int64_t n = 0; n < count; ++n) {
            if (n == 0)
                source.seekBar().seekTo(0);
            else
                source.player().step();
            // If a step does not land on n (the stream ended early), the loop stops with a note on
            // stderr. The frames already written stay, and the command still returns kOk.
            if (shownFrame(source.player()) != n) {
                std::cerr << "kelvora-cli frames: " << video.string() << ": the stream ends after " << n
                          << " of its " << count << " frames\n";
                break;
            }
            writeFrame(outDir, n, source.captureFrame());
            // Progress takes an int, so the step is clamped just as the total was.
            progress.step(int(std::min<std::int64_t>(n + 1, INT32_MAX)));
        }
        return int(kOk);
    });
}

// A backend that cannot open the file means "not a video" rather than a failure. The duration is
// read once in frames and once in media time, which /10000 turns into milliseconds (25,000,000
// gives 2500), printed as "WxH FRAMES MS".
std::optional<std::string> VideoInfoLine(const std::filesystem::path& path) {
    PlayerOptions options;
    options.sound = false;
    auto backend = CreateMediaPlayer(options);
    try {
        backend->open(path);
    } catch (const BackendError&) {
        return std::nullopt; // not a video: pictures go on to the picture loader
    }
    const VideoFormat f = backend->videoFormat();
    backend->setTimeFormat(TimeFormat::Frame);
    const std::int64_t frames = backend->duration();
    backend->setTimeFormat(TimeFormat::MediaTime);
    const std::int64_t ms = backend->duration() / 10000;
    return std::to_string(f.width) + "x" + std::to_string(f.height) + " " + std::to_string(frames) + " " +
           std::to_string(ms);
}

} // namespace kv::cli
