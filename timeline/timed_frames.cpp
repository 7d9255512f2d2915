// The frame operations as plans over positions and delays, and their pictures' form.
#include "timeline/timed_frames.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kv {

namespace {

// The sequence unchanged: every frame in its place with its own delay.
std::vector<PlannedFrame> Identity(const std::vector<int>& delays) {
    std::vector<PlannedFrame> frames;
    frames.reserve(delays.size());
    for (std::size_t i = 0; i < delays.size(); ++i) frames.push_back({int(i), delays[i]});
    return frames;
}

std::vector<bool> SelectedFlags(const std::vector<int>& positions, std::size_t count) {
    std::vector<bool> flags(count, false);
    // Positions are not checked here: callers pass the output of SelectedPositions, whose values
    // all lie in 0 .. count - 1.
    for (int p : positions) flags[std::size_t(p)] = true;
    return flags;
}

// The selected positions cut into runs of neighbours (p, p + 1, ...).
std::vector<std::vector<int>> Runs(const std::vector<int>& positions) {
    std::vector<std::vector<int>> runs;
    for (int p : positions) {
        // A position that does not follow the last one starts a new run, so [2, 3, 7] gives [2, 3]
        // and [7]; sorted unique input is needed for this.
        if (runs.empty() || runs.back().back() + 1 != p) runs.emplace_back();
        runs.back().push_back(p);
    }
    return runs;
}

// Keeps the frames `keep` marks; each dropped selected frame's delay goes to the frame
// kept before it in `into` (a position of the sequence before the operation).
FramePlan KeepMarked(const std::vector<int>& delays, const std::vector<bool>& keep, const std::vector<int>& into,
                     const std::vector<bool>& selected) {
    // Sums are kept as long long so that many delays folded into one frame cannot overflow int;
    // the sum is then capped at kMaxFrameDelayMs, but it is not rounded.
    std::vector<long long> total(delays.begin(), delays.end());
    for (std::size_t i = 0; i < delays.size(); ++i)
        if (!keep[i]) total[std::size_t(into[i])] += delays[i];
    FramePlan plan;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        if (!keep[i]) continue;
        // The result index is taken before the push, so it is the index this frame is about to
        // get.
        if (selected[i]) plan.selected.push_back(int(plan.frames.size()));
        plan.frames.push_back({int(i), int(std::min<long long>(total[i], kMaxFrameDelayMs))});
    }
    return plan;
}

// Every selected frame's delay mapped by `delay`.
template <class F>
FramePlan MapDelays(const std::vector<int>& delays, const FrameSelection& selection, F delay) {
    // The result keeps the same length and order, and the same positions stay selected; only their
    // delays change.
    FramePlan plan{Identity(delays), SelectedPositions(selection, int(delays.size()))};
    for (int p : plan.selected) plan.frames[std::size_t(p)].delayMs = delay(delays[std::size_t(p)]);
    return plan;
}

} // namespace

int ClampFrameDelay(double delayMs) {
    // The comparison is written negated so that NaN, which fails every comparison, also gives the
    // minimum.
    if (!(delayMs >= kMinFrameDelayMs)) return kMinFrameDelayMs; // also NaN
    if (delayMs >= kMaxFrameDelayMs) return kMaxFrameDelayMs;
    // This rounds to the nearest 10 ms with halves going up: 34.9 gives floor(3.99) * 10 = 30, and
    // 35 gives floor(4.0) * 10 = 40.
    return int(std::floor(delayMs / 10.0 + 0.5)) * 10;
}

std::vector<int> SelectedPositions(const FrameSelection& selection, int count) {
    std::vector<int> positions;
    if (selection.empty()) {
        for (int i = 0; i < count; ++i) positions.push_back(i);
        return positions;
    }
    // Every position is checked before any is used; the message counts frames from 1, so position
    // 4 is reported as frame 5.
    for (int p : selection)
        if (p < 0 || p >= count)
            throw ArgumentError("frame " + std::to_string(p + 1) + " is not in a list of " + std::to_string(count));
    positions = selection;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

FramePlan PlanReverse(const std::vector<int>& delays, const FrameSelection& selection) {
    FramePlan plan{Identity(delays), SelectedPositions(selection, int(delays.size()))};
    const std::vector<int>& p = plan.selected;
    // Each selected place p[i] takes the frame from its mirror place, with that frame's own delay:
    // with [1, 3, 4] selected, place 1 takes frame 4, place 3 keeps 3 and place 4 takes 1.
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int from = p[p.size() - 1 - i];
        plan.frames[std::size_t(p[i])] = {from, delays[std::size_t(from)]};
    }
    return plan;
}

FramePlan PlanDuplicate(const std::vector<int>& delays, const FrameSelection& selection) {
    const std::vector<bool> selected = SelectedFlags(SelectedPositions(selection, int(delays.size())), delays.size());
    FramePlan plan;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        plan.frames.push_back({int(i), delays[i]});
        if (!selected[i]) continue;
        // The copy's index is recorded before it is pushed, so the copies become the selection and
        // the originals are left out of it.
        plan.selected.push_back(int(plan.frames.size()));
        plan.frames.push_back({int(i), delays[i]});
    }
    return plan;
}

FramePlan PlanDelete(const std::vector<int>& delays, const FrameSelection& selection) {
    const std::vector<bool> selected = SelectedFlags(SelectedPositions(selection, int(delays.size())), delays.size());
    FramePlan plan;
    // Nothing is selected afterwards, because the selected frames are gone.
    for (std::size_t i = 0; i < delays.size(); ++i)
        if (!selected[i]) plan.frames.push_back({int(i), delays[i]});
    return plan;
}

FramePlan PlanMove(const std::vector<int>& delays, const FrameSelection& selection, int before) {
    const int count = int(delays.size());
    // `before` may equal count, which appends the frames at the end; anything outside 0 .. count
    // is rejected before any work.
    if (before < 0 || before > count)
        throw ArgumentError("cannot move frames before frame " + std::to_string(before + 1));
    const std::vector<int> positions = SelectedPositions(selection, count);
    const std::vector<bool> selected = SelectedFlags(positions, delays.size());
    FramePlan plan;
    auto unselected = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (!selected[std::size_t(i)]) plan.frames.push_back({i, delays[std::size_t(i)]});
    };
    // Selected frames in 0 .. before - 1 are skipped here and placed later. With 5 frames, [0, 1]
    // selected and before 3, the order is 2, then 0 1, then 3 4.
    unselected(0, before);
    for (int p : positions) {
        plan.selected.push_back(int(plan.frames.size()));
        plan.frames.push_back({p, delays[std::size_t(p)]});
    }
    unselected(before, count);
    return plan;
}

FramePlan PlanMoveBy(const std::vector<int>& delays, const FrameSelection& selection, int step) {
    if (step != -1 && step != 1) throw ArgumentError("frames move by one place at a time");
    std::vector<int> positions = SelectedPositions(selection, int(delays.size()));
    std::vector<PlannedFrame> frames = Identity(delays);
    std::vector<bool> selected = SelectedFlags(positions, delays.size());
    // When moving later, the frame nearest the end moves first, which frees the place the next
    // frame needs. With [1, 2] and step +1, frame 2 swaps with 3 and then frame 1 swaps with the
    // old place of 2, giving 0 3 1 2 4.
    if (step > 0) std::reverse(positions.begin(), positions.end());
    // Each selected frame changes place with the unselected neighbour on its side; a
    // block that reached the end stays together.
    for (int& p : positions) {
        const int q = p + step;
        // A neighbour that is out of range or still selected blocks the move: [3, 4] of 5 with
        // step +1 stays put, because 4 is at the end and 3 is then blocked by 4.
        if (q < 0 || q >= int(frames.size()) || selected[std::size_t(q)]) continue;
        std::swap(frames[std::size_t(p)], frames[std::size_t(q)]);
        selected[std::size_t(p)] = false;
        selected[std::size_t(q)] = true;
        p = q;
    }
    // The reverse above and the reassigned places leave the positions unordered; they are sorted
    // again to form the result's selection.
    std::sort(positions.begin(), positions.end());
    return {frames, positions};
}

FramePlan PlanYoyo(const std::vector<int>& delays, const FrameSelection& selection) {
    const std::vector<int> positions = SelectedPositions(selection, int(delays.size()));
    FramePlan plan;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        plan.frames.push_back({int(i), delays[i]});
        // The echo is inserted right after the last selected position, so any unselected frames
        // after it follow the echo.
        if (positions.empty() || int(i) != positions.back()) continue;
        // k runs from size - 2 down to 1, so both end frames are left out; with one or two
        // positions nothing is added.
        for (std::size_t k = positions.size() - 1; k-- > 1;) {
            plan.selected.push_back(int(plan.frames.size()));
            plan.frames.push_back({positions[k], delays[std::size_t(positions[k])]});
        }
    }
    return plan;
}

double MeanAbsoluteDifference(const Raster& a, const Raster& b) {
    // Comparing size before format avoids converting pictures that can never be alike.
    if (a.width() != b.width() || a.height() != b.height()) return 256.0;
    // Equal sizes with an empty picture mean both are empty; returning here avoids dividing by
    // zero below.
    if (a.empty()) return 0.0;
    Raster ca, cb;
    const Raster* pa = &a;
    const Raster* pb = &b;
    // Only a picture that is not already Bgr24 is copied and converted; the other is read in place
    // through its pointer.
    if (a.pixelFormat() != PixelFormat::Bgr24) {
        ca = a;
        ca.setPixelFormat(PixelFormat::Bgr24);
        pa = &ca;
    }
    if (b.pixelFormat() != PixelFormat::Bgr24) {
        cb = b;
        cb.setPixelFormat(PixelFormat::Bgr24);
        pb = &cb;
    }
    // Each row is read for width * 3 bytes only, so the sum covers pixel samples alone.
    const std::size_t rowBytes = std::size_t(a.width()) * 3;
    std::uint64_t sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint8_t* ra = pa->scanLine(y);
        const std::uint8_t* rb = pb->scanLine(y);
        for (std::size_t x = 0; x < rowBytes; ++x) sum += std::uint64_t(std::abs(int(ra[x]) - int(rb[x])));
    }
    // The sum is divided by the number of samples, which gives a mean per channel between 0 and
    // 255.
    return double(sum) / (double(rowBytes) * double(a.height()));
}

FramePlan PlanRemoveDuplicates(const std::vector<int>& delays, const FrameSelection& selection, double threshold,
                               const FrameDifference& difference) {
    const std::vector<int> positions = SelectedPositions(selection, int(delays.size()));
    std::vector<bool> keep(delays.size(), true);
    std::vector<int> into(delays.size());
    for (std::size_t i = 0; i < delays.size(); ++i) into[i] = int(i);
    for (const std::vector<int>& run : Runs(positions)) {
        int kept = run.front();
        for (std::size_t k = 1; k < run.size(); ++k) {
            // Each frame is compared with the frame kept for the run, not with its neighbour. With
            // run [2, 3, 4], frame 3 is dropped into 2 when alike, and frame 4 is then compared
            // with 2.
            if (difference(kept, run[k]) <= threshold) {
                keep[std::size_t(run[k])] = false;
                into[std::size_t(run[k])] = kept;
            } else {
                kept = run[k];
            }
        }
    }
    return KeepMarked(delays, keep, into, SelectedFlags(positions, delays.size()));
}

FramePlan PlanKeepEvery(const std::vector<int>& delays, const FrameSelection& selection, int k) {
    if (k < 1) throw ArgumentError("every k-th frame needs k of 1 or more");
    const std::vector<int> positions = SelectedPositions(selection, int(delays.size()));
    std::vector<bool> keep(delays.size(), true);
    std::vector<int> into(delays.size());
    for (std::size_t i = 0; i < delays.size(); ++i) into[i] = int(i);
    for (const std::vector<int>& run : Runs(positions)) {
        for (std::size_t j = 0; j < run.size(); ++j) {
            // Counting starts again at each run: with k = 3 and run [5, 6, 7, 8], frames 5 and 8
            // stay and frames 6 and 7 give their delays to 5.
            if (j % std::size_t(k) == 0) continue;
            keep[std::size_t(run[j])] = false;
            into[std::size_t(run[j])] = run[j - j % std::size_t(k)];
        }
    }
    return KeepMarked(delays, keep, into, SelectedFlags(positions, delays.size()));
}

FramePlan PlanSpeed(const std::vector<int>& delays, const FrameSelection& selection, double factor) {
    // The negated test also rejects NaN; infinity is rejected as well, because it would turn every
    // delay into 0.
    if (!(factor > 0.0) || !std::isfinite(factor)) throw ArgumentError("the speed factor must be above 0");
    // Dividing by the factor speeds playback up: factor 3 on 100 ms gives 33.3, which is stored as
    // 30.
    return MapDelays(delays, selection, [&](int d) { return ClampFrameDelay(d / factor); });
}

FramePlan PlanSetDelay(const std::vector<int>& delays, const FrameSelection& selection, int delayMs) {
    return MapDelays(delays, selection, [&](int) { return ClampFrameDelay(delayMs); });
}

std::vector<int> DelaysOf(const TimedFrames& frames) {
    std::vector<int> delays;
    delays.reserve(frames.size());
    for (const TimedFrame& f : frames) delays.push_back(f.delayMs);
    return delays;
}

TimedFrames ApplyPlan(const TimedFrames& frames, const FramePlan& plan) {
    // Each entry is copied from its source, and then only its delay is changed.
    return ApplyPlan(frames, plan, [](TimedFrame& f, int delayMs) { f.delayMs = delayMs; });
}

TimedFrames Reverse(const TimedFrames& frames, const FrameSelection& selection) {
    return ApplyPlan(frames, PlanReverse(DelaysOf(frames), selection));
}
TimedFrames Duplicate(const TimedFrames& frames, const FrameSelection& selection) {
    return ApplyPlan(frames, PlanDuplicate(DelaysOf(frames), selection));
}
TimedFrames Delete(const TimedFrames& frames, const FrameSelection& selection) {
    return ApplyPlan(frames, PlanDelete(DelaysOf(frames), selection));
}
TimedFrames Move(const TimedFrames& frames, const FrameSelection& selection, int before) {
    return ApplyPlan(frames, PlanMove(DelaysOf(frames), selection, before));
}
TimedFrames Yoyo(const TimedFrames& frames, const FrameSelection& selection) {
    return ApplyPlan(frames, PlanYoyo(DelaysOf(frames), selection));
}
TimedFrames RemoveDuplicates(const TimedFrames& frames, double threshold, const FrameSelection& selection) {
    // The positions passed to this comparison are indices into `frames` as it was before the
    // operation, and the plan only calls it with those.
    const FrameDifference difference = [&](int a, int b) {
        const Raster* pa = frames[std::size_t(a)].picture.get();
        const Raster* pb = frames[std::size_t(b)].picture.get();
        // Frames that share one picture are treated as identical without comparing pixels; a
        // missing picture against a present one gives 256, so they are never alike at any
        // threshold up to 255.
        if (pa == pb) return 0.0;
        if (!pa || !pb) return 256.0;
        return MeanAbsoluteDifference(*pa, *pb);
    };
    return ApplyPlan(frames, PlanRemoveDuplicates(DelaysOf(frames), selection, threshold, difference));
}
TimedFrames KeepEvery(const TimedFrames& frames, int k, const FrameSelection& selection) {
    return ApplyPlan(frames, PlanKeepEvery(DelaysOf(frames), selection, k));
}
TimedFrames ChangeSpeed(const TimedFrames& frames, double factor, const FrameSelection& selection) {
    return ApplyPlan(frames, PlanSpeed(DelaysOf(frames), selection, factor));
}
TimedFrames SetDelay(const TimedFrames& frames, int delayMs, const FrameSelection& selection) {
    return ApplyPlan(frames, PlanSetDelay(DelaysOf(frames), selection, delayMs));
}

} // namespace kv
