// The export format table and the copying of the export settings into writer parameters.
#include "export/export_settings.h"

#include "core/errors.h"

#include <array>

namespace kv {

namespace {

constexpr std::array<ExportFormatRow, kExportFormatCount> kRows{{
    {ExportFormat::Bmp, "BMP", "BMP", "BMP", ".bmp", OutputFormat::Bmp},
    {ExportFormat::Jpeg, "JPG", "JPG", "JPEG", ".jpg", OutputFormat::Jpeg},
    {ExportFormat::Gif, "GIF", "GIF", "GIF", ".gif", OutputFormat::Gif},
    {ExportFormat::Tiff, "TIF", "TIF", "TIFF", ".tif", OutputFormat::Tiff},
    {ExportFormat::Pcx, "PCX", "PCX", "PCX", ".pcx", OutputFormat::Pcx},
    {ExportFormat::Png, "PNG", "PNG", "PNG", ".png", OutputFormat::Png},
    {ExportFormat::Tga, "TGA", "TGA", "TGA", ".tga", OutputFormat::Tga},
    {ExportFormat::Jpeg2000, "JP2", "JPEG2000", "JPEG2000", ".jp2", OutputFormat::Jp2},
}};

} // namespace

const ExportFormatRow& ExportFormatRowOf(ExportFormat format) {
    return kRows[std::size_t(format)];
}

ExportFormat ExportFormatAt(int listPosition) {
    if (listPosition < 0 || listPosition >= kExportFormatCount)
        throw KelvoraError("No export format at list position " + std::to_string(listPosition));
    return kRows[std::size_t(listPosition)].format;
}

namespace {

// The export settings and the writer parameters name their shared fields alike, so one
// table of which fields belong to which format serves both directions.
template <class From, class To>
void CopyFormatFields(ExportFormat format, const From& s, To& p) {
    switch (format) {
    case ExportFormat::Bmp:
        p.bitsPerSample = s.bitsPerSample;
        p.samplesPerPixel = s.samplesPerPixel;
        p.bmpCompression = s.bmpCompression;
        break;
    case ExportFormat::Jpeg:
        p.jpegQuality = s.jpegQuality;
        p.jpegColorSpace = s.jpegColorSpace;
        p.jpegDctMethod = s.jpegDctMethod;
        p.jpegOptimalHuffman = s.jpegOptimalHuffman;
        p.jpegSmoothing = s.jpegSmoothing;
        p.jpegProgressive = s.jpegProgressive;
        break;
    case ExportFormat::Gif:
        p.gifTransparent = s.gifTransparent;
        p.gifTransparentColor = s.gifTransparentColor;
        p.gifInterlaced = s.gifInterlaced;
        p.gifBackground = s.gifBackground;
        p.bitsPerSample = s.bitsPerSample;
        break;
    case ExportFormat::Tiff:
        p.tiffCompression = s.tiffCompression;
        p.tiffPhotometric = s.tiffPhotometric;
        p.samplesPerPixel = s.samplesPerPixel;
        p.bitsPerSample = s.bitsPerSample;
        break;
    case ExportFormat::Pcx:
        p.pcxCompression = s.pcxCompression;
        p.samplesPerPixel = s.samplesPerPixel;
        p.bitsPerSample = s.bitsPerSample;
        break;
    case ExportFormat::Png:
        p.samplesPerPixel = s.samplesPerPixel;
        p.bitsPerSample = s.bitsPerSample;
        p.pngBackground = s.pngBackground;
        p.pngInterlaced = s.pngInterlaced;
        p.pngFilter = s.pngFilter;
        p.pngCompression = s.pngCompression;
        break;
    case ExportFormat::Tga:
        p.samplesPerPixel = s.samplesPerPixel;
        p.bitsPerSample = s.bitsPerSample;
        p.tgaBackground = s.tgaBackground;
        p.tgaCompressed = s.tgaCompressed;
        p.tgaName = s.tgaName;
        p.tgaDescription = s.tgaDescription;
        break;
    case ExportFormat::Jpeg2000:
        p.samplesPerPixel = s.samplesPerPixel;
        p.bitsPerSample = s.bitsPerSample;
        p.j2kColorSpace = s.j2kColorSpace;
        p.j2kRate = s.j2kRate;
        break;
    }
}

} // namespace

void ApplyExportSettings(ExportFormat format, const ExportSettings& settings, PictureParams& params) {
    CopyFormatFields(format, settings, params);
}

ExportSettings ExportSettingsFrom(ExportFormat format, const PictureParams& params) {
    ExportSettings settings;
    CopyFormatFields(format, params, settings);
    return settings;
}

} // namespace kv
