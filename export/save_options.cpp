// The save-parameters dialog's rules and its preview: colour tables, the TIFF lists'
// coupling, OK's copy into the export settings, and the write that measures the size.
#include "export/save_options.h"

#include "core/errors.h"
#include "core/stream.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/jpeg2000/j2k_reader.h"
#include "formats/picture_writers.h"
#include "palette/black_white.h"
#include "palette/quantizer.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// The photometric list's positions are those of TiffPhotometric.
constexpr int Position(TiffPhotometric photometric) { return int(photometric); }

// The layout of a position in a format's colours list.
template <class Options>
SampleLayout ColoursLayout(int position) {
    // A default-constructed options object with only `colors` set, so every other field LayoutOf
    // reads keeps its default value.
    Options o;
    o.colors = position;
    return LayoutOf(o);
}

// Reorders a packed Rgb into the blue, green, red order that PictureParams palette entries use.
BgrTriple ToBgr(Rgb c) { return {BlueOf(c), GreenOf(c), RedOf(c)}; }

// 2^(bits x samples), saturated well above the 256 the rules compare against.
std::int64_t ColourCount(const SampleLayout& l) {
    // For example, 8 bits × 1 sample gives 256 and 8 × 3 gives 16777216. Any product of 32 or more
    // stops at 2^32, so the 64-bit shift cannot overflow. A negative product is clamped to 0 and
    // counts as one colour.
    const int shift = l.bitsPerSample * l.samplesPerPixel;
    return shift >= 32 ? (std::int64_t(1) << 32) : (std::int64_t(1) << std::max(shift, 0));
}

// Entries and count are cleared together, so a writer never sees a count without entries.
void DropPalette(PictureParams& p) {
    p.palette.clear();
    p.paletteCount = 0;
}

// Grey levels for the TIFF preview of 8-bit grey photometrics (only the preview sees it).
void ConvertToGray(Raster& picture) {
    // Rows are read as 3-byte B, G, R pixels, so the picture must already be 24-bit. The level
    // weighs red, green and blue 299/587/114 per thousand, and the +500 rounds to nearest. Pure
    // red (255, 0, 0) gives (76245 + 500) / 1000 = 76.
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, row += 3) {
            const int level = (row[2] * 299 + row[1] * 587 + row[0] * 114 + 500) / 1000;
            row[0] = row[1] = row[2] = std::uint8_t(level);
        }
    }
}

// The palette rule shared by the TIFF, PNG and TGA previews.
void ReduceOrDropPalette(Raster& picture, const SampleLayout& layout, PictureParams& p) {
    // More than 256 colours cannot be a palette, so the palette goes and the 24-bit picture is
    // left as it is. For example, 4 bits × 1 sample gives 16, so the picture is quantized to 16
    // colours.
    const std::int64_t n = ColourCount(layout);
    if (n > 256)
        DropPalette(p);
    else
        ReduceToColors(picture, int(n), p);
}

} // namespace

// Each page's position goes into the `colors` field of its own options type. JPEG 2000 reads it as
// a colour space instead. JPEG gets an empty SampleLayout.
SampleLayout ColorChoiceLayout(ExportFormat page, int position) {
    switch (page) {
    case ExportFormat::Tiff: return ColoursLayout<TiffOptions>(position);
    case ExportFormat::Bmp: return ColoursLayout<BmpOptions>(position);
    case ExportFormat::Pcx: return ColoursLayout<PcxOptions>(position);
    case ExportFormat::Png: return ColoursLayout<PngOptions>(position);
    case ExportFormat::Tga: return ColoursLayout<TgaOptions>(position);
    case ExportFormat::Gif: return ColoursLayout<GifOptions>(position);
    case ExportFormat::Jpeg2000: {
        J2kOptions o;
        o.colorSpace = J2kColorSpace(position);
        return LayoutOf(o);
    }
    case ExportFormat::Jpeg: break;
    }
    return {};
}

// Sets the photometric as well as the colours, so LayoutOf can let the photometric override the
// colours' layout.
SampleLayout TiffLayout(int colorsPosition, int photometric) {
    TiffOptions o;
    o.photometric = TiffPhotometric(photometric);
    o.colors = colorsPosition;
    return LayoutOf(o);
}

// First maps the stored layout to a colours position, or to -1 when none fits (12 bits × 1, for
// example). The photometric then decides which of these applies.
int TiffColorsOnFill(int bits, int samples, int photometric) {
    int colors = -1;
    if (samples == 1) {
        if (bits == 1) colors = int(TiffColors::BlackWhite);
        else if (bits >= 2 && bits <= 4) colors = int(TiffColors::Colors16);
        else if (bits >= 5 && bits <= 8) colors = int(TiffColors::Colors256);
        else if (bits == 16) colors = int(TiffColors::Colors65536);
    } else if (samples == 3 && bits == 8) {
        colors = int(TiffColors::Colors16M);
    }
    // The Cmyk..CieLab range always shows 16M colours, whatever the layout.
    if (photometric >= Position(TiffPhotometric::Cmyk) && photometric <= Position(TiffPhotometric::CieLab))
        return int(TiffColors::Colors16M);
    // Outside the grey range, and also for a negative "none chosen" photometric, the layout's
    // position is used. The exception is black-and-white, which becomes 16M.
    if (photometric < 0 || photometric > Position(TiffPhotometric::BlackIsZero))
        return colors == int(TiffColors::BlackWhite) ? int(TiffColors::Colors16M) : colors;
    // Grey photometrics offer only two choices. For example, 16 bits × 1 with BlackIsZero opens on
    // 256 colours, not 65536.
    return bits == 1 ? int(TiffColors::BlackWhite) : int(TiffColors::Colors256);
}

int TiffColorsAfterPhotometric(int photometric, int colors) {
    switch (TiffPhotometric(photometric)) {
    case TiffPhotometric::WhiteIsZero:
    case TiffPhotometric::BlackIsZero:
        // Grey photometrics keep a black-and-white choice; any other colours choice falls back to
        // 256.
        return colors == int(TiffColors::BlackWhite) ? colors : int(TiffColors::Colors256);
    case TiffPhotometric::RgbPalette: return int(TiffColors::Colors256);
    case TiffPhotometric::TransparencyMask: return colors;
    default: return int(TiffColors::Colors16M); // RGB, CMYK, YCBCR, CIELAB
    }
}

int TiffPhotometricAfterColors(int colors, int photometric) {
    switch (TiffColors(colors)) {
    // The min clamps any photometric above BlackIsZero down to BlackIsZero, so black-and-white
    // always pairs with a grey photometric.
    case TiffColors::BlackWhite: return std::min(photometric, Position(TiffPhotometric::BlackIsZero));
    case TiffColors::Colors16: return Position(TiffPhotometric::RgbPalette);
    case TiffColors::Colors256:
        // RGB, and anything after RgbPalette, becomes RgbPalette. Grey photometrics and RgbPalette
        // itself are kept.
        return photometric == Position(TiffPhotometric::Rgb) || photometric > Position(TiffPhotometric::RgbPalette)
                   ? Position(TiffPhotometric::RgbPalette)
                   : photometric;
    default: return photometric;
    }
}

// Copies the page's whole options struct. There is no default case, so a value outside these eight
// leaves `out` unchanged.
void StoreSaveOptions(ExportFormat page, const SaveOptionsSettings& v, ExportSettings& out) {
    switch (page) {
    case ExportFormat::Jpeg: out.jpeg = v.jpeg; break;
    case ExportFormat::Tiff: out.tiff = v.tiff; break;
    case ExportFormat::Gif: out.gif = v.gif; break;
    case ExportFormat::Bmp: out.bmp = v.bmp; break;
    case ExportFormat::Pcx: out.pcx = v.pcx; break;
    case ExportFormat::Png: out.png = v.png; break;
    case ExportFormat::Tga: out.tga = v.tga; break;
    case ExportFormat::Jpeg2000: out.j2k = v.j2k; break;
    }
}

std::uint64_t UncompressedSize(const Raster& picture) {
    const std::uint64_t bits = picture.pixelFormat() == PixelFormat::Indexed1 ? 1 : 24;
    // Each row is rounded up to whole 32-bit words. A 320×240 picture at 24 bits gives (7680 + 31)
    // / 32 × 4 = 960 bytes per row, and 960 × 240 = 230400. A 100-pixel-wide 1-bit row gives 4
    // words, which is 16 bytes.
    const std::uint64_t stride = (bits * std::uint64_t(picture.width()) + 31) / 32 * 4;
    return stride * std::uint64_t(picture.height());
}

void ReduceToColors(Raster& picture, int n, PictureParams& params) {
    if (n <= 2) {
        // The writers' conversion: ordered dither to black and white, except that a
        // picture of exactly two colours keeps them, so the preview shows what is written.
        const Raster twoColours = ConvertToBlackWhite(picture);
        // The palette is rebuilt from the black-and-white picture's own palette, so paletteCount
        // follows its size.
        params.palette.clear();
        for (Rgb c : twoColours.palette()) params.palette.push_back(ToBgr(c));
        params.paletteCount = int(params.palette.size());
        picture = As24Bit(twoColours);
        return;
    }
    // The quantizer and the loop below both treat rows as 3-byte pixels.
    if (picture.pixelFormat() != PixelFormat::Bgr24) picture = As24Bit(picture);
    // Capped at 256 because each pixel's index is a single byte.
    const ColorQuantizer quantizer(picture, std::min(n, 256));
    const std::vector<Rgb>& colours = quantizer.palette();
    const std::vector<std::uint8_t> indices = MapToIndices(quantizer, picture);
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.scanLine(y);
        // The indices are row-major, one byte per pixel, `w` per row.
        const std::uint8_t* index = &indices[std::size_t(y) * std::size_t(w)];
        for (int x = 0; x < w; ++x, row += 3) {
            const Rgb c = colours[index[x]];
            row[0] = BlueOf(c);
            row[1] = GreenOf(c);
            row[2] = RedOf(c);
        }
    }
    params.palette.clear();
    for (Rgb c : colours) params.palette.push_back(ToBgr(c));
    // The count is the quantizer's palette size, which may be smaller than `n`.
    params.paletteCount = int(colours.size());
}

PreviewResult ComputeSavePreview(ExportFormat page, const SaveOptionsSettings& v, const Raster& source,
                                 const PictureParams& writerParams, const PreviewProgress& progress) {
    PreviewResult r;
    // Works on a copy. The caller's record is untouched, and the changed copy is returned in `r`.
    r.params = writerParams;
    PictureParams& p = r.params;
    // The report lambda captures these by reference, so later assignments (divisor 2, offset 50)
    // apply to every report made after them.
    int divisor = 1, offset = 0;
    WriteProgress wp;
    wp.abort = progress.abort;
    wp.report = [&](int percent) {
        if (progress.bar) progress.bar(percent / divisor + offset);
    };
    // False when the writer stopped because a newer preview was asked for; a writer that
    // could not finish for any other reason is a failure of the preview.
    auto write = [&](Stream& s, OutputFormat format) {
        if (WritePicture(s, format, source, p, wp)) return true;
        // The abort flag is what tells an abort apart from a failure. On abort, `r` is returned
        // early with only `aborted` set.
        if (progress.abort && progress.abort->load()) {
            r.aborted = true;
            return false;
        }
        throw WriteError(std::string("Cannot write the preview as ") + OutputFormatName(format));
    };

    switch (page) {
    case ExportFormat::Jpeg:
    case ExportFormat::Jpeg2000: {
        // Maps the writer's 0..100 onto the bar's first half. For example, 80% shows as 40.
        divisor = 2;
        MemoryStream memory;
        if (page == ExportFormat::Jpeg) {
            ApplyOptions(v.jpeg, p);
            if (!write(memory, OutputFormat::Jpeg)) return r;
        } else {
            ApplyOptions(v.j2k, p);
            // The bare codestream: the size shown leaves out the JP2 boxes.
            if (!write(memory, OutputFormat::J2k)) return r;
        }
        r.compressedSize = memory.size();
        // Once the write has finished, the bar stands at 50.
        offset = 50;
        if (progress.bar) progress.bar(offset);
        // Reading back attaches the result view: its own record, not the writer's.
        PictureParams readBack;
        const std::vector<std::uint8_t>& bytes = memory.data();
        r.picture = page == ExportFormat::Jpeg ? DecodeJpeg(bytes.data(), bytes.size(), readBack)
                                               : DecodeJpeg2000(bytes.data(), bytes.size(), true, readBack);
        break;
    }
    case ExportFormat::Tiff: {
        // Both the layout and the photometric are taken from the page's values before ApplyOptions
        // changes `p`.
        const SampleLayout layout = LayoutOf(v.tiff);
        const TiffPhotometric photometric = v.tiff.photometric;
        ApplyOptions(v.tiff, p);
        // Only the stream's byte count is read; the written bytes are not shown.
        CountingStream counter;
        if (!write(counter, OutputFormat::Tiff)) return r;
        r.compressedSize = counter.size();
        r.picture = As24Bit(source);
        // 8-bit grey photometrics show real grey levels and write no palette.
        if (photometric <= TiffPhotometric::BlackIsZero && layout == SampleLayout{8, 1}) {
            ConvertToGray(r.picture);
            DropPalette(p);
        } else if (photometric < TiffPhotometric::Cmyk) {
            ReduceOrDropPalette(r.picture, layout, p);
        }
        break;
    }
    case ExportFormat::Gif: {
        // The GIF page writes one sample of `bits` bits. 1 << bits gives 16 colours at 4 bits,
        // while 1 bit gives 2 and takes the dither branch.
        const int bits = LayoutOf(v.gif).bitsPerSample;
        p.bitsPerSample = bits;
        p.samplesPerPixel = 1;
        p.gifInterlaced = v.gif.interlaced;
        CountingStream counter;
        if (!write(counter, OutputFormat::Gif)) return r;
        r.compressedSize = counter.size();
        r.picture = As24Bit(source);
        ReduceToColors(r.picture, 1 << bits, p);
        break;
    }
    case ExportFormat::Bmp:
    case ExportFormat::Pcx: {
        const bool bmp = page == ExportFormat::Bmp;
        const SampleLayout layout = bmp ? LayoutOf(v.bmp) : LayoutOf(v.pcx);
        if (bmp)
            ApplyOptions(v.bmp, p);
        else
            ApplyOptions(v.pcx, p);
        CountingStream counter;
        if (!write(counter, bmp ? OutputFormat::Bmp : OutputFormat::Pcx)) return r;
        r.compressedSize = counter.size();
        r.picture = As24Bit(source);
        const std::int64_t n = ColourCount(layout);
        // Deeper layouts leave the 24-bit copy unreduced.
        if (n <= 256) {
            // These pages change only the picture; the writer's palette stays as it was.
            PictureParams scratch;
            ReduceToColors(r.picture, int(n), scratch);
        }
        break;
    }
    case ExportFormat::Png:
    case ExportFormat::Tga: {
        const bool png = page == ExportFormat::Png;
        const SampleLayout layout = png ? LayoutOf(v.png) : LayoutOf(v.tga);
        // PNG and TGA take their depth straight from the chosen layout, not from ApplyOptions.
        p.bitsPerSample = layout.bitsPerSample;
        p.samplesPerPixel = layout.samplesPerPixel;
        if (png) {
            // The background is not the preview's: only what changes the size and look.
            p.pngInterlaced = v.png.interlaced;
            p.pngFilter = std::uint8_t(v.png.filter);
            p.pngCompression = std::uint8_t(v.png.compression);
        } else {
            p.tgaCompressed = v.tga.compressed;
        }
        CountingStream counter;
        if (!write(counter, png ? OutputFormat::Png : OutputFormat::Tga)) return r;
        r.compressedSize = counter.size();
        r.picture = As24Bit(source);
        ReduceOrDropPalette(r.picture, layout, p);
        break;
    }
    }
    // Resets the bar after a finished preview. Aborted and failed runs leave before this line.
    if (progress.bar) progress.bar(0);
    return r;
}

} // namespace kv
