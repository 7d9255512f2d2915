// The image library's LZW hooks: routine pointers its GIF and TIFF filters call, empty
// until the main window installs this codec's routines at start-up.
#pragma once
#include "core/stream.h"
#include "formats/tiff/tiff_lzw.h"

#include <cstddef>
#include <cstdint>

namespace kv {

using TGIFCompressProc = void (*)(TStream& Stream, int Height, int Width, bool Interlaced,
                                  const std::uint8_t* Pixels, int BitsPerPixel);
using TGIFDecompressProc = void (*)(TStream& Stream, int Height, int Width, bool Interlaced,
                                    std::uint8_t* Pixels);
using TTIFFCompressProc = void (*)(const std::uint8_t* Data, int Count, TStream& Stream,
                                   TTIFFLZWEncoder*& State);
using TTIFFDecompressProc = const std::uint8_t* (*)(const std::uint8_t* Data, int Count,
                                                    TTIFFLZWDecoder*& State, std::size_t DataSize);

// Null until InstallLzwHooks runs; a filter whose hook is null has no LZW.
extern TGIFDecompressProc GIFDecompressHook;
extern TGIFCompressProc GIFCompressHook;
extern TTIFFDecompressProc TIFFDecompressHook;
extern TTIFFCompressProc TIFFCompressHook;


} // namespace kv
