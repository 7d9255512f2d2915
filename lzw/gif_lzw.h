// The still-picture GIF LZW codec: two free routines that write and read one GIF
// image-data block (minimum code size byte, sub-blocks, terminator) whole. The GIF still
// reader and writer use it through the document (GifLzwCoder::Still); independent of the
// document's own codec (lzw_encoder.h, lzw_decoder.h).
#pragma once
#include "core/stream.h"

#include <cstdint>

namespace kv {

// Writes the whole image-data block of `pixels` (width x height index bytes, rows from
// the top) at the stream's position. The minimum code size is `bitsPerPixel`, at least 2.
// Codes up to 4095 are assigned before a clear; full sub-blocks hold 254 bytes. Pixel
// values are not checked against any colour count.
void GifLzwCompress(Stream& stream, int height, int width, bool interlaced, const std::uint8_t* pixels,
                    int bitsPerPixel);

// Decodes the image-data block at the stream's position into `pixels` (a caller-owned
// buffer of width x height bytes); pixels the data does not reach keep their contents.
// Raises nothing: damaged data ends decoding with the stream put back at the block's
// first byte, a normal end leaves the stream after the block terminator. Deferred clear
// codes are not accepted (decoding stops at the first code after a full dictionary).
void GifLzwDecompress(Stream& stream, int height, int width, bool interlaced, std::uint8_t* pixels);

} // namespace kv
