// The four LZW hooks and their installation.
#include "lzw_hooks.h"

#include "gif_lzw.h"

namespace kv {

TGIFDecompressProc GIFDecompressHook = nullptr;
TGIFCompressProc GIFCompressHook = nullptr;
TTIFFDecompressProc TIFFDecompressHook = nullptr;
TTIFFCompressProc TIFFCompressHook = nullptr;

void InstallLzwHooks() {
    GIFDecompressHook = &GIFLZWDecompress;
    GIFCompressHook = &GIFLZWCompress;
    TIFFDecompressHook = &TIFFLZWDecompress;
    TIFFCompressHook = &TIFFLZWCompress;
}

} // namespace kv
