// kelvora-cli project: pictures, frames of a video or other projects gathered into one
// project file (.kelvora) that the window and every command taking pictures open again,
// with the timeline options applied on the way.
#include "tools/cli/cli_common.h"
#include "tools/cli/cli_frames.h"
#include "tools/cli/commands.h"
#include "tools/cli/timeline_options.h"

#include "composer/composition.h"
#include "core/errors.h"
#include "core/limits.h"

#include <algorithm>
#include <map>

namespace kv::cli {

namespace {

const char* kUsage =
    "usage: kelvora-cli project -o WORK.kelvora [options] INPUT...\n"
    "       kelvora-cli project -o WORK.kelvora [options] VIDEO --from N --to M [--every K]\n"
    "  INPUT is a picture or a project (.kelvora); the project keeps each frame's picture,\n"
    "  offsets and delay, and the canvas\n"
    "  --delays MS,MS,...  each frame's delay in order, 20..655350 ms\n"
    "  --delay MS          the delay of frames past --delays without one from a project\n"
    "                      (default: the last of --delays, else 500)\n"
    "  --size WxH          canvas size (default: the first project's canvas or the first picture)\n"
    "  --background RRGGBB canvas colour behind the frames (default: the first project's, or FFFFFF)\n"
    "  --stretch           stretch every frame to the canvas\n"
    "  --backward          the frames last to first\n"
    "  --from N --to M     take frames N..M of VIDEO (counted from 0)\n"
    "  --every K           only every K-th of them (default 1)\n";

// Both bounds are inclusive.
void CheckDelay(int d) {
    if (d < kMinFrameDelayMs || d > kMaxFrameDelayMs) throw UsageError("a delay must be 20...655350 milliseconds");
}

} // namespace

int CmdProject(int argc, char** argv) {
    return RunSubcommand(
        "project", std::string(kUsage) + kTimelineUsage, argc, argv,
        WithTimeline({"--delay", "--delays", "--size", "--background", "-o", "--from", "--to", "--every"}, kTimelineValued),
        WithTimeline({"--stretch", "--backward"}, kTimelineFlags), [&](const Args& a) {
            if (!a.has("-o")) throw UsageError("-o WORK.kelvora is required");
            if (a.positional.empty()) throw UsageError("expected at least one INPUT");
            const TimelineOptions timeline = ParseTimelineOptions(a);
            const std::vector<int> own = a.has("--delays") ? ParseDelayList(a.value("--delays")) : std::vector<int>();
            for (int d : own) CheckDelay(d);
            // The fallback delay is checked even when every frame ends up with a delay of its own.
            CheckDelay(DefaultDelayMs(a));
            const std::optional<FrameRange> range = ParseVideoRange(a);
            std::optional<std::pair<int, int>> size;
            CanvasParams params = ParseCanvasOptions(a, size);

            std::vector<InputFrame> frames;
            std::optional<ProjectCanvas> canvas;
            if (range) {
                // Video frames start at offset 0, 0 with no delay of their own; returning true
                // keeps the reader going to the end of the range.
                OpenVideoRange(a.positional[0], *range)->read(*range, [&](std::int64_t, Raster&& picture) {
                    frames.push_back({std::move(picture), 0, 0, std::nullopt});
                    return true;
                });
            } else {
                Progress loading("loading", int(a.positional.size()));
                for (std::size_t i = 0; i < a.positional.size(); ++i) {
                    // ReadInput appends one or more frames per input and may set the canvas from a
                    // project input.
                    ReadInput(a.positional[i], frames, canvas);
                    loading.step(int(i + 1));
                }
            }
            // The error names the first input, even when several were given.
            if (frames.empty()) throw LoadError(a.positional[0] + ": no frames to keep");
            if (std::int64_t(frames.size()) > kMaxProjectEntries)
                throw UsageError("a project holds at most " + std::to_string(kMaxProjectEntries) + " frames");
            // A project canvas counts only if both of its sides are positive. The size comes from
            // --size, then that canvas, then the first frame's picture, capped at 10000; for
            // example, a 0x0 canvas falls through to the first picture.
            const bool projectSize = canvas && canvas->width > 0 && canvas->height > 0;
            params.width = std::min(size ? size->first : projectSize ? canvas->width : frames.front().picture.width(), 10000);
            params.height =
                std::min(size ? size->second : projectSize ? canvas->height : frames.front().picture.height(), 10000);
            // A project's background and stretch apply only where the command line gave none.
            if (canvas && !a.has("--background")) params.background = canvas->background;
            if (canvas && !a.has("--stretch")) params.stretch = canvas->stretch;
            // Reversal comes before the delays are assigned, so the first of --delays goes to what
            // was the last input frame.
            if (a.has("--backward")) std::reverse(frames.begin(), frames.end());

            std::vector<int> delays;
            for (std::size_t i = 0; i < frames.size(); ++i)
                delays.push_back(i < own.size() ? own[i] : frames[i].delayMs.value_or(DefaultDelayMs(a)));
            // Frames alike only with the same offsets: they would show differently otherwise.
            const std::vector<PlannedFrame> plan = PlanTimeline(timeline, delays, [&](int x, int y) {
                const InputFrame& p = frames[std::size_t(x)];
                const InputFrame& q = frames[std::size_t(y)];
                // 256.0 marks frames with different offsets as unlike, however close their pixels
                // are.
                return p.offX == q.offX && p.offY == q.offY ? MeanAbsoluteDifference(p.picture, q.picture) : 256.0;
            });

            // One picture per frame kept, shared by its repeats; a caption is drawn on the
            // frame composed on the canvas, which then stands at 0, 0.
            std::map<int, ProjectEntry> kept;
            std::optional<CaptionStyle> style;
            if (timeline.caption) {
                // Text rendering is prepared once, and the caption style is sized from the canvas
                // height.
                PrepareTextRendering();
                style = CaptionFor(timeline, params.height);
            }
            Project project;
            for (const PlannedFrame& f : plan) {
                // Only the first occurrence of a source frame moves its picture out of `frames`;
                // every repeat copies the entry and so shares the same LazyPicture.
                auto [it, added] = kept.emplace(f.source, ProjectEntry());
                if (added) {
                    InputFrame& frame = frames[std::size_t(f.source)];
                    Raster picture = std::move(frame.picture);
                    it->second.offX = frame.offX;
                    it->second.offY = frame.offY;
                    if (style) {
                        // The captioned picture is the frame already composed at canvas size, so
                        // its offsets become 0, 0.
                        Raster composed(params.width, params.height, PixelFormat::Bgr24);
                        ComposePicture(picture, frame.offX, frame.offY, params, composed);
                        DrawCaption(composed, *style);
                        picture = std::move(composed);
                        it->second.offX = it->second.offY = 0;
                    }
                    it->second.picture =
                        std::make_shared<LazyPicture>(std::make_shared<const Raster>(std::move(picture)));
                }
                ProjectEntry entry = it->second;
                // The entry is a copy, so each repeat gets its own planned delay while sharing the
                // picture.
                entry.delayMs = f.delayMs;
                project.entries.push_back(entry);
            }
            // A captioned project is saved without stretch because its pictures already have the
            // canvas size.
            project.canvas = {params.width, params.height, params.background, params.stretch && !style};
            SaveProject(a.value("-o"), project);
            return int(kOk);
        });
}

} // namespace kv::cli
