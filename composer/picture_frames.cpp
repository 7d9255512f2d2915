// Picture files becoming animation frames.
#include "composer/picture_frames.h"

#include "core/errors.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"

namespace kv {

TBitmap LoadPictureAsFrame(const Workspace& workspace, TImageIO& io, const std::filesystem::path& path, int number) {
    TBitmap picture;
    // A file the loader does not know (no decoder for its extension) would otherwise
    // become a frame of nothing; it is refused like a damaged one.
    if (!io.LoadFromFile(path, picture) || picture.Empty())
        throw ELoadError(path.string() + ": not a picture file that can be loaded");
    workspace.WriteFrame(FrameKind::Animation, number,
                         [&](const std::filesystem::path& p) { io.SaveToFileBMP(p, picture); });
    return picture;
}

void AppendPictureFile(const Workspace& workspace, TImageIO& io, const std::filesystem::path& path,
                       AnimationFrameList& list, CanvasParams& params, std::int32_t& nextAnimationNumber) {
    const int n = nextAnimationNumber;
    const TBitmap picture = LoadPictureAsFrame(workspace, io, path, n);
    if (list.Empty()) {
        params.width = picture.Width();
        params.height = picture.Height();
    }
    list.Append(n, 0, 0);
    ++nextAnimationNumber;
}

} // namespace kv
