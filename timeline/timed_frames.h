// Operations on a sequence of frames that each carry their own delay: reverse, duplicate,
// delete, move, yoyo, remove duplicates, keep every k-th, speed and set delay, each on a
// selection of the frames (all of them when none is selected).
//
// Every operation is pure and comes in two forms. The plan form works on the delays alone
// (and, for remove duplicates, a comparison of two frames) and says which source frame
// each resulting position takes and with which delay, so that a list holding more than a
// picture per entry (offsets, frame numbers) applies it to its own entries, and an undo
// command keeps the plan. The TimedFrames form applies the plan to pictures and delays.
#pragma once
#include "core/raster.h"

#include <functional>
#include <memory>
#include <vector>

namespace kv {

// What a GIF can hold: a delay is stored in hundredths of a second (16 bits), and
// browsers play delays below 20 ms slower, so 20 ms is the shortest a frame is given.
constexpr int kMinFrameDelayMs = 20;
constexpr int kMaxFrameDelayMs = 655350;

struct TimedFrame {
    std::shared_ptr<const Raster> picture;
    int delayMs = 500;
};
using TimedFrames = std::vector<TimedFrame>;

// Positions in the sequence, in any order; repeated positions count once. Empty: every frame.
using FrameSelection = std::vector<int>;

// One position of the result: the frame it copies (an index into the sequence before the
// operation) and the delay it gets.
struct PlannedFrame {
    int source = 0;
    int delayMs = 0;
    bool operator==(const PlannedFrame&) const = default;
};

struct FramePlan {
    std::vector<PlannedFrame> frames; // the whole sequence after the operation
    std::vector<int> selected;        // positions in the result to select afterwards
};

// A delay as a GIF stores it: rounded to the nearest hundredth of a second (halves up)
// and held within kMinFrameDelayMs .. kMaxFrameDelayMs.
int ClampFrameDelay(double delayMs);

// The positions a selection stands for, sorted and unique; every position when empty.
// Raises ArgumentError for a position outside 0 .. count - 1.
std::vector<int> SelectedPositions(const FrameSelection& selection, int count);

// The selected frames in reverse order, each in the place of its mirror; the rest stay.
FramePlan PlanReverse(const std::vector<int>& delays, const FrameSelection& selection);
// A copy of each selected frame right after it; the copies are selected.
FramePlan PlanDuplicate(const std::vector<int>& delays, const FrameSelection& selection);
// Without the selected frames.
FramePlan PlanDelete(const std::vector<int>& delays, const FrameSelection& selection);
// The selected frames, in their order, put before the frame at `before` (counted in the
// sequence before the move; the count puts them at the end), as a drag and drop does.
FramePlan PlanMove(const std::vector<int>& delays, const FrameSelection& selection, int before);
// The selected frames one place earlier (step -1) or later (+1), as arrow keys move them;
// at either end they stay.
FramePlan PlanMoveBy(const std::vector<int>& delays, const FrameSelection& selection, int step);
// After the last selected frame, the selected frames again backwards without the two end
// frames: 5 frames A B C D E play A B C D E D C B (8), and the loop goes on with A.
FramePlan PlanYoyo(const std::vector<int>& delays, const FrameSelection& selection);

// Mean absolute difference of two pictures per channel sample, 0 .. 255; 256 when their
// sizes differ (no threshold makes them alike).
double MeanAbsoluteDifference(const Raster& a, const Raster& b);
// Mean absolute difference of the frames at two positions of the sequence before the operation.
using FrameDifference = std::function<double(int a, int b)>;
// Each selected frame that follows a frame it is like is removed and its delay added to
// that frame's: alike means a mean absolute difference at most `threshold` (0 .. 255; 0
// only identical frames) from the frame kept for the run. Only frames next to each other
// are compared, and only selected ones; `difference` is called with the kept frame first.
FramePlan PlanRemoveDuplicates(const std::vector<int>& delays, const FrameSelection& selection, double threshold,
                               const FrameDifference& difference);
// Of the selected frames (in order) the 1st, (k+1)-th, (2k+1)-th ... stay; each dropped
// frame's delay goes to the kept frame before it, so the selection plays as long as before.
// k is at least 1.
FramePlan PlanKeepEvery(const std::vector<int>& delays, const FrameSelection& selection, int k);
// Every selected delay divided by `factor` (above 0), as a GIF can store it (ClampFrameDelay).
FramePlan PlanSpeed(const std::vector<int>& delays, const FrameSelection& selection, double factor);
// Every selected frame gets `delayMs` (ClampFrameDelay).
FramePlan PlanSetDelay(const std::vector<int>& delays, const FrameSelection& selection, int delayMs);

// The plan carried out on entries of any kind: entry plan.frames[i].source, copied, with
// its delay set by `setDelay`.
template <class Entry, class SetDelay>
std::vector<Entry> ApplyPlan(const std::vector<Entry>& entries, const FramePlan& plan, SetDelay setDelay) {
    std::vector<Entry> out;
    out.reserve(plan.frames.size());
    for (const PlannedFrame& f : plan.frames) {
        out.push_back(entries.at(std::size_t(f.source)));
        setDelay(out.back(), f.delayMs);
    }
    return out;
}

std::vector<int> DelaysOf(const TimedFrames& frames);
TimedFrames ApplyPlan(const TimedFrames& frames, const FramePlan& plan);

// The operations on pictures and delays (each ApplyPlan of its plan).
TimedFrames Reverse(const TimedFrames& frames, const FrameSelection& selection = {});
TimedFrames Duplicate(const TimedFrames& frames, const FrameSelection& selection = {});
TimedFrames Delete(const TimedFrames& frames, const FrameSelection& selection = {});
TimedFrames Move(const TimedFrames& frames, const FrameSelection& selection, int before);
TimedFrames Yoyo(const TimedFrames& frames, const FrameSelection& selection = {});
TimedFrames RemoveDuplicates(const TimedFrames& frames, double threshold, const FrameSelection& selection = {});
TimedFrames KeepEvery(const TimedFrames& frames, int k, const FrameSelection& selection = {});
TimedFrames ChangeSpeed(const TimedFrames& frames, double factor, const FrameSelection& selection = {});
TimedFrames SetDelay(const TimedFrames& frames, int delayMs, const FrameSelection& selection = {});

} // namespace kv
