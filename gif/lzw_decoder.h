// The document's LZW decoder: reads one image-data block sub-block by sub-block into an
// index image, accepting deferred clear codes and reporting damage as warnings.
#pragma once
#include "core/stream.h"
#include "gif/gif_exception.h"

#include <cstdint>
#include <vector>

namespace kv {

// Allocates `pixels` (Width x Height, checked against the pixel memory limit), fills it
// with `fill` and decodes the block at the stream's position into it, rows in plain or
// interlace order. Leaves the stream after the block terminator. Raises GIFException
// "Circular decoder table entry" (and "Invalid GIF data" for a code size above 11); warns
// "Premature end of data" and "Decoder bit buffer under-run" through `warn`.
void DecodeGIFImageData(TStream& Stream, std::vector<std::uint8_t>& pixels, int Width, int Height,
                        bool Interlaced, std::uint8_t fill, const TGIFWarning& warn, const void* sender);

} // namespace kv
