// BMP writer over the core BMP format: depth from BitsPerSample and SamplesPerPixel,
// the colour reduction each depth needs, the palette handed back to the parameters.
#include "formats/bmp/bmp_picture_writer.h"

#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"

#include "core/stream.h"

namespace kv {

// Other sample sizes fall to the sample count: 16 bits with 3 samples gives 24, 2 bits with 1
// sample gives 8.
int BmpDepthFor(const PictureParams& params) {
    if (params.bitsPerSample == 1 || params.bitsPerSample == 4) return params.bitsPerSample;
    return params.samplesPerPixel == 1 ? 8 : 24;
}

Raster PrepareBmpPicture(const Raster& picture, const PictureParams& params) {
    const int bits = BmpDepthFor(params);
    // One bit skips the Bgr24 widening below and goes straight to black and white.
    if (bits == 1) return ConvertToBlackWhite(picture);
    // Palette forms other than 1 bit are read as 24 bits before any writer runs.
    Raster source;
    const Raster* src = &picture;
    if (picture.pixelFormat() != PixelFormat::Bgr24 && picture.pixelFormat() != PixelFormat::Indexed1) {
        source.assign(&picture);
        source.setPixelFormat(PixelFormat::Bgr24);
        src = &source;
    }
    if (bits == 24) {
        if (src->pixelFormat() == PixelFormat::Bgr24) return *src;
        Raster wide;
        wide.assign(src);
        wide.setPixelFormat(PixelFormat::Bgr24);
        return wide;
    }
    // 1 << bits colours: 16 for 4 bits, 256 for 8.
    Raster out = QuantizeToPalette(*src, 1 << bits);
    // Whatever format the quantizer chose, an 8-bit request is stored as Indexed8.
    if (bits == 8 && out.pixelFormat() != PixelFormat::Indexed8) out.setPixelFormat(PixelFormat::Indexed8);
    return out;
}

void WriteBmpWithParams(Stream& s, const Raster& picture, PictureParams& params, const ProgressFn& progress) {
    const int bits = BmpDepthFor(params);
    const Raster prepared = PrepareBmpPicture(picture, params);
    BmpWriteOptions options;
    // Compression 1 is ignored at 1 and 24 bits.
    options.runLength = params.bmpCompression == 1 && (bits == 4 || bits == 8);
    options.dpi = params.dpiX;
    // Cleared first, so a 24-bit write leaves an empty palette and paletteCount 0.
    params.palette.clear();
    if (bits <= 8) {
        // Each entry is stored blue, green, red.
        for (Rgb c : prepared.palette()) params.palette.push_back({BlueOf(c), GreenOf(c), RedOf(c)});
    }
    params.paletteCount = int(params.palette.size());
    WriteBmp(s, prepared, options, progress);
}

void SaveBmpWithParams(const std::filesystem::path& path, const Raster& picture, PictureParams& params,
                       WriteDurability durability) {
    // If the write throws, the flush with `durability` is never reached.
    FileStream f(path, FileStream::Create);
    WriteBmpWithParams(f, picture, params);
    f.flush(durability);
}

} // namespace kv
