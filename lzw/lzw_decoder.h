// The document's LZW decoder: reads one image-data block sub-block by sub-block into an
// index image, accepting deferred clear codes and reporting damage as warnings.
#pragma once
#include "core/stream.h"
#include "lzw/gif_lzw_messages.h"

#include <cstdint>
#include <vector>

namespace kv {

// Decodes the block at the stream's position into `pixels` (width x height, rows in plain
// or interlace order); pixels the data does not reach get `fill`. Leaves the stream after
// the block terminator. Raises GifError "Circular decoder table entry", "Invalid GIF
// data" for a code size above 11 and "Invalid image dimensions" when the image is beyond
// the pixel memory limit or its unreached part exceeds `*fillBudget` (which is lowered by
// that part; null: no budget). Warns "Premature end of data" and "Decoder bit buffer
// under-run" through `warn`.
void DecodeGIFImageData(Stream& stream, std::vector<std::uint8_t>& pixels, int width, int height,
                        bool interlaced, std::uint8_t fill, const GifWarning& warn, const void* sender,
                        std::uint64_t* fillBudget = nullptr);

} // namespace kv
