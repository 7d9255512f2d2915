// kelvora-cli record: records the screen (X11 or the Wayland portal) for a set time into
// an animated GIF with each frame's measured delay, or into a folder of frame files.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

#include "composer/gif_save.h"
#include "core/file_ops.h"
#include "core/workspace.h"
#include "recording/portal_source.h"
#include "recording/recorded_frames.h"
#include "recording/recorder.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace kv::cli {

namespace {

// Records the screen for a fixed time and writes either an animated GIF or a folder of frame files
// with their delays. CmdRecord checks every option first, then starts a screen source (creating a
// Qt core application for the portal), and drives a Recorder that feeds frames through a queued
// sink into a run workspace. Ctrl+C only sets a flag, which the polling loop turns into a stop.
// Once the recorder has finished and the queue is flushed, the stored frames are either copied
// into a folder by WriteFrameFolder or encoded as a GIF with each frame's measured delay.
const char* kUsage =
    "usage: kelvora-cli record --seconds S [--fps N] [--region X,Y,W,H] [--window ID] [--pointer]\n"
    "                          [--countdown S] [--backend auto|x11|portal] [--optimize] -o OUT\n"
    "  --seconds S         how long to record (1..3600)\n"
    "  --fps N             frames per second, 5..30 (default 15)\n"
    "  --region X,Y,W,H    the rectangle to record, in screen pixels (default: the whole screen)\n"
    "  --window ID         X11: record this window (xdotool selectwindow, xwininfo give ids);\n"
    "                      --region then counts from its corner\n"
    "  --pointer           draw the mouse pointer into the frames\n"
    "  --countdown S       wait S seconds before the first frame (default 0)\n"
    "  --backend NAME      x11 (XCB), portal (the desktop's ScreenCast portal, Wayland) or auto\n"
    "                      (default: from the session)\n"
    "  --optimize          GIF only: store only what changes, with better colours\n"
    "  OUT                 a .gif file (each frame keeps the delay measured while recording), or\n"
    "                      a new folder of frame files frame0000.bmp ... with delays.txt (ms each)\n"
    "Frames that repeat exactly are kept once with their delays added. Ctrl+C ends the\n"
    "recording early and saves what was recorded.\n";

std::atomic<bool> gInterrupted{false};

// Splits on commas and parses each piece, so "10,20,300,200" gives {10,20,300,200}; text with no
// comma is parsed whole as one value, and any count other than four is refused below.
ScreenRegion ParseRegion(const std::string& text) {
    std::vector<int> v;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        v.push_back(ParseInt(text.substr(from, comma - from), "--region"));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (v.size() != 4 || v[0] < 0 || v[1] < 0 || v[2] < 1 || v[3] < 1 || v[2] > 10000 || v[3] > 10000)
        throw UsageError("--region needs X,Y,W,H with X, Y >= 0 and W, H of 1..10000");
    return ScreenRegion{v[0], v[1], v[2], v[3]};
}

bool IsGifName(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".gif";
}

// The recorded frame files as a new folder `out`, built beside it under another name and
// renamed at the end, so a run cut short leaves no partial folder of that name.
void WriteFrameFolder(const Workspace& ws, const WorkspaceFrameSink& sink, const std::filesystem::path& out) {
    // An empty existing folder is accepted as the target; it is removed just before the rename
    // below.
    if (std::filesystem::exists(out) && !(std::filesystem::is_directory(out) && std::filesystem::is_empty(out)))
        throw KelvoraError("\"" + out.string() + "\" exists: the frames go into a new folder");
    const std::filesystem::path parent = out.parent_path().empty() ? "." : out.parent_path();
    // Temporary folders are named ".OUT.partial-PID", which lets a later run tell from the PID
    // whether the run that made one is still alive.
    const std::string partial = "." + out.filename().string() + ".partial-";
    // Folders that runs killed while writing left here, whose process is gone.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(partial, 0) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + partial.size(), &end, 10);
        // kill with signal 0 only probes the process; ESRCH means no such process exists, so only
        // folders whose owner is gone are removed, and names with a non-numeric suffix are
        // skipped.
        if (pid > 0 && !*end && kill(pid_t(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
    }
    const std::filesystem::path temp = parent / (partial + std::to_string(getpid()));
    // Clears a leftover folder from an earlier process that had this same PID.
    std::filesystem::remove_all(temp);
    std::filesystem::create_directory(temp);
    try {
        std::ofstream delays(temp / "delays.txt");
        for (std::size_t i = 0; i < sink.delaysMs().size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%04zu.bmp", i);
            // The i-th frame's file is looked up by the number the sink gave it, copied from
            // workspace storage, and named by its index, e.g. frame0007.bmp.
            std::filesystem::copy_file(ws.storedName(FrameKind::Animation, sink.number(int(i))), temp / name);
            delays << name << " " << sink.delaysMs()[i] << "\n";
        }
        delays.close();
        // The stream state is checked after close so that a failed flush also counts as a write
        // error.
        if (!delays) throw WriteError("Cannot write \"" + (temp / "delays.txt").string() + "\"");
        if (std::filesystem::exists(out)) std::filesystem::remove(out);
        std::filesystem::rename(temp, out);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
        throw;
    }
}

} // namespace

int CmdRecord(int argc, char** argv) {
    return RunSubcommand("record", kUsage, argc, argv,
                         {"--seconds", "--fps", "--region", "--window", "--countdown", "--backend", "-o"},
                         {"--pointer", "--optimize"}, [&](const Args& a) {
        if (!a.has("-o")) throw UsageError("-o OUT is required");
        if (!a.has("--seconds")) throw UsageError("--seconds S is required");
        if (!a.positional.empty()) throw UsageError("unexpected argument \"" + a.positional[0] + "\"");
        const int seconds = ParseInt(a.value("--seconds"), "--seconds");
        if (seconds < 1 || seconds > 3600) throw UsageError("--seconds must be 1...3600");
        const int fps = a.has("--fps") ? ParseInt(a.value("--fps"), "--fps") : kDefaultRecordingFps;
        if (fps < kMinRecordingFps || fps > kMaxRecordingFps) throw UsageError("--fps must be 5...30");
        const int countdown = a.has("--countdown") ? ParseInt(a.value("--countdown"), "--countdown") : 0;
        if (countdown < 0 || countdown > 60) throw UsageError("--countdown must be 0...60 seconds");
        const std::optional<ScreenBackend> named = ScreenBackendByName(a.value("--backend", "auto"));
        if (!named) throw UsageError("--backend must be x11, portal or auto");
        // "auto" is resolved from the current session, so the code below only sees x11 or portal.
        const ScreenBackend backend = *named == ScreenBackend::Automatic ? SessionScreenBackend() : *named;
        ScreenSourceOptions sourceOptions;
        if (a.has("--region")) sourceOptions.region = ParseRegion(a.value("--region"));
        if (a.has("--window")) {
            const std::string id = a.value("--window");
            char* end = nullptr;
            // Base 0 accepts hex with 0x, octal with a leading 0, or decimal; any trailing
            // character, zero, or a value above 32 bits is refused.
            const unsigned long window = std::strtoul(id.c_str(), &end, 0);
            if (id.empty() || *end || window == 0 || window > 0xFFFFFFFFul)
                throw UsageError("--window needs a window id such as 0x1a00007");
            sourceOptions.window = std::uint32_t(window);
        }
        sourceOptions.pointer = a.has("--pointer");
        sourceOptions.fps = fps;
        const std::filesystem::path out(a.value("-o"));
        const bool gif = IsGifName(out);
        if (a.has("--optimize") && !gif) throw UsageError("--optimize applies to a GIF only");

        std::unique_ptr<QCoreApplication> app;
        std::unique_ptr<ScreenSource> source;
        PortalScreenSource* portal = nullptr;
        if (backend == ScreenBackend::Portal) {
            // The portal answers through D-Bus signals, which need a Qt core application.
            static int qtArgc = 1;
            static char qtName[] = "kelvora-cli";
            static char* qtArgv[] = {qtName, nullptr};
            // Reuses an existing application instead of creating a second one.
            if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
            auto p = std::make_unique<PortalScreenSource>(ReadPortalRestoreToken());
            portal = p.get();
            source = std::move(p);
        } else {
            source = MakeScreenSource(backend);
        }
        source->start(sourceOptions);
        // Saves the token the portal reported after start; ReadPortalRestoreToken returns it on
        // the next run.
        if (portal) KeepPortalRestoreToken(portal->restoreToken());

        RunWorkspace ws;
        WorkspaceFrameSink sink(*ws, FrameKind::Animation, 0);
        QueuedFrameSink queued(sink); // frame files are written off the clock's thread
        SteadyRecordingClock clock;
        RecorderOptions options;
        options.fps = fps;
        options.countdownMs = countdown * 1000;
        options.maxDurationMs = std::int64_t(seconds) * 1000;
        RecorderEvents events;
        // The expected tick count is seconds times fps, e.g. 10 s at 15 fps gives 150; the
        // callback clamps ticks so the bar never passes that total.
        Progress progress("record", seconds * fps);
        events.progress = [&](const RecordingStats& s) { progress.step(std::min(s.ticks, seconds * fps)); };
        Recorder recorder(*source, queued, clock, options, events);
        gInterrupted = false;
        // The handler only sets the atomic flag; the loop below polls it every 20 ms and calls
        // stop from this thread.
        auto previous = std::signal(SIGINT, [](int) { gInterrupted = true; });
        recorder.start();
        while (recorder.running()) {
            if (gInterrupted) recorder.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::signal(SIGINT, previous);
        RecordingStats stats;
        // If waiting fails, the source is still stopped, any error from stopping is swallowed, and
        // the recorder's error is rethrown.
        try {
            stats = recorder.wait();
        } catch (...) {
            try {
                source->stop();
            } catch (...) {
            }
            throw;
        }
        // Flushes every queued frame write before the sink's numbers and delays are read below.
        queued.finish();
        source->stop(); // raises for a stream that showed only black
        if (stats.frames == 0) throw RecordingError("No frame was recorded");
        std::cerr << "recorded " << stats.frames << " distinct frames of " << stats.grabbed << " taken ("
                  << stats.ticks << " asked for) in " << stats.durationUs / 1000 << " ms\n";

        if (!gif) {
            WriteFrameFolder(*ws, sink, out);
            return int(kOk);
        }
        std::vector<FrameEntry> entries;
        // Frames are placed at offset (0, 0) on a canvas the size of the source's recorded region.
        for (int i = 0; i < stats.frames; ++i) entries.push_back(FrameEntry{sink.number(i), 0, 0});
        CanvasParams params;
        params.width = source->region().width;
        params.height = source->region().height;
        GifSaveOptions gifOptions;
        gifOptions.optimize = a.has("--optimize");
        // The measured millisecond delays are converted to the hundredths of a second that GIF
        // stores.
        gifOptions.frameDelays = DelaysInHundredths(sink.delaysMs());
        Progress saving("gif", stats.frames);
        GifSaveHooks hooks;
        int done = 0;
        hooks.progress = [&](int) { saving.step(++done); };
        const std::vector<std::uint8_t> bytes = BuildAnimatedGif(*ws, entries, params, gifOptions, hooks);
        SaveBytesAtomically(out, bytes);
        return int(kOk);
    });
}

} // namespace kv::cli
