// BMP writer over the core BMP format: depth from BitsPerSample and SamplesPerPixel,
// the colour reduction each depth needs, the palette handed back to the parameters.
#include "formats/bmp/bmp_picture_writer.h"

#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"

#include "core/stream.h"

namespace kv {

int BmpDepthFor(const TIOParamsVals& params) {
    if (params.BitsPerSample == 1 || params.BitsPerSample == 4) return params.BitsPerSample;
    return params.SamplesPerPixel == 1 ? 8 : 24;
}

TBitmap PrepareBmpPicture(const TBitmap& picture, const TIOParamsVals& params) {
    const int bits = BmpDepthFor(params);
    if (bits == 1) return ConvertToBlackWhite(picture);
    // Palette forms other than 1 bit are read as 24 bits before any writer runs.
    TBitmap source;
    const TBitmap* src = &picture;
    if (picture.PixelFormat() != TPixelFormat::pf24bit && picture.PixelFormat() != TPixelFormat::pf1bit) {
        source.Assign(&picture);
        source.SetPixelFormat(TPixelFormat::pf24bit);
        src = &source;
    }
    if (bits == 24) {
        if (src->PixelFormat() == TPixelFormat::pf24bit) return *src;
        TBitmap wide;
        wide.Assign(src);
        wide.SetPixelFormat(TPixelFormat::pf24bit);
        return wide;
    }
    TBitmap out = QuantizeToPalette(*src, 1 << bits);
    if (bits == 8 && out.PixelFormat() != TPixelFormat::pf8bit) out.SetPixelFormat(TPixelFormat::pf8bit);
    return out;
}

void WriteBmpWithParams(TStream& s, const TBitmap& picture, TIOParamsVals& params, const ProgressFn& progress) {
    const int bits = BmpDepthFor(params);
    const TBitmap prepared = PrepareBmpPicture(picture, params);
    BmpWriteOptions options;
    options.runLength = params.BmpCompression == 1 && (bits == 4 || bits == 8);
    options.dpi = params.DpiX;
    params.Palette.clear();
    if (bits <= 8) {
        for (TColor c : prepared.Palette()) params.Palette.push_back({GetBValue(c), GetGValue(c), GetRValue(c)});
    }
    params.PaletteCount = int(params.Palette.size());
    WriteBmp(s, prepared, options, progress);
}

void SaveBmpWithParams(const std::filesystem::path& path, const TBitmap& picture, TIOParamsVals& params) {
    TFileStream f(path, TFileStream::Create);
    WriteBmpWithParams(f, picture, params);
    f.Flush();
}

} // namespace kv
