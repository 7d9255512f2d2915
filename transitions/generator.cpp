// Composition of the two end pictures and the step loop of a transition run.
#include "transitions/generator.h"

#include "transitions/transition_step.h"

#include <stdexcept>

namespace kv {

namespace {

void FillBackground(TBitmap& b, int W, int H, TColor background) {
    b = TBitmap(W, H, TPixelFormat::pf24bit);
    b.Canvas().Brush.Color = background;
    b.Canvas().Pen.Color = background;
    b.Canvas().FillRect(0, 0, W, H);
}

void ComposeEnd(TBitmap& b, int W, int H, TColor background, const TransitionEnd& end) {
    FillBackground(b, W, H, background);
    if (!end.Picture || end.Picture->Empty()) return;
    // A picture entirely off the canvas is skipped here, so extreme offsets never reach
    // the clipping arithmetic of the canvas.
    const std::int64_t x = end.OffX, y = end.OffY;
    if (x >= W || y >= H || x + end.Picture->Width() <= 0 || y + end.Picture->Height() <= 0) return;
    b.Canvas().Draw(end.OffX, end.OffY, *end.Picture);
}

} // namespace

void ComposeTransitionEnds(TransitionScratch& scratch, int W, int H, TColor background, const TransitionEnd& first,
                           const TransitionEnd& second) {
    ComposeEnd(scratch.FromBitmap, W, H, background, first);
    ComposeEnd(scratch.ToBitmap, W, H, background, second);
    FillBackground(scratch.BackBitmap, W, H, background);
    scratch.MixBitmap.Assign(&scratch.FromBitmap);
}

void RenderTransitionSteps(TransitionScratch& scratch, const TransitionEffectAt& effectAt,
                           const TransitionStepSink& onStep) {
    const int W = scratch.MixBitmap.Width(), H = scratch.MixBitmap.Height();
    std::int32_t placedCount = 0;
    for (int k = 1; k < kTransitionStepCount; ++k) {
        TransitionStep(effectAt(k), k, kTransitionStepCount, W, H, scratch.FromBitmap, scratch.ToBitmap,
                       scratch.BackBitmap, scratch.MixBitmap, placedCount);
        if (onStep) onStep(k, scratch.MixBitmap);
    }
}

void RenderTransitionSteps(TransitionScratch& scratch, int effect, const TransitionStepSink& onStep) {
    RenderTransitionSteps(scratch, [effect](int) { return effect; }, onStep);
}

void RenderTransitionSample(TransitionScratch& scratch, const TBitmap& first, const TBitmap& second, int effect,
                            const TransitionStepSink& onStep) {
    if (first.Width() != second.Width() || first.Height() != second.Height())
        throw std::invalid_argument("RenderTransitionSample: the two pictures differ in size");
    const int W = first.Width(), H = first.Height();
    scratch.FromBitmap.Assign(&first);
    scratch.FromBitmap.SetPixelFormat(TPixelFormat::pf24bit);
    scratch.ToBitmap.Assign(&second);
    scratch.ToBitmap.SetPixelFormat(TPixelFormat::pf24bit);
    FillBackground(scratch.BackBitmap, W, H, clWhite);
    // Sized but not cleared: step 0 of the effects that build on earlier steps sets it.
    if (scratch.MixBitmap.Width() != W || scratch.MixBitmap.Height() != H ||
        scratch.MixBitmap.PixelFormat() != TPixelFormat::pf24bit)
        scratch.MixBitmap = TBitmap(W, H, TPixelFormat::pf24bit);
    std::int32_t placedCount = 0;
    for (int k = 0; k <= kTransitionStepCount; ++k) {
        TransitionStep(effect, k, kTransitionStepCount, W, H, scratch.FromBitmap, scratch.ToBitmap,
                       scratch.BackBitmap, scratch.MixBitmap, placedCount);
        if (onStep) onStep(k, scratch.MixBitmap);
    }
}

} // namespace kv
