// Import GIF's engine: reads a GIF file with the GIF reader and appends each frame to the
// animation frame list as a frame file of its own, at its position in the logical screen.
#pragma once
#include "composer/composition.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kv {

class GifDocument;
class GifFrame;
class Workspace;

// Loads `path` into `doc` for an import. A file whose first block after the header is none
// the reader knows (a colour table announced longer than the bytes written for it, say)
// gives no image at all: it is refused with the reader's "Unknown GIF block type" rather
// than imported as nothing.
void LoadGifToImport(GifDocument& doc, const std::filesystem::path& path);

// Loads `path` (the reader's errors propagate; entries appended before stay), grows the
// global size to the logical screen, and appends: a one-frame file at offsets 0, 0; each
// non-empty frame of a many-frame file at its left and top. `beforeFrame` runs once per
// frame of a many-frame file, on the calling thread. `delaysMs`, when given, receives the
// delay each appended entry's image carries (milliseconds; -1 for an image without one).
void ImportGifFile(const Workspace& workspace, const std::filesystem::path& path, std::vector<FrameEntry>& list,
                   CanvasParams& params, std::int32_t& nextAnimationNumber,
                   const std::function<void()>& beforeFrame = {}, std::vector<int>* delaysMs = nullptr);

// The delay an image of a GIF carries, in milliseconds; -1 when it has no graphic control.
int GifImageDelayMs(const GifFrame& image);
// ImportGifFile that also gives each appended frame's delay in milliseconds (0 without a
// graphic control extension), also when it ends by an error.
void ImportGifFileWithDelays(const Workspace& workspace, const std::filesystem::path& path, std::vector<FrameEntry>& list,
                             CanvasParams& params, std::int32_t& nextAnimationNumber,
                             const std::function<void()>& beforeFrame, std::vector<int>& delaysMs);

// Whether the GIF at `path` stores its images as patches a viewer lays over each other: an
// image smaller than the logical screen, or one with a transparent colour. Reads only the
// block structure; false for a file that is no readable GIF (the import reports that).
bool GifStoresPatches(const std::filesystem::path& path);

} // namespace kv
