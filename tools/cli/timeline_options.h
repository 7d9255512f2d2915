// The timeline options of the commands that write animations (gif, save, project): each
// frame's delay, yoyo, removing duplicates, keeping every k-th frame, speed and a caption;
// and project files given where pictures are expected.
#pragma once
#include "composer/composition.h"
#include "timeline/caption.h"
#include "timeline/project_file.h"
#include "timeline/timed_frames.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv {
class AnimationModel;
} // namespace kv

namespace kv::cli {

struct Args;

// What a command adds to its option lists for these, and the lines its usage shows.
extern const std::vector<std::string> kTimelineValued;
extern const std::vector<std::string> kTimelineFlags;
extern const char* const kTimelineUsage;
extern const char* const kProjectInputUsage;
// `names` and then `more`: a command's own option names with the timeline's.
std::vector<std::string> WithTimeline(std::vector<std::string> names, const std::vector<std::string>& more);

struct TimelineOptions {
    bool yoyo = false;
    std::optional<double> dedupe; // the largest mean difference of frames that count as one
    int keepEvery = 1;
    double speed = 1.0;
    std::optional<CaptionStyle> caption; // sizePx 0: a tenth of the canvas height
    bool projectInput = false;           // an INPUT is a .kelvora file

    // Whether the frames change beyond their delays (so every frame is needed first).
    bool reshapes() const { return yoyo || dedupe || keepEvery > 1 || speed != 1.0 || caption; }
    // Whether the command must gather every frame before it writes the first.
    bool needsAllFrames() const { return reshapes() || projectInput; }
};

TimelineOptions ParseTimelineOptions(const Args& a);

// The delay of frames that --delays does not reach: --delay, else the last of --delays,
// else 500 ms.
int DefaultDelayMs(const Args& a);

// The frames after the operations, in the order dedupe, keep every, yoyo, speed: each the
// index of a frame before them and its delay. `difference` compares two frames before them.
std::vector<PlannedFrame> PlanTimeline(const TimelineOptions& options, const std::vector<int>& delaysMs,
                                       const FrameDifference& difference);

// The caption's style for a canvas of `height` rows (its size made concrete).
CaptionStyle CaptionFor(const TimelineOptions& options, int height);

// A picture a command was given, or one entry of a project it was given.
struct InputFrame {
    Raster picture;
    int offX = 0, offY = 0;
    std::optional<int> delayMs; // a project's own delay
};

// Reads one INPUT: a picture as Add an image sequence takes it, or every entry of a
// project (canvas, when still unset, becomes the project's).
void ReadInput(const std::string& path, std::vector<InputFrame>& frames, std::optional<ProjectCanvas>& canvas);

// One picture an INPUT stands for, read when asked: a picture file, or the picture of one
// entry of a project (without its offsets).
struct InputPicture {
    std::string name;
    std::function<Raster()> load;
};

// The pictures of the INPUTs in order, a project opened (its list only) for each of its
// entries; `loadPicture` reads a picture file.
std::vector<InputPicture> ExpandInputs(const std::vector<std::string>& paths,
                                       const std::function<Raster(const std::string&)>& loadPicture);

// kelvora-cli gif: the INPUTs appended to the animation as Add an image sequence appends
// pictures (loaded on the worker pool), a project's entries with their offsets; `params`
// takes the first input's size (a project's canvas). A project's own delays are noted by
// frame number in `ownDelays`. `step` runs after each INPUT.
void AppendInputs(AnimationModel& model, const std::vector<std::string>& paths, CanvasParams& params,
                  std::map<int, int>& ownDelays, const std::function<void(int done)>& step);

// kelvora-cli gif, once the animation is complete: each entry's delay (--delays in the
// order written, a project's own, else DefaultDelayMs), then the operations; captioned
// frames become new frames of the whole canvas (`params` then no longer stretches).
// Refuses more frames than a GIF holds.
void ApplyTimeline(const TimelineOptions& options, const Args& a, AnimationModel& model, CanvasParams& params,
                   bool backward, const std::map<int, int>& ownDelays);

// kelvora-cli save: the operations on composed canvases and their delays.
void ApplyTimeline(const TimelineOptions& options, std::vector<Raster>& canvases, std::vector<int>& delaysMs);

} // namespace kv::cli
