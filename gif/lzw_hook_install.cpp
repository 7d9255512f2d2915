// Installs this codec's GIF and TIFF LZW routines into the picture formats' hooks, and the
// GIF still reader, which decodes through the GIF hook, into the picture loader.
#include "lzw/gif_lzw.h"

#include "formats/gif/gif_still_reader.h"
#include "formats/lzw_hooks.h"
#include "gif/gif_still_reader.h"
#include "lzw/tiff_lzw.h"

namespace kv {

void InstallLzwHooks() {
    GifDecompressHook = &GifLzwDecompress;
    GifCompressHook = &GifLzwCompress;
    TiffDecompressHook = &TiffLzwDecompress;
    TiffCompressHook = &TiffLzwCompress;
    GifStillDecodeHook = &DecodeGifStill;
}

} // namespace kv
