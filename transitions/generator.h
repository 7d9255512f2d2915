// The picture work of adding a transition between two animation frames: the two end
// pictures composed on the canvas, then the nine intermediate steps of an effect.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

#include <cstdint>
#include <functional>

namespace kv {

// The step count of a transition; steps 1..9 are generated, 0 and 10 are the two frames.
constexpr int kTransitionStepCount = 10;

// The four scratch pictures the main window keeps for the whole run of the program and
// shares with the sample dialog. Every command that uses them sets their size first.
struct TransitionScratch {
    Raster fromBitmap; // the first end picture, composed on the canvas
    Raster toBitmap;   // the second end picture, composed on the canvas
    Raster backBitmap; // the canvas in the background colour only
    Raster mixBitmap;  // the picture of the current step
};

// One end of a transition: the frame's picture at its offsets on the canvas. A null
// picture (its frame file is missing) leaves the bare background.
struct TransitionEnd {
    const Raster* picture = nullptr;
    int offX = 0;
    int offY = 0;
};

// Sets all four scratch pictures to W x H, 24-bit: fromBitmap and toBitmap are the
// background with the end's picture drawn at its offsets at its own size (clipped),
// backBitmap the background alone, mixBitmap a copy of fromBitmap.
// Throws SizeError for a size the program does not accept.
void ComposeTransitionEnds(TransitionScratch& scratch, int W, int H, Rgb background, const TransitionEnd& first,
                           const TransitionEnd& second);

// Which effect step k uses (the window reads its effect list at every step).
using TransitionEffectAt = std::function<int(int k)>;
// Receives step k's picture: W x H, 24-bit, the full canvas. The picture is mixBitmap
// itself and holds step k only until the callback returns.
using TransitionStepSink = std::function<void(int k, const Raster& picture)>;

// Renders steps 1..9 in order on the composed scratch pictures, with a fresh running count
// for the random effects; each step is handed to `onStep` before the next is rendered.
// An exception from `onStep` ends the run there.
void RenderTransitionSteps(TransitionScratch& scratch, const TransitionEffectAt& effectAt,
                           const TransitionStepSink& onStep);
void RenderTransitionSteps(TransitionScratch& scratch, int effect, const TransitionStepSink& onStep);

// The sample dialog's rendering: fromBitmap and toBitmap become copies of `first` and
// `second` (24-bit), backBitmap white and mixBitmap the same size, then steps 0..10 of
// `effect` are rendered with a fresh running count and each is handed to `onStep`.
// Step 0 is `first` and step 10 `second` for every effect but the random dissolves.
// Throws ArgumentError when the two pictures differ in size.
void RenderTransitionSample(TransitionScratch& scratch, const Raster& first, const Raster& second, int effect,
                            const TransitionStepSink& onStep);

} // namespace kv
