// TImageIO: the image input/output object through which pictures are loaded by
// extension and frame files are written with the depth its writer parameters give.
#pragma once
#include "core/bitmap.h"

#include <filesystem>
#include <optional>

namespace kv {

// Writer parameters of one image input/output object. A load resets them to these fresh
// values, then the decoder records what it found.
struct TIOParamsVals {
    int BitsPerSample = 8;   // bits of one sample
    int SamplesPerPixel = 3; // 1 for grey and palette pictures
    int DpiX = 0, DpiY = 0;  // resolution; 0 for none
};

class TImageIO {
public:
    TIOParamsVals Params;
    // Set when the last load found no decoder for the extension.
    bool Aborted = false;

    // Loads by extension (case-insensitive) after resetting Params. An unknown extension
    // loads nothing, raises nothing, sets Aborted and returns false. Damaged files throw
    // ELoadError.
    bool LoadFromFile(const std::filesystem::path& path, TBitmap& out);
    // Writes a BMP frame file of `picture` with the depth Params give.
    void SaveToFileBMP(const std::filesystem::path& path, const TBitmap& picture) const;
};

// A picture through a fresh TImageIO; nothing for an unknown extension.
std::optional<TBitmap> LoadPictureFile(const std::filesystem::path& path);

} // namespace kv
