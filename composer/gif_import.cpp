// Import GIF's engine, on the GIF document model's reader.
#include "gif_import.h"

#include "core/errors.h"

namespace kv {

void ImportGifFile(const Workspace& workspace, const std::filesystem::path& path, AnimationFrameList& list,
                   CanvasParams& params, std::int32_t& nextAnimationNumber, const std::function<void()>& beforeFrame) {
    throw EKelvora("Import GIF: the GIF reader is not available yet");
}

} // namespace kv
