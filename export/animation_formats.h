// The animated formats written from frames held in memory, by file extension.
#pragma once
#include "export/animation_clip.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

struct AnimationFormat {
    std::vector<std::string> extensions; // lower case, with the dot
    const char* name;
    void (*save)(const std::filesystem::path& path, const AnimationClip& clip, const AnimationSaveOptions& options);
};

const std::vector<AnimationFormat>& AnimationFormats();
// The format `path`'s extension names (any case), or null.
const AnimationFormat* FindAnimationFormat(const std::filesystem::path& path);

} // namespace kv
