// Composition of the two end pictures and the step loop of a transition run.
#include "transitions/generator.h"

#include "core/errors.h"
#include "transitions/transition_step.h"

namespace kv {

namespace {

// Replaces b with a new W x H 24-bit raster and paints all of it in the background colour, so
// nothing of the previous contents remains.
void FillBackground(Raster& b, int W, int H, Rgb background) {
    b = Raster(W, H, PixelFormat::Bgr24);
    b.canvas().brush.color = background;
    b.canvas().pen.color = background;
    b.canvas().fillRect(0, 0, W, H);
}

void ComposeEnd(Raster& b, int W, int H, Rgb background, const TransitionEnd& end) {
    FillBackground(b, W, H, background);
    // A null or empty picture leaves b as bare background.
    if (!end.picture || end.picture->empty()) return;
    // A picture entirely off the canvas is skipped here, so extreme offsets never reach
    // the clipping arithmetic of the canvas.
    const std::int64_t x = end.offX, y = end.offY;
    // Compared in 64 bits so that offset plus picture size cannot overflow int; for example with W
    // = 100, a picture 40 wide at offX = -40 ends at 0 and is skipped, while at offX = -39 one
    // column is drawn.
    if (x >= W || y >= H || x + end.picture->width() <= 0 || y + end.picture->height() <= 0) return;
    b.canvas().draw(end.offX, end.offY, *end.picture);
}

} // namespace

void ComposeTransitionEnds(TransitionScratch& scratch, int W, int H, Rgb background, const TransitionEnd& first,
                           const TransitionEnd& second) {
    ComposeEnd(scratch.fromBitmap, W, H, background, first);
    ComposeEnd(scratch.toBitmap, W, H, background, second);
    FillBackground(scratch.backBitmap, W, H, background);
    // mixBitmap starts as the first end, so it already holds step 0 when the step loop begins.
    scratch.mixBitmap.assign(&scratch.fromBitmap);
}

void RenderTransitionSteps(TransitionScratch& scratch, const TransitionEffectAt& effectAt,
                           const TransitionStepSink& onStep) {
    const int W = scratch.mixBitmap.width(), H = scratch.mixBitmap.height();
    // One count for the whole run, passed by reference to every step so the random effects carry
    // it from step to step; each run starts it at 0.
    std::int32_t placedCount = 0;
    // Only steps 1..9 are rendered here; effectAt is asked again at every step, so the effect may
    // differ between steps.
    for (int k = 1; k < kTransitionStepCount; ++k) {
        TransitionStep(effectAt(k), k, kTransitionStepCount, W, H, scratch.fromBitmap, scratch.toBitmap,
                       scratch.backBitmap, scratch.mixBitmap, placedCount);
        // The sink gets mixBitmap itself, which the next TransitionStep overwrites.
        if (onStep) onStep(k, scratch.mixBitmap);
    }
}

void RenderTransitionSteps(TransitionScratch& scratch, int effect, const TransitionStepSink& onStep) {
    // The fixed effect is wrapped as an effectAt that ignores k.
    RenderTransitionSteps(scratch, [effect](int) { return effect; }, onStep);
}

void RenderTransitionSample(TransitionScratch& scratch, const Raster& first, const Raster& second, int effect,
                            const TransitionStepSink& onStep) {
    if (first.width() != second.width() || first.height() != second.height())
        throw ArgumentError("RenderTransitionSample: the two pictures differ in size");
    const int W = first.width(), H = first.height();
    scratch.fromBitmap.assign(&first);
    // Both inputs are turned into 24-bit copies, the format the step kernels read three bytes per
    // pixel from.
    scratch.fromBitmap.setPixelFormat(PixelFormat::Bgr24);
    scratch.toBitmap.assign(&second);
    scratch.toBitmap.setPixelFormat(PixelFormat::Bgr24);
    FillBackground(scratch.backBitmap, W, H, kWhite);
    // Sized but not cleared: step 0 of the effects that build on earlier steps sets it.
    if (scratch.mixBitmap.width() != W || scratch.mixBitmap.height() != H ||
        scratch.mixBitmap.pixelFormat() != PixelFormat::Bgr24)
        scratch.mixBitmap = Raster(W, H, PixelFormat::Bgr24);
    std::int32_t placedCount = 0;
    // Unlike RenderTransitionSteps, steps 0 and 10 are rendered as well, eleven pictures in all.
    for (int k = 0; k <= kTransitionStepCount; ++k) {
        TransitionStep(effect, k, kTransitionStepCount, W, H, scratch.fromBitmap, scratch.toBitmap,
                       scratch.backBitmap, scratch.mixBitmap, placedCount);
        if (onStep) onStep(k, scratch.mixBitmap);
    }
}

} // namespace kv
