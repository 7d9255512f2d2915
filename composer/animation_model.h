// The animation: its entries in order (each a frame of the frame store with its own delay
// and its offsets on the canvas), the labels the list shows, the canvas they are composed
// on, and the operations that fill it (pictures, captured frames, a video range, Import
// GIF, transitions) and write it out (Save GIF, AVI). The GIF page and kelvora-cli gif
// both drive it. Signals tell what changed; snapshot() and restore() take and put back the
// whole state cheaply (frames are shared handles), so every change can be undone.
#pragma once
#include "composer/composition.h"
#include "composer/frame_store.h"
#include "composer/gif_fit_size.h"
#include "composer/gif_save.h"

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace kv {

class FrameRangeReader;
struct EstimateSample;
class PictureLoader;
class Workspace;
struct FrameRange;
struct FramePlan;

// Largest canvas width and height; larger pictures set the canvas to this.
constexpr int kMaxCanvasSize = 10000;

struct AnimationEntry {
    FrameRef frame;
    int delayMs = kDefaultDelay;
    int offX = 0; // top-left corner of the frame on the canvas; may be negative
    int offY = 0;
};

// Everything an undo step needs to put the animation back.
struct AnimationSnapshot {
    std::vector<AnimationEntry> entries;
    QStringList labels;
    CanvasParams canvas;
    int delayMs = kDefaultDelay;
};

// A picture with the time it is shown; what list operations work on.
struct TimedPicture {
    std::shared_ptr<const Raster> picture;
    int delayMs = kDefaultDelay;
};

// What a save of the animation takes along to another thread: the frames (shared), the
// entries in order, the canvas and the options with each entry's delay.
struct AnimationSaveData {
    std::vector<FrameRef> frames; // keep the pictures alive while the save runs
    std::vector<FrameEntry> entries;
    CanvasParams canvas;
    GifSaveOptions options;
};

class AnimationModel : public QObject {
    Q_OBJECT
public:
    explicit AnimationModel(const Workspace& workspace, std::size_t memoryBudget = kDefaultFrameBudget,
                            QObject* parent = nullptr);
    ~AnimationModel() override;

    FrameStore& store() { return *store_; }
    const FrameStore& store() const { return *store_; }

    // ---- The entries ----
    int count() const { return int(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    // Entry i; a position outside the list raises "List index out of bounds".
    const AnimationEntry& at(int i) const;
    FrameEntry entry(int i) const;
    std::vector<FrameEntry> frameEntries() const;
    std::vector<int> numbers() const;
    std::vector<int> offsetsX() const;
    std::vector<int> offsetsY() const;
    std::vector<int> delays() const;
    const QStringList& labels() const { return labels_; }
    // The picture of entry i (null when its frame has none).
    std::shared_ptr<const Raster> picture(int i) const;
    // The number the next new frame gets.
    int nextNumber() const { return store_->nextNumber(); }

    // ---- The canvas and the delay field ----
    const CanvasParams& canvas() const { return canvas_; }
    void setCanvas(const CanvasParams& canvas);
    void setCanvasSize(int width, int height);
    // The common delay: what the delay field holds. Setting it sets every entry's delay.
    int delayMs() const { return delayMs_; }
    void setDelay(int delayMs);
    void setEntryDelay(int i, int delayMs);
    // Whether every entry has the same delay.
    bool uniformDelay() const;

    // ---- Edits; each emits listChanged or entryChanged ----
    void setOffset(int i, int offX, int offY);
    void setOffX(int i, int x) { setOffset(i, x, at(i).offY); }
    void setOffY(int i, int y) { setOffset(i, at(i).offX, y); }
    // Insertion rule: `frame` goes in at position p with offsets 0, 0 and a label is
    // appended, so the row at p (whatever its label) now stands for the new frame.
    void insert(int p, FrameRef frame);
    void append(FrameRef frame, int offX = 0, int offY = 0, int delayMs = -1);
    // A copy of entry p (a frame of its own, the same picture) goes in before it, with its
    // offsets; every label is rewritten as "Image" + k, without a space.
    void duplicate(int p);
    void swap(int i, int j);
    // Removes `n` entries from p; a label goes from the end for each.
    void remove(int p, int n = 1);
    void clear();
    // Entry p's frame becomes `frame`, at offsets 0, 0 (Paste).
    void replaceFrame(int p, FrameRef frame);

    // ---- Operations ----
    // A picture file loaded by extension through `io`, its frame file written at the depth
    // of the load. Raises LoadError naming the file when it cannot be loaded.
    FrameRef loadPicture(PictureLoader& io, const std::filesystem::path& path);
    // Add an image sequence, one file: appended at 0, 0; the first entry sets the canvas size.
    void appendPictureFile(PictureLoader& io, const std::filesystem::path& path);
    // The same for many files, loaded on the worker pool and appended in order; a file
    // that cannot be loaded raises its error once the files before it are appended.
    void appendPictureFiles(const std::vector<std::filesystem::path>& paths,
                            const std::function<void(int done)>& step = {});
    // Captured frames by number, appended at 0, 0, the canvas widened to the largest.
    // `step` runs after each (progress; it may raise to stop, what came before stays).
    void appendCaptured(const std::vector<int>& capturedNumbers, const std::function<void(int done)>& step = {});
    // Frames of a video range, appended at 0, 0 (the first sets the canvas size when empty).
    void appendVideoRange(FrameRangeReader& reader, const FrameRange& range,
                          const std::function<void(int done)>& step = {});
    // Import GIF: the frames and the delays they carry, appended; the canvas grows to the
    // logical screen. As shown: every image composed as a viewer shows it.
    void importGif(const std::filesystem::path& path, bool asShown, const std::function<void()>& beforeFrame = {});
    // The same in two halves: readGif may run on another thread while nothing else adds
    // frames (it touches only the store); appendRead puts what it read in place. What
    // readGif read before an error is in `read` when it raises.
    struct ReadGif {
        std::vector<AnimationEntry> entries; // delay -1: the image had none
        int screenWidth = 0, screenHeight = 0;
    };
    void readGif(const std::filesystem::path& path, bool asShown, ReadGif& read,
                 const std::function<void()>& beforeFrame = {});
    void appendRead(const ReadGif& read);
    // The nine steps of `effect` between entries j and j + 1, inserted after j (24-bit
    // frames). `effectAt` may change the effect from step to step.
    void insertTransition(int j, const std::function<int(int step)>& effectAt,
                          const std::function<void(int step)>& step = {});
    // The same in halves, for a job: what the steps are made from, taken from the list;
    // the rendering, which may run on any thread (`step` may raise to stop it); and the
    // insertion of what it rendered after entry j.
    struct TransitionSource {
        AnimationEntry first, second; // entries j and j + 1
        CanvasParams canvas;
    };
    TransitionSource transitionSource(int j) const;
    static std::vector<Raster> renderTransition(const TransitionSource& source,
                                                const std::function<int(int step)>& effectAt,
                                                const std::function<void(int step)>& step = {});
    void insertTransitionSteps(int j, std::vector<Raster> steps);

    // ---- Out ----
    // What a save of the entries needs, taken now (a cheap copy of handles).
    AnimationSaveData saveData(bool backward, int threads = 0, bool optimize = false) const;
    // Save GIF of such data: the bytes of the file. Pure: runs on any thread.
    // With maxBytes, the best quality whose file fits (FitGifToSize).
    static std::vector<std::uint8_t> buildGif(const AnimationSaveData& data, const GifSaveHooks& hooks = {},
                                              std::uint64_t maxBytes = 0);
    // What the size estimate of saving such data works from (ComposeEstimateSample).
    // `beforeFrame` runs before each frame is read and may raise to stop. Runs on any thread.
    static EstimateSample estimateSample(const AnimationSaveData& data, const std::function<void()>& beforeFrame = {});
    // The entries as AVI frames: at one rate (the common divisor of the delays, at least
    // kMinAviDelay), each entry repeated so that its time is kept; `delayMs` receives the
    // rate's delay. One entry per frame when every delay is the same.
    std::vector<FrameEntry> aviEntries(int& delayMs) const;

    // ---- Undo ----
    AnimationSnapshot snapshot() const;
    void restore(const AnimationSnapshot& snapshot);

    // ---- Timed pictures ----
    std::vector<TimedPicture> timedFrames() const;
    // Entries first .. first + n - 1 become `pictures` (offsets 0, 0); a picture already
    // held by an entry keeps its frame. Labels follow the count as removals and appends do.
    void replaceSelection(int first, int n, const std::vector<TimedPicture>& pictures);

    // ---- Timeline edits (plans of timeline/timed_frames.h) ----
    // The entries become plan.frames: each the entry it names, with its offsets and the
    // delay the plan gives; an entry named more than once gets a frame of its own for each
    // further time. Labels follow the count as removals and appends do.
    void applyPlan(const FramePlan& plan);
    // Entry positions[k] shows frames[k] from now on, keeping its offsets and delay (an
    // edit or a caption drawn into the pictures).
    void replaceFrames(const std::vector<int>& positions, const std::vector<FrameRef>& frames);
    // `entries` appended in one change (a project opened).
    void appendEntries(const std::vector<AnimationEntry>& entries);
    // ---- Whole lists (kelvora-cli gif's timeline options) ----
    // The entries become `entries`; labels follow the count as removals and appends do.
    void setEntries(std::vector<AnimationEntry> entries);
    // Save GIF of such data within `maxBytes`: the file and the quality found (FitGifToSize).
    static GifSizeFit fitGif(const AnimationSaveData& data, std::uint64_t maxBytes, const GifSaveHooks& hooks = {});

signals:
    // Entries were added, removed, moved or replaced.
    void listChanged();
    // Entry i's offsets or delay changed.
    void entryChanged(int i);
    void canvasChanged();
    void delayChanged();

private:
    void checkIndex(int i) const;
    void growCanvasTo(int width, int height);

    const Workspace& workspace_;
    std::unique_ptr<FrameStore> store_;
    std::vector<AnimationEntry> entries_;
    QStringList labels_;
    CanvasParams canvas_;
    int delayMs_ = kDefaultDelay;
};

} // namespace kv
