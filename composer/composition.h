// Composition of one animation frame on the common canvas: stretched to fill it with the
// " FastLinear" resample, or drawn at its offset over the background colour.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

#include <memory>
#include <mutex>
#include <optional>

namespace kv {

class Workspace;

// One entry of the animation as composition and the saves see it.
struct FrameEntry {
    int number = 0; // names the frame file "gf" + number
    int offX = 0;   // top-left corner of the frame on the canvas; may be negative
    int offY = 0;
};

// What every frame of the list shares when it is composed.
struct CanvasParams {
    int width = 0;  // global width (0..10000)
    int height = 0; // global height (0..10000)
    Rgb background = kWhite;
    bool stretch = false;
};

// Makes `canvas` a 24-bit width x height picture of `picture` composed as the GIF page
// does: stretched (offsets ignored, nothing filled first) or over the background at
// (offX, offY), clipped. An empty canvas stays empty.
void ComposePicture(const Raster& picture, int offX, int offY, const CanvasParams& params, Raster& canvas);

// Composes `picture` at (offX, offY) as ComposePicture does; a 24-bit picture of the
// canvas size at (0, 0), unstretched, becomes the canvas instead of being copied.
void ComposeOwnedPicture(Raster&& picture, int offX, int offY, const CanvasParams& params, Raster& canvas);

// The pictures of animation frames by number, as their frame files hold them.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Frame `number`'s picture; null when it has none (its file is missing).
    virtual std::shared_ptr<const Raster> picture(int number) const = 0;
    // Whether frame `number` has a picture, without reading it.
    virtual bool has(int number) const = 0;
};

// The frame files of the workspace, read through the rename protocol one at a time.
class WorkspaceFrames : public FrameSource {
public:
    explicit WorkspaceFrames(const Workspace& workspace) : workspace_(workspace) {}
    std::shared_ptr<const Raster> picture(int number) const override;
    bool has(int number) const override;

private:
    const Workspace& workspace_;
    mutable std::mutex reading_;
};

// Composes the picture of `entry` from `frames`. False, with the canvas untouched, when
// it has none.
bool ComposeEntry(const FrameSource& frames, const FrameEntry& entry, const CanvasParams& params, Raster& canvas);

// Reads the frame file of `entry` (rename protocol) and composes it. False, with the
// canvas untouched, when the stored file is missing.
bool ComposeEntry(const Workspace& workspace, const FrameEntry& entry, const CanvasParams& params, Raster& canvas);

// The frame file of animation frame `number` as stored (its own pixel format), or nothing.
std::optional<Raster> ReadAnimationFrame(const Workspace& workspace, int number);

} // namespace kv
