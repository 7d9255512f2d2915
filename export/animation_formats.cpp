/*
 * Maps file extensions to the animated writers through a table built once, on the first call. Each
 * row pairs its extensions and a display name with a save function. The lookup lower-cases the
 * path's extension and returns the first row that lists it. The WebP and APNG rows encode in
 * memory and write the bytes with SaveBytesAtomically. The video rows pass frames, delays and
 * quality to SaveVideoClip, with the container fixed by a template argument.
 */
#include "export/animation_formats.h"

#include "core/file_ops.h"
#include "export/apng_writer.h"
#include "export/webp_animation_writer.h"
#include "video/video_clip_writer.h"

#include <algorithm>
#include <cctype>

namespace kv {

namespace {

void SaveWebp(const std::filesystem::path& path, const AnimationClip& clip, const AnimationSaveOptions& options) {
    SaveBytesAtomically(path, EncodeAnimatedWebp(clip, options));
}

// Only the loop count reaches the APNG encoder; quality, lossless and smallest play no part for
// this format.
void SavePng(const std::filesystem::path& path, const AnimationClip& clip, const AnimationSaveOptions& options) {
    SaveBytesAtomically(path, EncodeApng(clip, options.loop));
}

// Each container gets its own instantiation, so every table row holds a plain function pointer
// with no captured state.
template <VideoClipContainer container>
void SaveClip(const std::filesystem::path& path, const AnimationClip& clip, const AnimationSaveOptions& options) {
    SaveVideoClip(path, clip.frames, clip.delaysMs, {container, options.quality});
}

} // namespace

const std::vector<AnimationFormat>& AnimationFormats() {
    static const std::vector<AnimationFormat> formats = {
        {{".webp"}, "animated WebP", SaveWebp},
        {{".png", ".apng"}, "animated PNG", SavePng},
        {{".mp4"}, "MP4 (H.264)", SaveClip<VideoClipContainer::Mp4>},
        {{".webm"}, "WebM (VP9)", SaveClip<VideoClipContainer::WebM>},
        {{".mkv"}, "Matroska (H.264)", SaveClip<VideoClipContainer::Matroska>},
    };
    return formats;
}

const AnimationFormat* FindAnimationFormat(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // Casting through unsigned char keeps tolower defined for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const AnimationFormat& f : AnimationFormats())
        if (std::find(f.extensions.begin(), f.extensions.end(), ext) != f.extensions.end()) return &f;
    // A path with no extension yields an empty string, which no row lists, so it also ends here.
    return nullptr;
}

} // namespace kv
