// The BMP frame-file codec handed to the workspace.
#include "formats/bmp/frame_file.h"

#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"

namespace kv {

FrameFileCodec BmpFrameFiles() {
    return FrameFileCodec{
        [](const std::filesystem::path& path) { return LoadBmpFile(path); },
        // The workspace's files need to outlive a crash of the program, not of the machine.
        [](const std::filesystem::path& path, const Raster& picture) {
            SaveBitmapFile(path, picture, WriteDurability::System);
        },
    };
}

} // namespace kv
