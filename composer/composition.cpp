// Frame composition on the canvas, shared by the preview, Save GIF and kelvora-cli.
#include "composer/composition.h"

#include "core/workspace.h"
#include "editing/resample.h"

namespace kv {

void ComposePicture(const TBitmap& picture, int offX, int offY, const CanvasParams& params, TBitmap& canvas) {
    if (canvas.PixelFormat() != TPixelFormat::pf24bit || canvas.Width() != params.width ||
        canvas.Height() != params.height) {
        canvas.SetPixelFormat(TPixelFormat::pf24bit);
        canvas.SetSize(params.width, params.height);
    }
    if (canvas.Empty()) return;
    if (params.stretch) {
        // StretchImage1: a 24-bit working copy resampled to exactly the canvas size.
        TBitmap stretched(picture);
        stretched.SetPixelFormat(TPixelFormat::pf24bit);
        if (stretched.Empty()) return; // nothing to scale; the canvas is not filled first
        ResampleFastLinear(stretched, params.width, params.height);
        canvas.Canvas().Draw(0, 0, stretched);
        return;
    }
    canvas.Canvas().Brush.Color = params.background;
    canvas.Canvas().Pen.Color = params.background;
    canvas.Canvas().FillRect(0, 0, params.width, params.height);
    if (!picture.Empty()) canvas.Canvas().Draw(offX, offY, picture);
}

std::optional<TBitmap> ReadAnimationFrame(const Workspace& workspace, int number) {
    return workspace.ReadFrame(FrameKind::Animation, number);
}

bool ComposeEntry(const Workspace& workspace, const FrameEntry& entry, const CanvasParams& params, TBitmap& canvas) {
    const std::optional<TBitmap> picture = ReadAnimationFrame(workspace, entry.number);
    if (!picture) return false;
    ComposePicture(*picture, entry.offX, entry.offY, params, canvas);
    return true;
}

} // namespace kv
