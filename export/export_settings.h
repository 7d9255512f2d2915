// The options the save-parameters dialog hands to the separate-image export, and the
// table of the eight formats that export can write.
#pragma once
#include "formats/picture_loader.h"
#include "formats/picture_writers.h"

#include <cstdint>
#include <string>

namespace kv {

// Position in both export format lists; it also selects the dialog page that is shown.
enum class ExportFormat { Bmp, Jpeg, Gif, Tiff, Pcx, Png, Tga, Jpeg2000 };
constexpr int kExportFormatCount = 8;

struct ExportFormatRow {
    ExportFormat format;
    const char* gifPageItem; // item of the "GIF manager" page's list
    const char* stripItem;   // item of the captured strip's list
    const char* pageTitle;   // the dialog page shown for it
    const char* extension;   // with the dot
    OutputFormat writer;
};

// The row of a format; `ExportFormatAt` takes a list position (0..7) and throws
// KelvoraError for any other.
const ExportFormatRow& ExportFormatRowOf(ExportFormat format);
ExportFormat ExportFormatAt(int listPosition);

// One record for the whole run, all zero or empty at start-up. Only the dialog's OK
// writes it, and then only the fields of the page that was shown.
struct ExportSettings {
    int jpegQuality = 0;
    std::uint8_t jpegColorSpace = 0;
    std::uint8_t jpegDctMethod = 0;
    bool jpegOptimalHuffman = false;
    int jpegSmoothing = 0;
    bool jpegProgressive = false;

    std::uint8_t tiffCompression = 0;
    std::uint8_t tiffPhotometric = 0;
    int samplesPerPixel = 0;
    int bitsPerSample = 0;

    bool gifTransparent = false;
    BgrTriple gifTransparentColor;
    bool gifInterlaced = false;
    BgrTriple gifBackground;

    std::uint8_t bmpCompression = 0;
    std::uint8_t pcxCompression = 0;

    BgrTriple pngBackground;
    bool pngInterlaced = false;
    std::uint8_t pngFilter = 0;
    std::uint8_t pngCompression = 0;

    BgrTriple tgaBackground;
    bool tgaCompressed = false;
    std::string tgaName;
    std::string tgaDescription;

    std::uint8_t j2kColorSpace = 0;
    double j2kRate = 0;
};

// Copies the fields `format` writes with from `settings` into `params`; every other
// field of `params` keeps the value it had (from a fresh record or an earlier export).
void ApplyExportSettings(ExportFormat format, const ExportSettings& settings, PictureParams& params);

// The export writer's parameters after an export: the row of `format` taken back out of
// them. ApplyExportSettings(format, ExportSettingsFrom(format, p), q) gives q the fields
// of p that the format writes with.
ExportSettings ExportSettingsFrom(ExportFormat format, const PictureParams& params);

} // namespace kv
