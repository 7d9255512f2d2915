// What the animation composer needs from the GIF codec: building the Save GIF document
// from composed 24-bit frames (optionally reduced and compressed on worker threads, with
// the same bytes whatever the thread count) and importing the frames of a GIF file.
#pragma once
#include "core/raster.h"
#include "core/stream.h"
#include "gif/gif_image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

// A document set up as Save GIF and Import GIF create it: reduction method 8 (octree with
// the system colours), dither mode 1 (serpentine Floyd-Steinberg).
std::unique_ptr<GifDocument> NewAnimationDocument();

// Reduces one composed 24-bit frame as the document would (method 8, Floyd-Steinberg).
// A pure function of the frame: callers may reduce several frames in parallel and then
// hand the 8-bit results to AddAnimationFrame in order.
Raster ReduceAnimationFrame(const Raster& frame);

// The one place where a composed frame becomes GIF image data: a non-empty 24-bit frame
// is reduced as the document does (method 8, Floyd-Steinberg) straight into a new image's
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

// LZW-compresses every image's data ahead of saving, on up to `threads` threads (1 = in
// this thread). Each image is encoded by itself, so the bytes do not depend on `threads`.
void PrepareAllImageData(GifDocument& doc, int threads);

// The whole Save GIF path: reduce (in parallel), add in order, compress (in parallel) and
// write to `out`. Raises "Unsupported GIF version" for an empty frame list.
void SaveAnimatedGIF(const std::vector<Raster>& frames, std::uint16_t delayHundredths, Stream& out,
                     int threads = 1);

// One image of an imported GIF.
struct GifImportedFrame {
    bool empty = true;  // no image data, or a width or height of 0
    int left = 0, top = 0;
    Raster bitmap;     // 8-bit, the image's own size and colour table (absent when empty)
};
struct GifImport {
    int screenWidth = 0, screenHeight = 0; // the logical screen
    std::vector<GifImportedFrame> frames; // in file order, empty ones included
};

// Loads a GIF and renders every image (an empty one only when it is the only image). Raises GifError with the reader's
// texts; an image without any colour table raises "No global or local color table defined".
GifImport ImportAnimatedGIF(Stream& in);

} // namespace kv
