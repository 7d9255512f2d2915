// Installs this codec's GIF and TIFF LZW routines into the picture formats' hooks.
#include "gif/gif_lzw.h"

#include "formats/lzw_hooks.h"
#include "formats/tiff/tiff_lzw.h"

namespace kv {

void InstallLzwHooks() {
    GifDecompressHook = &GifLzwDecompress;
    GifCompressHook = &GifLzwCompress;
    TiffDecompressHook = &TiffLzwDecompress;
    TiffCompressHook = &TiffLzwCompress;
}

} // namespace kv
