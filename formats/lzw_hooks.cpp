// The four LZW hooks, empty until the GIF codec installs its routines.
#include "formats/lzw_hooks.h"


namespace kv {

TGIFDecompressProc GIFDecompressHook = nullptr;
TGIFCompressProc GIFCompressHook = nullptr;
TTIFFDecompressProc TIFFDecompressHook = nullptr;
TTIFFCompressProc TIFFCompressHook = nullptr;

} // namespace kv
