// Import GIF's engine, on the GIF document model and its reader.
#include "composer/gif_import.h"

#include "core/stream.h"
#include "core/workspace.h"
#include "gif/gif_animation.h"
#include "gif/gif_document.h"

namespace kv {

namespace {
void AppendFrame(const Workspace& workspace, const Raster& bitmap, int offX, int offY, AnimationFrameList& list,
                 std::int32_t& next) {
    const int n = next;
    // The standard bitmap save: the frame keeps its own 8-bit palette form.
    workspace.writeFrame(FrameKind::Animation, n, bitmap);
    list.append(n, offX, offY);
    ++next;
}
} // namespace

void ImportGifFile(const Workspace& workspace, const std::filesystem::path& path, AnimationFrameList& list,
                   CanvasParams& params, std::int32_t& nextAnimationNumber, const std::function<void()>& beforeFrame) {
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument(); // its colour settings play no part in reading
    {
        FileStream in(path, FileStream::OpenRead);
        doc->loadFromStream(in);
    }
    params.width = std::max(params.width, doc->screenWidth());
    params.height = std::max(params.height, doc->screenHeight());
    if (doc->count() == 1) {
        // One frame: its own position in the screen is not used.
        const Raster* bitmap = (*doc)[0].bitmap();
        if (!bitmap || bitmap->empty()) return; // nothing was decoded to make a frame of
        AppendFrame(workspace, *bitmap, 0, 0, list, nextAnimationNumber);
        return;
    }
    // Frame by frame: a frame that cannot be rendered ends the import, the ones before stay.
    for (int i = 0; i < doc->count(); ++i) {
        if (beforeFrame) beforeFrame();
        GifFrame& image = (*doc)[i];
        if (image.empty()) continue;
        if (const Raster* bitmap = image.bitmap())
            AppendFrame(workspace, *bitmap, image.left(), image.top(), list, nextAnimationNumber);
        // Once on disk the frame is not needed here: memory stays at one document, not two.
        std::vector<std::uint8_t>().swap(image.pixels);
        image.changed();
    }
}

} // namespace kv
