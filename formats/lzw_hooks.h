// The image library's LZW hooks: routine pointers its GIF and TIFF filters call, empty
// until the main window installs this codec's routines at start-up.
#pragma once
#include "core/stream.h"
#include "lzw/tiff_lzw.h"

#include <cstddef>
#include <cstdint>

namespace kv {

using GifCompressProc = void (*)(Stream& Stream, int height, int width, bool interlaced,
                                  const std::uint8_t* Pixels, int bitsPerPixel);
using GifDecompressProc = void (*)(Stream& Stream, int height, int width, bool interlaced,
                                    std::uint8_t* Pixels);
using TiffCompressProc = void (*)(const std::uint8_t* data, int count, Stream& Stream,
                                   TiffLzwEncoder*& state);
using TiffDecompressProc = const std::uint8_t* (*)(const std::uint8_t* data, int count,
                                                    TiffLzwDecoder*& state, std::size_t DataSize);

// Null until InstallLzwHooks runs; a filter whose hook is null has no LZW.
extern GifDecompressProc GifDecompressHook;
extern GifCompressProc GifCompressHook;
extern TiffDecompressProc TiffDecompressHook;
extern TiffCompressProc TiffCompressHook;


} // namespace kv
