// The animation list's note in the workspace: the entries in order with their offsets, the
// canvas and the delay, so that a run that ended abnormally can offer the list back.
#pragma once
#include "composer/composition.h"

#include <optional>
#include <string>
#include <vector>

namespace kv {

// What the note holds.
struct AnimationManifest {
    std::vector<FrameEntry> entries; // in the list's order
    CanvasParams canvas;
    int delayMs = 500; // the delay field as a number
    // Each entry's own delay when they differ from delayMs (empty: all are delayMs).
    std::vector<int> entryDelays;
};

// Name of the note in the workspace folder, and the largest note read back.
inline constexpr const char* kAnimationNoteName = "animation.list";
inline constexpr std::size_t kMaxAnimationNoteBytes = 8u << 20;

// The note's text: a first line naming the format, then one line per item; an entry whose
// delay differs from the note's carries it as a fifth word.
std::string WriteAnimationManifest(const AnimationManifest& manifest);

// Reads a note back. Nothing when the text is not a whole note of this format (a line
// that is no item, a number out of range, an entry named twice, a missing end line), so a
// note cut short or written by someone else restores nothing. `maxSize` and `maxOffset`
// bound the canvas and the offsets as the page's fields do.
std::optional<AnimationManifest> ReadAnimationManifest(const std::string& text, int maxSize, int maxOffset);

} // namespace kv
