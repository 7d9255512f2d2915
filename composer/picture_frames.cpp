// Picture files becoming animation frames.
#include "composer/picture_frames.h"

#include "core/errors.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"

namespace kv {

Raster LoadPictureAsFrame(const Workspace& workspace, PictureLoader& io, const std::filesystem::path& path, int number) {
    Raster picture;
    // A file the loader does not know (no decoder for its extension) would otherwise
    // become a frame of nothing; it is refused like a damaged one.
    if (!io.loadFromFile(path, picture) || picture.empty())
        throw LoadError(path.string() + ": not a picture file that can be loaded");
    workspace.writeFrame(FrameKind::Animation, number,
                         [&](const std::filesystem::path& p) { io.saveToBmpFile(p, picture, WriteDurability::System); });
    return picture;
}

void AppendPictureFile(const Workspace& workspace, PictureLoader& io, const std::filesystem::path& path,
                       AnimationFrameList& list, CanvasParams& params, std::int32_t& nextAnimationNumber) {
    const int n = nextAnimationNumber;
    const Raster picture = LoadPictureAsFrame(workspace, io, path, n);
    if (list.empty()) {
        params.width = picture.width();
        params.height = picture.height();
    }
    list.append(n, 0, 0);
    ++nextAnimationNumber;
}

} // namespace kv
