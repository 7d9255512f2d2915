// Fitting a GIF under a size limit. The estimate of one quality costs a few frames'
// reduction; the estimates of a round run side by side on the worker pool. The size falls
// about exponentially as the quality goes down, so the next qualities tried are
// interpolated on the logarithm of the size.
#include "composer/gif_fit_size.h"

#include "composer/gif_optimize.h"
#include "core/errors.h"
#include "core/worker_pool.h"
#include "gif/gif_exception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>

namespace kv {

namespace {

// The estimate is within a few per cent; aiming this far under the limit leaves room for
// that without giving away much of it.
constexpr double kAim = 0.96;
constexpr int kEstimateSamples = 4;
// Runs of 10 frames of which the first 7 changes only warm the change finder up: a save's
// memory of what it sent lags by many frames where changes are left unsent, and without
// that the estimate of a pan at quality 80 came out 26 % low (0.4 % with it).
constexpr int kEstimateRun = 10;
constexpr int kEstimateWarmUp = 7;

class QualityEstimates {
public:
    QualityEstimates(EstimateSample sample, const GifSaveOptions& options, std::function<void()> idle)
        : sample_(std::move(sample)), options_(options), idle_(std::move(idle)), pool_(options.threads) {}

    // Estimates the qualities not yet estimated, side by side.
    void estimate(std::vector<int> qualities) {
        std::vector<std::pair<int, std::future<std::uint64_t>>> jobs;
        for (int q : qualities) {
            q = std::clamp(q, kMinGifQuality, kMaxGifQuality);
            if (sizes_.count(q) || std::any_of(jobs.begin(), jobs.end(), [&](const auto& j) { return j.first == q; }))
                continue;
            auto job = [this, settings = settingsOf(q)] { return EstimateGifSize(sample_, settings); };
            if (pool_) jobs.emplace_back(q, pool_->submit(job));
            else sizes_[q] = job();
        }
        for (auto& [q, f] : jobs) WorkerPool::wait(f, idle_);
        for (auto& [q, f] : jobs) sizes_[q] = f.get();
    }
    GifOptimizeSettings settingsOf(int quality) const {
        GifSaveOptions o = options_;
        o.quality = quality;
        return OptimizeSettingsFor(o);
    }
    // The largest estimated quality below `below` whose estimate, times `correction`, is
    // at most `target`; 0 when none.
    int bestFitting(double target, double correction, int below) const {
        int best = 0;
        for (const auto& [q, size] : sizes_)
            if (q < below && double(size) * correction <= target) best = q;
        return best;
    }
    // The smallest estimated quality above `above`; 0 when none.
    int nextAbove(int above) const {
        const auto it = sizes_.upper_bound(above);
        return it == sizes_.end() ? 0 : it->first;
    }
    std::uint64_t size(int q) const { return sizes_.at(q); }

private:
    EstimateSample sample_;
    GifSaveOptions options_;
    std::function<void()> idle_;
    JobPool pool_;
    std::map<int, std::uint64_t> sizes_;
};

// Where between qualities lo (estimated at most target) and hi (above) the size reaches
// target, the logarithm of the size taken as linear in the quality.
int Interpolate(int lo, double loSize, int hi, double hiSize, double target) {
    if (hi - lo <= 1 || hiSize <= loSize) return lo;
    const double t = (std::log(target) - std::log(std::max(loSize, 1.0))) / (std::log(hiSize) - std::log(std::max(loSize, 1.0)));
    return std::clamp(lo + int(std::floor(t * (hi - lo))), lo, hi - 1);
}

} // namespace

std::string ByteSizeText(std::uint64_t bytes) {
    char text[48];
    if (bytes < 1000) std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 1000000) std::snprintf(text, sizeof text, "%.0f kB", double(bytes) / 1e3);
    else std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

std::string TooLargeForLimitText(std::uint64_t smallest, std::uint64_t maxBytes, int frames, int width, int height) {
    // Frames after the first cost about the same each; the canvas scales the bytes with
    // its area. Both kept a little under the plain proportion.
    const double share = double(maxBytes) / double(std::max<std::uint64_t>(smallest, 1));
    const int fewer = std::max(1, int(std::floor(frames * share * 0.9)));
    const double scale = std::sqrt(share) * 0.95;
    const int w = std::max(1, int(width * scale)), h = std::max(1, int(height * scale));
    std::string text = "Even the lowest quality gives a file of about " + ByteSizeText(smallest) +
                       ", more than the limit of " + ByteSizeText(maxBytes) + ". It would fit with about " +
                       std::to_string(fewer) + " of the " + std::to_string(frames) + " frames";
    if (fewer >= frames) text = "Even the lowest quality gives a file of about " + ByteSizeText(smallest) +
                                ", more than the limit of " + ByteSizeText(maxBytes) + ". It would fit";
    return text + ", or with a canvas of about " + std::to_string(w) + " x " + std::to_string(h) + ".";
}

GifSizeFit FitGifToSize(const Workspace& workspace, const std::vector<FrameEntry>& entries, const CanvasParams& params,
                        const GifSaveOptions& options, std::uint64_t maxBytes, const GifSaveHooks& hooks) {
    return FitGifToSize(WorkspaceFrames(workspace), entries, params, options, maxBytes, hooks);
}

GifSizeFit FitGifToSize(const FrameSource& workspace, const std::vector<FrameEntry>& entries, const CanvasParams& params,
                        const GifSaveOptions& options, std::uint64_t maxBytes, const GifSaveHooks& hooks) {
    GifSaveOptions optimized = options;
    optimized.optimize = true;
    EstimateSample sample = ComposeEstimateSample(workspace, entries, params, optimized, kEstimateSamples, kEstimateRun,
                                                  kEstimateWarmUp);
    const int frames = sample.count;
    if (frames == 0) throw GifError(gifmsg::UnsupportedVersion);
    QualityEstimates estimates(std::move(sample), optimized, hooks.whileWaiting);
    const double target = kAim * double(maxBytes);

    // The two ends, then three times the crossing interpolated between the two estimates
    // that hold it (five estimates: together about 40 % of a save on a pan). The size does
    // not fall evenly (on grain it is nearly flat below 50 and steep from 65 to 80), so
    // each guess keeps an eighth of the bracket from either end: the bracket shrinks even
    // where the interpolation is far off.
    estimates.estimate({kMinGifQuality, kMaxGifQuality});
    // Far over even at the lowest quality: no encode can change that.
    const std::uint64_t lowest = estimates.size(kMinGifQuality);
    if (double(lowest) > 1.25 * double(maxBytes))
        throw KelvoraError(TooLargeForLimitText(lowest, maxBytes, frames, params.width, params.height));
    int quality = kMaxGifQuality;
    if (double(estimates.size(kMaxGifQuality)) > target) {
        for (int round = 0; round < 3; ++round) {
            const int lo = estimates.bestFitting(target, 1.0, kMaxGifQuality + 1);
            const int hi = estimates.nextAbove(std::max(lo, kMinGifQuality - 1));
            if (lo == 0 || hi == 0 || hi - lo <= 1) break;
            const int q = Interpolate(lo, double(estimates.size(lo)), hi, double(estimates.size(hi)), target);
            const int margin = (hi - lo) / 8;
            estimates.estimate({std::clamp(q, lo + std::max(1, margin), hi - std::max(1, margin))});
        }
        quality = std::max(estimates.bestFitting(target, 1.0, kMaxGifQuality + 1), kMinGifQuality);
    }

    GifSizeFit fit;
    std::uint64_t smallest = 0;
    for (fit.encodes = 1; fit.encodes <= kMaxFitEncodes; ++fit.encodes) {
        fit.bytes = BuildOptimizedGif(workspace, entries, params, optimized, hooks, estimates.settingsOf(quality));
        fit.quality = quality;
        if (fit.bytes.size() <= maxBytes) return fit;
        if (quality == kMinGifQuality) {
            smallest = fit.bytes.size();
            break;
        }
        // Over: the estimates were that much low here. Between the best quality below that
        // fits with them corrected and this one, where the corrected curve meets the aim;
        // without such a quality, a quarter of the way down.
        estimates.estimate({quality}); // an interpolated quality has no estimate yet
        const double correction = double(fit.bytes.size()) / double(std::max<std::uint64_t>(estimates.size(quality), 1));
        const int lo = estimates.bestFitting(target, correction, quality);
        int next = lo > 0 ? std::max(lo, Interpolate(lo, double(estimates.size(lo)) * correction, quality,
                                                     double(fit.bytes.size()), target))
                          : std::max(kMinGifQuality, quality - std::max(1, quality / 4));
        if (fit.encodes == kMaxFitEncodes - 1) next = kMinGifQuality; // the last try: the smallest file
        quality = next;
    }
    if (smallest == 0) smallest = fit.bytes.size();
    throw KelvoraError(TooLargeForLimitText(smallest, maxBytes, frames, params.width, params.height));
}

} // namespace kv
