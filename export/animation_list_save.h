// Saving the animation frame list as one of the animated formats of the format table
// (WebP, APNG, MP4, WebM, MKV): every entry composed on the canvas, then the same save
// kelvora-cli save calls. Also a cheap estimate of the file's size from a few frames.
#pragma once
#include "composer/composition.h"
#include "export/animation_formats.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kv {

class Workspace;

struct AnimationListSave {
    std::vector<FrameEntry> entries; // in the list's order
    CanvasParams params;             // canvas size, background, stretch
    int delayMs = 500;               // every frame's delay
    bool backward = false;           // the entries last to first
};

// The entries composed as they are saved (missing frame files are left out); `progress`
// receives the number composed so far.
AnimationClip ComposeAnimationList(const Workspace& workspace, const AnimationListSave& list,
                                   const std::function<void(int)>& progress = {});

// Composes the list and saves it at `path` as `format` (its save raises the writer's
// errors; nothing is left at `path` then). Refuses an empty list with ArgumentError.
void SaveAnimationList(const Workspace& workspace, const AnimationListSave& list, const AnimationFormat& format,
                       const std::filesystem::path& path, const AnimationSaveOptions& options,
                       const std::function<void(int)>& progress = {});

// Up to `count` entries spread evenly over the list, composed, each with the delay of
// the stretch of the list it stands for: what the size estimate encodes.
AnimationClip SampleAnimationList(const Workspace& workspace, const AnimationListSave& list, int count = 4);

// About how many bytes the whole list of `frames` frames takes as `format`: `sample`
// saved to a temporary file, scaled by frames / sample frames. Formats that store only
// changes come out high (the sampled frames lie further apart than neighbours do).
std::uint64_t EstimateAnimationSize(const AnimationFormat& format, const AnimationClip& sample,
                                    const AnimationSaveOptions& options, int frames);

} // namespace kv
