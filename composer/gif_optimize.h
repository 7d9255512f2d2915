// The optimised Save GIF: the first frame whole, every later frame as the smallest
// rectangle holding what changed, unchanged pixels inside it transparent, each frame's
// colours fitted to what it stores (libimagequant), frames that only use the first frame's
// colours on the global table, identical frames merged; plus the size estimate of a save,
// plain or optimised, from a sample of frames.
#pragma once
#include "composer/gif_save.h"
#include "palette/imagequant_reduction.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// A squared RGB distance up to this counts as no change: a stored pixel is not sent again
// for grain the palette could hardly show anyway (120: about 11 between the channels). On
// noisy video this is where most of the saving comes from; flat screen content changes by
// far more than this wherever it changes.
constexpr int kDefaultChangeTolerance = 120;

// The part of a frame that has to be stored: a rectangle of the canvas as red, green,
// blue, alpha bytes, alpha 0 where the screen already shows the pixel.
struct ChangedRegion {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Finds, frame after frame, what each canvas changes. It remembers the source colour last
// stored at every pixel (not the palette colour shown), so the work that depends on the
// previous frames stays cheap and in order while the colour reduction of each region can
// run anywhere; and slow drifts still get sent once they pass the tolerance.
class FrameChangeFinder {
public:
    explicit FrameChangeFinder(int tolerance = kDefaultChangeTolerance) : tolerance_(tolerance) {}
    // The first canvas comes back whole and opaque. Later ones: the bounding rectangle of
    // the pixels that differ by more than the tolerance, nothing when none does. Raises
    // KelvoraError "Frames of an animation must have one size" when the size changes.
    std::optional<ChangedRegion> next(const Raster& canvas);
    // Forgets the previous frames (the next canvas counts as a first one).
    void reset() { reference_ = Raster(); }

private:
    int tolerance_;
    Raster reference_; // 24-bit; the source colour last stored at each pixel
};

struct GifOptimizeSettings {
    int changeTolerance = kDefaultChangeTolerance;
    // No dithering (flat stays flat, nothing crawls), and libimagequant's quality target
    // 98: a frame whose few colours already reach it (a screen recording) gets a small
    // table and small codes; natural video still gets all 256. Speed 6 with the palette
    // fitted to every 4th pixel of every 4th row: on grainy video about a third of the
    // time of speed 4 on every pixel, for 0.2 dB.
    QualityReductionOptions reduction{.speed = 6, .dither = 0.0f, .maxColors = 256, .quality = 98,
                                      .histogramStep = 4};
    // Lossy LZW (gif/lossy_lzw.h): how far from its colour a pixel may go to lengthen a
    // string; 0 none.
    int lossy = 0;
    // A region of at most 255 colours keeps them exactly, unreduced: no error, and the
    // same colours frame after frame, so such frames can share the global table.
    bool exactColours = false;
    // A later frame whose every colour lies within this squared RGB distance of one in the
    // first frame's table takes those colours instead, so it can go on the global table
    // without a table of its own and its colours do not flicker; 0 never.
    int tableSnap = 0;
};

constexpr int kMinGifQuality = 1;
constexpr int kMaxGifQuality = 100;
constexpr int kDefaultGifQuality = 80;

// The settings of a quality 1 .. 100: the lower, the more change from frame to frame is
// left unsent, the fewer colours a frame's palette needs to reach libimagequant's target,
// and (below 80) the further lossy LZW may move a pixel. 100 sends every change; 80 is the
// default settings above (kDefaultGifQuality); above 80 a region of few colours keeps them
// exactly.
GifOptimizeSettings QualitySettings(int quality);
// What a save with `options` uses: the defaults above unless it names a quality or a lossy
// amount.
GifOptimizeSettings OptimizeSettingsFor(const GifSaveOptions& options);

// Save GIF with the option on: as BuildAnimatedGif (same visiting order, hooks, missing
// entries left out, "Unsupported GIF version" for nothing composed), written optimised.
// The bytes do not depend on options.threads.
std::vector<std::uint8_t> BuildOptimizedGif(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                            const CanvasParams& params, const GifSaveOptions& options,
                                            const GifSaveHooks& hooks = {}, const GifOptimizeSettings& settings = {});

std::vector<std::uint8_t> BuildOptimizedGif(const FrameSource& frames, const std::vector<FrameEntry>& entries,
                                            const CanvasParams& params, const GifSaveOptions& options,
                                            const GifSaveHooks& hooks = {}, const GifOptimizeSettings& settings = {});

// The same from canvases that arrive one by one, written to `out`: `next` composes the
// next canvas into its argument (which it may replace) and returns false when there are
// no more. "Unsupported GIF version" when none came.
void SaveOptimizedGifFrom(const std::function<bool(Raster& canvas)>& next, const GifSaveOptions& options,
                          Stream& out, const GifSaveHooks& hooks = {}, const GifOptimizeSettings& settings = {});

// The same from canvases already composed, in the order they are written.
std::vector<std::uint8_t> EncodeOptimizedGif(const std::vector<Raster>& canvases, const GifSaveOptions& options,
                                             const GifOptimizeSettings& settings = {});

// ---- Size estimate ------------------------------------------------------------------

// Positions (in writing order, 0 .. count - 1) whose canvases the estimate needs, in the
// order EstimateGifSize takes them: for the plain save up to `samples` evenly spread
// frames; optimised, frame 0 and then up to `samples` evenly spread runs of
// EstimateRunLength neighbouring frames. A run sees two changes in a row, so content that
// alternates from frame to frame (typing every other frame, a blinking caret) is sampled
// on both beats wherever the runs fall.
// `run` other than 0 asks for runs of that many frames instead.
std::vector<int> EstimateSamplePositions(int count, bool optimize, int samples = 8, int run = 0);
inline int EstimateRunLength(int count, int run = 0) { return std::min(count, run > 0 ? run : 3); }

// The file size of saving `count` frames, from the canvases at EstimateSamplePositions
// (same count, optimise flag, samples and run). The first `warmUp` changes of each run
// only bring the change finder's memory of what was sent to where a save has it after
// many frames (pixels left unsent for a while pass the tolerance later); they are not
// counted. Pure: may run on any thread.
std::uint64_t EstimateGifSize(int count, bool optimize, const std::vector<Raster>& sampleCanvases,
                              const GifOptimizeSettings& settings = {}, int run = 0, int warmUp = 0);

// What an estimate works from: the count of frames a save would write and the sample
// canvases, composed from the frame files (so on the thread that owns the workspace).
struct EstimateSample {
    int count = 0;
    bool optimize = false;
    std::vector<Raster> canvases;
    int run = 0, warmUp = 0; // as EstimateGifSize takes them
};
// Composes the samples of saving `entries` with `options` (visiting order; entries whose
// file is missing are left out, as the save leaves them out).
EstimateSample ComposeEstimateSample(const FrameSource& frames, const std::vector<FrameEntry>& entries,
                                     const CanvasParams& params, const GifSaveOptions& options, int samples = 8,
                                     int run = 0, int warmUp = 0);
EstimateSample ComposeEstimateSample(const Workspace& workspace, const std::vector<FrameEntry>& entries,
                                     const CanvasParams& params, const GifSaveOptions& options, int samples = 8,
                                     int run = 0, int warmUp = 0);
inline std::uint64_t EstimateGifSize(const EstimateSample& sample, const GifOptimizeSettings& settings = {}) {
    return EstimateGifSize(sample.count, sample.optimize, sample.canvases, settings, sample.run, sample.warmUp);
}

// "Estimated size: 36 kB" (decimal units, 2 significant digits and more above 10).
std::string EstimatedSizeText(std::uint64_t bytes);

} // namespace kv
