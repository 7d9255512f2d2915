/*
 * Turns the timeline options of the command line into a TimelineOptions value and applies them to
 * a command's frames. ParseTimelineOptions checks every option once, and InitialDelays and
 * DefaultDelayMs give each frame its starting delay. PlanTimeline reduces dedupe, keep-every, yoyo
 * and speed to one list of original frame indices with their delays. Each ApplyTimeline overload
 * builds its output frames from that list, drawing a caption when asked. The gif overload composes
 * canvases from an AnimationModel through CanvasCache, only as the duplicate test and the captions
 * need them; the save overload gets canvases already composed. ReadInput, ExpandInputs and
 * AppendInputs let a project file stand where pictures are expected, each in the shape its command
 * needs.
 */
#include "tools/cli/timeline_options.h"

#include "tools/cli/cli_common.h"
#include "tools/cli/cli_frames.h"

#include "composer/animation_model.h"
#include "composer/gif_save.h"
#include "core/errors.h"
#include "core/limits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace kv::cli {

const std::vector<std::string> kTimelineValued = {"--keep-every", "--speed", "--caption", "--caption-size",
                                                  "--caption-color", "--caption-position"};
const std::vector<std::string> kTimelineFlags = {"--yoyo", "--dedupe="};

const char* const kTimelineUsage =
    "  --yoyo              play forward then back, without repeating the end frames (5 -> 8)\n"
    "  --dedupe[=DIFF]     remove a frame like the one before it (mean difference per channel\n"
    "                      at most DIFF, 0..255, default 0 = identical); its delay is added\n"
    "  --keep-every K      keep every K-th frame, the dropped delays added to the kept one\n"
    "  --speed F           play F times as fast (every delay divided by F, at least 20 ms)\n"
    "  --caption TEXT      draw TEXT on every frame\n"
    "  --caption-size PX   its font size in pixels (default a tenth of the canvas height)\n"
    "  --caption-color RRGGBB  its colour (default FFFFFF), with a dark outline\n"
    "  --caption-position top|center|bottom  where it goes (default bottom)\n";

const char* const kProjectInputUsage =
    "  A PICTURE may be a project (.kelvora), standing for its frames in order.\n";

// `names` is taken by value, so the caller's list is left alone and the copy comes back extended,
// with the command's own names first.
std::vector<std::string> WithTimeline(std::vector<std::string> names, const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

namespace {

double ParseFactor(const std::string& text) {
    std::size_t used = 0;
    double v = 0;
    try {
        // std::stod throws for text with no number or for a value beyond double; `used` set to 0
        // then makes the check below refuse it.
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Requiring every character to be used refuses trailing text such as "2x". Empty text also
    // ends here, since v stays 0 and is below 0.01. The isfinite test refuses "inf" and "nan".
    if (used != text.size() || !std::isfinite(v) || v < 0.01 || v > 100)
        throw UsageError("--speed must be a number from 0.01 to 100");
    return v;
}

// Each entry's delay before the operations: --delays, else a project's own, else DefaultDelayMs.
std::vector<int> InitialDelays(const Args& a, std::size_t count, const std::function<std::optional<int>(std::size_t)>& own) {
    const std::vector<int> given = a.has("--delays") ? ParseDelayList(a.value("--delays")) : std::vector<int>();
    const int fallback = DefaultDelayMs(a);
    std::vector<int> delays(count);
    for (std::size_t i = 0; i < count; ++i)
        delays[i] = i < given.size() ? given[i] : own(i).value_or(fallback);
    return delays;
}

// Composed canvases of the entries, the last two kept: removing duplicates compares the
// frame kept with each next one.
class CanvasCache {
public:
    // Keeps references to the frames, entries and params, so all three must outlive the cache.
    CanvasCache(const FrameSource& frames, const std::vector<FrameEntry>& entries, const CanvasParams& params)
        : frames_(frames), entries_(entries), params_(params) {}
    // Frame i's canvas; the one returned before stays valid.
    const Raster& get(int i) {
        for (int k = 0; k < 2; ++k)
            if (held_[k].first == i) {
                last_ = k;
                return held_[k].second;
            }
        // A miss always writes the slot not returned last, so a reference from the previous call
        // stays valid. Example: get(0) fills slot 1, get(1) fills slot 0, and get(2) replaces
        // frame 0 in slot 1 while frame 1 stays usable.
        last_ = 1 - last_;
        held_[last_].first = i;
        Raster& canvas = held_[last_].second;
        // A fresh Bgr24 raster is filled with the background before the entry is composed, so the
        // area outside the entry's picture and offsets shows the background.
        canvas = Raster(params_.width, params_.height, PixelFormat::Bgr24);
        canvas.canvas().brush.color = params_.background;
        canvas.canvas().fillRect(0, 0, params_.width, params_.height);
        ComposeEntry(frames_, entries_[std::size_t(i)], params_, canvas);
        return canvas;
    }

private:
    const FrameSource& frames_;
    const std::vector<FrameEntry>& entries_;
    const CanvasParams& params_;
    // Index -1 marks an empty slot; no entry has that index.
    std::pair<int, Raster> held_[2] = {{-1, Raster()}, {-1, Raster()}};
    int last_ = 0; // the slot returned last
};

} // namespace

TimelineOptions ParseTimelineOptions(const Args& a) {
    TimelineOptions o;
    o.yoyo = a.has("--yoyo");
    if (a.has("--dedupe")) {
        // A bare --dedupe comes with an empty value and means 0, so only identical frames are
        // merged.
        o.dedupe = a.value("--dedupe").empty() ? 0 : ParseInt(a.value("--dedupe"), "--dedupe");
        if (*o.dedupe < 0 || *o.dedupe > 255) throw UsageError("--dedupe must be 0...255");
    }
    if (a.has("--keep-every")) {
        o.keepEvery = ParseInt(a.value("--keep-every"), "--keep-every");
        if (o.keepEvery < 1 || o.keepEvery > 10000) throw UsageError("--keep-every must be 1...10000");
    }
    if (a.has("--speed")) o.speed = ParseFactor(a.value("--speed"));
    if (a.has("--caption")) {
        CaptionStyle style;
        style.text = QString::fromStdString(a.value("--caption"));
        if (style.text.trimmed().isEmpty()) throw UsageError("--caption needs a text");
        // sizePx 0 stays until CaptionFor, which derives it from the canvas height.
        style.sizePx = 0;
        if (a.has("--caption-size")) {
            style.sizePx = ParseInt(a.value("--caption-size"), "--caption-size");
            if (style.sizePx < kMinCaptionSize || style.sizePx > kMaxCaptionSize)
                throw UsageError("--caption-size must be 4...1000");
        }
        if (a.has("--caption-color")) style.color = ParseRgb(a.value("--caption-color"));
        // "centre" is also taken for center, as the check below shows.
        const std::string where = a.value("--caption-position", "bottom");
        if (where == "top") style.position = CaptionPosition::Top;
        else if (where == "center" || where == "centre") style.position = CaptionPosition::Center;
        else if (where == "bottom") style.position = CaptionPosition::Bottom;
        else throw UsageError("--caption-position must be top, center or bottom");
        // The outline colour is derived from the text colour, so it follows --caption-color or the
        // style's default.
        style.outlineColor = OutlineFor(style.color);
        o.caption = style;
    } else {
        // The caption's style options alone are refused rather than ignored.
        for (const char* n : {"--caption-size", "--caption-color", "--caption-position"})
            if (a.has(n)) throw UsageError(std::string(n) + " goes with --caption");
    }
    // Becomes true if any positional argument is a project file, and stays true.
    for (const std::string& p : a.positional) o.projectInput = o.projectInput || IsProjectFile(p);
    return o;
}

int DefaultDelayMs(const Args& a) {
    if (a.has("--delay")) return ParseInt(a.value("--delay"), "--delay");
    // Without --delay, frames past the end of --delays repeat its last delay.
    if (a.has("--delays")) return ParseDelayList(a.value("--delays")).back();
    return kDefaultDelay;
}

std::vector<PlannedFrame> PlanTimeline(const TimelineOptions& options, const std::vector<int>& delaysMs,
                                       const FrameDifference& difference) {
    std::vector<PlannedFrame> frames;
    // Starts as the identity: frame i comes from original frame i with its initial delay.
    for (std::size_t i = 0; i < delaysMs.size(); ++i) frames.push_back({int(i), delaysMs[i]});
    // Each plan's sources index the current list, not the originals. `then` maps them back.
    // Example: four frames, dedupe drops frame 2 to give [0, 1, 3], then keep-every 2 picks
    // positions [0, 2], which map to originals [0, 3].
    auto then = [&](const FramePlan& plan) {
        std::vector<PlannedFrame> next;
        for (const PlannedFrame& f : plan.frames) next.push_back({frames[std::size_t(f.source)].source, f.delayMs});
        frames = std::move(next);
    };
    auto delays = [&] {
        std::vector<int> d;
        for (const PlannedFrame& f : frames) d.push_back(f.delayMs);
        return d;
    };
    if (options.dedupe)
        then(PlanRemoveDuplicates(delays(), {}, *options.dedupe, [&](int a, int b) {
            // The planner asks about positions in the current list, so they are translated to
            // original indices before `difference` is called.
            return difference(frames[std::size_t(a)].source, frames[std::size_t(b)].source);
        }));
    if (options.keepEvery > 1) then(PlanKeepEvery(delays(), {}, options.keepEvery));
    if (options.yoyo) then(PlanYoyo(delays(), {}));
    // An exact comparison: only a factor of exactly 1 leaves the delays untouched.
    if (options.speed != 1.0) then(PlanSpeed(delays(), {}, options.speed));
    return frames;
}

CaptionStyle CaptionFor(const TimelineOptions& options, int height) {
    CaptionStyle style = *options.caption;
    // Example: a 300-row canvas gives 30 px. Heights under 120 give 12 px, and the size never
    // exceeds kMaxCaptionSize.
    if (style.sizePx == 0) style.sizePx = std::clamp(height / 10, 12, kMaxCaptionSize);
    return style;
}

void ReadInput(const std::string& path, std::vector<InputFrame>& frames, std::optional<ProjectCanvas>& canvas) {
    if (!IsProjectFile(path)) {
        // A plain picture has no offsets and no delay of its own.
        frames.push_back({LoadSequencePicture(path), 0, 0, std::nullopt});
        return;
    }
    const Project project = OpenProject(path);
    // Only the first project met sets the canvas; later projects keep that first size.
    if (!canvas) canvas = project.canvas;
    for (const ProjectEntry& e : project.entries) frames.push_back({*e.picture->get(), e.offX, e.offY, e.delayMs});
}

std::vector<InputPicture> ExpandInputs(const std::vector<std::string>& paths,
                                       const std::function<Raster(const std::string&)>& loadPicture) {
    std::vector<InputPicture> pictures;
    for (const std::string& path : paths) {
        if (!IsProjectFile(path)) {
            // The lambda holds its own copies of the path and the loader, so it can run after
            // `paths` and the caller's loader are gone.
            pictures.push_back({path, [path, loadPicture] { return loadPicture(path); }});
            continue;
        }
        // The project is opened now for its entry list, but each picture is read only when its
        // load function is called.
        const Project project = OpenProject(path);
        for (std::size_t i = 0; i < project.entries.size(); ++i)
            pictures.push_back({path + " (frame " + std::to_string(i + 1) + ")",
                                [picture = project.entries[i].picture] { return *picture->get(); }});
    }
    return pictures;
}

void AppendInputs(AnimationModel& model, const std::vector<std::string>& paths, CanvasParams& params,
                  std::map<int, int>& ownDelays, const std::function<void(int)>& step) {
    std::size_t i = 0;
    while (i < paths.size()) {
        // Checked before the run or the project is appended, so only the first INPUT sets the
        // canvas size.
        const bool first = model.empty();
        if (!IsProjectFile(paths[i])) {
            // A run of pictures, loaded together.
            std::vector<std::filesystem::path> pictures;
            // Gathers the longest run of consecutive non-project paths, so they are handed to
            // appendPictureFiles as one batch.
            for (; i < paths.size() && !IsProjectFile(paths[i]); ++i) pictures.emplace_back(paths[i]);
            const int before = int(i - pictures.size());
            // `step` counts all INPUTs done so far. Example: for [a.png, b.png, p.kelvora] the run
            // has before = 0, so step gets 1 and 2; the project later gives step(3).
            model.appendPictureFiles(pictures, [&](int done) { step(before + done); });
            if (first) {
                params.width = model.at(0).frame->width();
                params.height = model.at(0).frame->height();
            }
            continue;
        }
        const Project project = OpenProject(paths[i]);
        if (first) {
            params.width = project.canvas.width;
            params.height = project.canvas.height;
        }
        for (const ProjectEntry& e : project.entries) {
            const std::shared_ptr<const Raster> picture = e.picture->get();
            // A project canvas of 0 by 0 takes its size from its first picture, but only while the
            // animation is still empty.
            if (model.empty() && params.width == 0 && params.height == 0) {
                params.width = picture->width();
                params.height = picture->height();
            }
            FrameRef frame = model.store().add(*picture);
            // Keyed by the frame number the store assigns, which is what ApplyTimeline looks up
            // later.
            ownDelays[frame->number()] = e.delayMs;
            model.append(std::move(frame), e.offX, e.offY);
        }
        step(int(++i));
    }
}

void ApplyTimeline(const TimelineOptions& options, const Args& a, AnimationModel& model, CanvasParams& params,
                   bool backward, const std::map<int, int>& ownDelays) {
    // Worked in the order written, so --delays and the operations see the frames as played.
    std::vector<AnimationEntry> entries = model.snapshot().entries;
    // Reversed so --delays and the operations see the frames in the order the animation plays; the
    // result is reversed back below.
    if (backward) std::reverse(entries.begin(), entries.end());
    std::vector<FrameEntry> placed;
    for (const AnimationEntry& e : entries) placed.push_back({e.frame->number(), e.offX, e.offY});
    // An entry's own delay is found by its frame number, so only frames appended from a project
    // have one.
    const std::vector<int> delays = InitialDelays(a, entries.size(), [&](std::size_t i) -> std::optional<int> {
        auto it = ownDelays.find(placed[i].number);
        return it == ownDelays.end() ? std::nullopt : std::optional<int>(it->second);
    });
    CanvasCache canvases(model.store(), placed, params);
    const std::vector<PlannedFrame> plan = PlanTimeline(
        options, delays, [&](int x, int y) { const Raster& kept = canvases.get(x);
        return MeanAbsoluteDifference(kept, canvases.get(y)); });
    // A captioned frame is its whole canvas with the text on it, as a new frame.
    std::map<int, AnimationEntry> captioned;
    if (options.caption) {
        PrepareTextRendering();
        const CaptionStyle style = CaptionFor(options, params.height);
        for (const PlannedFrame& f : plan) {
            // A frame used more than once, as yoyo or keep-every can cause, is captioned and
            // stored only once.
            if (captioned.count(f.source)) continue;
            // A copy, so the caption does not change the cached canvas that later comparisons or
            // captions read.
            Raster canvas = canvases.get(f.source);
            DrawCaption(canvas, style);
            // The captioned canvas already holds the whole composition, so it is placed at offset
            // 0,0.
            captioned[f.source] = {model.store().add(std::move(canvas)), 0, 0, 0};
        }
        // The captioned frames are the canvas size, so they are no longer stretched.
        params.stretch = false;
    }
    if (std::int64_t(plan.size()) > kMaxGifImages)
        throw UsageError("a GIF holds at most " + std::to_string(kMaxGifImages) +
                         " images (as many as import-gif reads back); these would make " + std::to_string(plan.size()));
    std::vector<AnimationEntry> timed;
    for (const PlannedFrame& f : plan) {
        // The entry keeps its frame and offsets, or takes the captioned frame, and only its delay
        // comes from the plan.
        AnimationEntry e = options.caption ? captioned[f.source] : entries[std::size_t(f.source)];
        e.delayMs = f.delayMs;
        timed.push_back(std::move(e));
    }
    if (backward) std::reverse(timed.begin(), timed.end()); // written last to first
    model.setCanvas(params);
    model.setEntries(std::move(timed));
}

void ApplyTimeline(const TimelineOptions& options, std::vector<Raster>& canvases, std::vector<int>& delaysMs) {
    // With no operation and no caption, the canvases and delays are left as given.
    if (!options.reshapes()) return;
    const std::vector<PlannedFrame> plan = PlanTimeline(
        options, delaysMs, [&](int x, int y) { return MeanAbsoluteDifference(canvases[std::size_t(x)], canvases[std::size_t(y)]); });
    std::vector<Raster> frames;
    std::vector<int> delays;
    std::optional<CaptionStyle> style;
    if (options.caption) {
        PrepareTextRendering();
        // The caption size follows the first canvas height, or 0 when there are no canvases.
        style = CaptionFor(options, canvases.empty() ? 0 : canvases.front().height());
        // Captions are drawn on every input canvas, including frames the plan then drops.
        for (Raster& canvas : canvases) DrawCaption(canvas, *style);
    }
    for (const PlannedFrame& f : plan) {
        // Each planned frame is a copy, so a frame repeated by yoyo appears as separate rasters.
        frames.push_back(canvases[std::size_t(f.source)]);
        delays.push_back(f.delayMs);
    }
    canvases = std::move(frames);
    delaysMs = std::move(delays);
}

} // namespace kv::cli
