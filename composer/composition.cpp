// Frame composition on the canvas, shared by the preview, Save GIF and kelvora-cli.
#include "composer/composition.h"

#include "core/workspace.h"
#include "editing/resample.h"

namespace kv {

void ComposePicture(const Raster& picture, int offX, int offY, const CanvasParams& params, Raster& canvas) {
    if (canvas.pixelFormat() != PixelFormat::Bgr24 || canvas.width() != params.width ||
        canvas.height() != params.height) {
        canvas.setPixelFormat(PixelFormat::Bgr24);
        canvas.setSize(params.width, params.height);
    }
    if (canvas.empty()) return;
    if (params.stretch) {
        // StretchImage1: a 24-bit working copy resampled to exactly the canvas size.
        Raster stretched(picture);
        stretched.setPixelFormat(PixelFormat::Bgr24);
        if (stretched.empty()) return; // nothing to scale; the canvas is not filled first
        ResampleFastLinear(stretched, params.width, params.height);
        canvas.canvas().draw(0, 0, stretched);
        return;
    }
    canvas.canvas().brush.color = params.background;
    canvas.canvas().pen.color = params.background;
    canvas.canvas().fillRect(0, 0, params.width, params.height);
    if (!picture.empty()) canvas.canvas().draw(offX, offY, picture);
}

std::optional<Raster> ReadAnimationFrame(const Workspace& workspace, int number) {
    return workspace.readFrame(FrameKind::Animation, number);
}

bool ComposeEntry(const Workspace& workspace, const FrameEntry& entry, const CanvasParams& params, Raster& canvas) {
    std::optional<Raster> picture = ReadAnimationFrame(workspace, entry.number);
    if (!picture) return false;
    ComposeOwnedPicture(std::move(*picture), entry.offX, entry.offY, params, canvas);
    return true;
}

std::shared_ptr<const Raster> WorkspaceFrames::picture(int number) const {
    const std::lock_guard<std::mutex> lock(reading_);
    std::optional<Raster> picture = ReadAnimationFrame(workspace_, number);
    if (!picture) return nullptr;
    return std::make_shared<const Raster>(std::move(*picture));
}

bool WorkspaceFrames::has(int number) const { return workspace_.exists(FrameKind::Animation, number); }

bool ComposeEntry(const FrameSource& frames, const FrameEntry& entry, const CanvasParams& params, Raster& canvas) {
    const std::shared_ptr<const Raster> picture = frames.picture(entry.number);
    if (!picture) return false;
    ComposePicture(*picture, entry.offX, entry.offY, params, canvas);
    return true;
}

void ComposeOwnedPicture(Raster&& picture, int offX, int offY, const CanvasParams& params, Raster& canvas) {
    // A 24-bit picture of the canvas size at (0, 0) covers the background exactly: it
    // becomes the canvas instead of being copied into it.
    if (!params.stretch && offX == 0 && offY == 0 && picture.pixelFormat() == PixelFormat::Bgr24 &&
        picture.width() == params.width && picture.height() == params.height) {
        canvas = std::move(picture);
        canvas.canvas().brush.color = params.background; // as composing would leave them
        canvas.canvas().pen.color = params.background;
        return;
    }
    ComposePicture(picture, offX, offY, params, canvas);
}

} // namespace kv
