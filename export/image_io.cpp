/*
 * Loads pictures by their lowercased extension, reading only .bmp and .dib through the BMP reader
 * and turning other extensions away without throwing; writes BMP frames through the BMP writer;
 * LoadPictureFile wraps a fresh TImageIO in an optional.
 */
#include "image_io.h"

#include "core/bmp_reader.h"
#include "core/bmp_writer.h"

#include <algorithm>

namespace kv {

bool TImageIO::LoadFromFile(const std::filesystem::path& path, TBitmap& out) {
    Params = TIOParamsVals{};
    Aborted = false;
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".bmp" || ext == ".dib") {
        out = LoadBmpFile(path);
        return true;
    }
    Aborted = true;
    return false;
}

void TImageIO::SaveToFileBMP(const std::filesystem::path& path, const TBitmap& picture) const {
    SaveBitmapFile(path, picture);
}

std::optional<TBitmap> LoadPictureFile(const std::filesystem::path& path) {
    TImageIO io;
    TBitmap b;
    if (!io.LoadFromFile(path, b)) return std::nullopt;
    return b;
}

} // namespace kv
