// Frame files of the workspace are BMP files: the codec the workspace is given.
#pragma once
#include "core/workspace.h"

namespace kv {

// Reads with the BMP reader, writes 24-bit BMP frame files.
FrameFileCodec BmpFrameFiles();

} // namespace kv
