// What the animation composer needs from the GIF codec: building the Save GIF document
// from composed 24-bit frames (optionally compressed on worker threads, with the same
// bytes whatever the thread count).
#pragma once
#include "core/raster.h"
#include "core/stream.h"
#include "gif/gif_document.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

// A document set up as Save GIF and Import GIF create it: the octree reduction (the system
// colours around the octree's, serpentine Floyd-Steinberg).
std::unique_ptr<GifDocument> NewAnimationDocument();

// Reduces one composed 24-bit frame as the document would (octree, Floyd-Steinberg).
// A pure function of the frame: callers may reduce several frames in parallel and then
// hand the 8-bit results to AddAnimationFrame in order.
Raster ReduceAnimationFrame(const Raster& frame);

// The one place where a composed frame becomes GIF image data: a non-empty 24-bit frame
// is reduced as the document does (octree, Floyd-Steinberg) straight into a new image's
// pixels and colour map, and the image data is LZW-compressed at once. Touches only the
// new image (the document is read for its settings): frames may be prepared in parallel
// and then added in order with AddPreparedAnimationFrame. Null for anything else (empty
// or palette frames, other document settings): such a frame goes through
// AddAnimationFrame.
std::unique_ptr<GifFrame> PrepareAnimationFrame(GifDocument& doc, const Raster& frame);

// Appends an image made by PrepareAnimationFrame as AddAnimationFrame would have added its
// frame: the screen grows to hold it, the extensions follow. Returns the image's index.
int AddPreparedAnimationFrame(GifDocument& doc, std::unique_ptr<GifFrame> image, std::uint16_t delayHundredths);

// Adds one frame at (0, 0): a 24-bit frame is reduced by the document's settings, an 8-bit
// one (from ReduceAnimationFrame) is used unchanged. The first image gets an endless-loop
// extension, every image a graphic control extension with `delayHundredths`. Returns the
// image's index.
int AddAnimationFrame(GifDocument& doc, const Raster& frame, std::uint16_t delayHundredths);

// LZW-compresses every image's data ahead of saving, on the worker pool for `threads`
// workers (0: one per core, 1: in this thread). Each image is encoded by itself, so the bytes do not depend on `threads`.
void PrepareAllImageData(GifDocument& doc, int threads);

} // namespace kv
