// The animation frame list composed and saved through the format table.
#include "export/animation_list_save.h"

#include "core/errors.h"
#include "core/workspace.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace kv {

AnimationClip ComposeAnimationList(const Workspace& workspace, const AnimationListSave& list,
                                   const std::function<void(int)>& progress) {
    // Works on a copy, so reversing for backward order leaves the caller's list untouched.
    std::vector<FrameEntry> entries = list.entries;
    if (list.backward) std::reverse(entries.begin(), entries.end());
    AnimationClip clip;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A fresh canvas per entry keeps one entry's drawing from showing through in the next.
        Raster canvas(list.params.width, list.params.height, PixelFormat::Bgr24);
        // An entry ComposeEntry rejects adds neither a frame nor a delay, yet progress still
        // counts it: five entries with one unreadable give four frames and progress calls 1 to 5.
        if (ComposeEntry(workspace, entries[i], list.params, canvas)) {
            clip.frames.push_back(std::move(canvas));
            clip.delaysMs.push_back(list.delayMs);
        }
        if (progress) progress(int(i + 1));
    }
    return clip;
}

void SaveAnimationList(const Workspace& workspace, const AnimationListSave& list, const AnimationFormat& format,
                       const std::filesystem::path& path, const AnimationSaveOptions& options,
                       const std::function<void(int)>& progress) {
    // This check runs before composing, so an empty list raises ArgumentError, not the LoadError
    // for a list whose frames all failed to read.
    if (list.entries.empty()) throw ArgumentError("The animation list is empty.");
    const AnimationClip clip = ComposeAnimationList(workspace, list, progress);
    if (clip.frames.empty()) throw LoadError("None of the animation's frame files could be read");
    format.save(path, clip, options);
}

AnimationClip SampleAnimationList(const Workspace& workspace, const AnimationListSave& list, int count) {
    AnimationListSave sample = list;
    sample.entries.clear();
    const int n = int(list.entries.size());
    count = std::min(count, n);
    // k * n / count spreads the picks evenly: with n = 10 and count = 4 the entries taken are 0,
    // 2, 5 and 7.
    for (int k = 0; k < count; ++k) sample.entries.push_back(list.entries[std::size_t(k * n / count)]);
    AnimationClip clip = ComposeAnimationList(workspace, sample);
    // Each delay is scaled by n / count (at least 1) and capped at 60000 ms: with n = 10 and count
    // = 4 the factor is 2, so 500 ms becomes 1000.
    for (int& d : clip.delaysMs) d = std::min(60000, d * std::max(1, n / std::max(count, 1)));
    return clip;
}

std::uint64_t EstimateAnimationSize(const AnimationFormat& format, const AnimationClip& sample,
                                    const AnimationSaveOptions& options, int frames) {
    if (sample.frames.empty()) return 0;
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the folder it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-estimate-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw WriteError("Cannot create a temporary folder for the estimate");
    const std::filesystem::path dir(pattern);
    std::uint64_t size = 0;
    try {
        // The file takes the row's first extension, which the save function may go by.
        const std::filesystem::path file = dir / ("estimate" + format.extensions.front());
        format.save(file, sample, options);
        size = std::filesystem::file_size(file);
    } catch (...) {
        // Removal errors are ignored here and below, so they can neither hide the save's own error
        // nor lose a measured size.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        throw;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    // Scales linearly and rounds to nearest: a 4-frame sample of 120000 bytes for 10 frames gives
    // 300000.
    return std::uint64_t(double(size) * double(frames) / double(sample.frames.size()) + 0.5);
}

} // namespace kv
