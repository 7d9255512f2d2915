// The single-image GIF writer of the still-image export: one global colour table of
// 2^bits entries, a graphic control extension, the image through the still coder's LZW
// encoder (lzw/gif_lzw.h), and a comment extension.
#pragma once
#include "core/raster.h"
#include "formats/write_options.h"

namespace kv {

class Stream;
struct PictureParams;

// Writes `picture` at the stream's position, reading BitsPerSample (1..8), GifVersion,
// GifBackground, GifTransparent, GifTransparentColor, GifDelay, the image position,
// GifInterlaced and the comments. Returns false when aborted, before anything is written.
bool WriteGifStill(Stream& s, const Raster& picture, const PictureParams& params,
                   const WriteProgress& progress = {});

} // namespace kv
