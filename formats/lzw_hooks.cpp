// The four LZW hooks, empty until the GIF codec installs its routines.
#include "formats/lzw_hooks.h"


namespace kv {

GifDecompressProc GifDecompressHook = nullptr;
GifCompressProc GifCompressHook = nullptr;
TiffDecompressProc TiffDecompressHook = nullptr;
TiffCompressProc TiffCompressHook = nullptr;

} // namespace kv
