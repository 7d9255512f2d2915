// Import GIF's engine, on the GIF reader of the document model.
#include "gif_import.h"

#include "core/stream.h"
#include "core/workspace.h"
#include "gif/gif_animation.h"

namespace kv {

namespace {
void AppendFrame(const Workspace& workspace, const TBitmap& bitmap, int offX, int offY, AnimationFrameList& list,
                 std::int32_t& next) {
    const int n = next;
    // The standard bitmap save: the frame keeps its own 8-bit palette form.
    workspace.WriteFrame(FrameKind::Animation, n, bitmap);
    list.Append(n, offX, offY);
    ++next;
}
} // namespace

void ImportGifFile(const Workspace& workspace, const std::filesystem::path& path, AnimationFrameList& list,
                   CanvasParams& params, std::int32_t& nextAnimationNumber, const std::function<void()>& beforeFrame) {
    TGIFImport gif;
    {
        TFileStream in(path, TFileStream::OpenRead);
        gif = ImportAnimatedGIF(in);
    }
    params.width = std::max(params.width, gif.screenWidth);
    params.height = std::max(params.height, gif.screenHeight);
    if (gif.frames.size() == 1) {
        // One frame: its own position in the screen is not used.
        const TGIFImportedFrame& f = gif.frames[0];
        if (f.bitmap.Empty()) return; // nothing was decoded to make a frame of
        AppendFrame(workspace, f.bitmap, 0, 0, list, nextAnimationNumber);
        return;
    }
    for (const TGIFImportedFrame& f : gif.frames) {
        if (beforeFrame) beforeFrame();
        if (!f.empty) AppendFrame(workspace, f.bitmap, f.left, f.top, list, nextAnimationNumber);
    }
}

} // namespace kv
