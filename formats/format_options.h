// The options a user chooses for each still-image writer, one type per format, with the
// save-parameters dialog's defaults. The dialog, the separate-image export and the
// command line hold these; ApplyWriterOptions turns them into the writer parameters.
#pragma once
#include "formats/picture_loader.h"
#include "formats/write_options.h"

#include <string>

namespace kv {

// Bits per sample and samples per pixel a colour choice writes with.
struct SampleLayout {
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    bool operator==(const SampleLayout&) const = default;
};

struct BmpOptions {
    int colors = 4; // position in "B/W", "16", "256", "65536", "16M", "16M (32bit)"
    bool rle = false;
    bool operator==(const BmpOptions&) const = default;
};

struct JpegOptions {
    int quality = 50; // 0..100
    JpegColorSpace colorSpace = JpegColorSpace::YCbCr; // three components, shown right by every viewer
    JpegDctMethod dctMethod = JpegDctMethod::IntegerSlow;
    bool optimalHuffman = false;
    int smoothing = 0; // 0..100
    bool progressive = false;
    bool operator==(const JpegOptions&) const = default;
};

struct GifOptions {
    int colors = 7; // position in "B/W", "4" .. "256": bits per pixel - 1
    bool transparent = false;
    BgrTriple transparentColor;
    bool interlaced = false;
    BgrTriple background;
    bool operator==(const GifOptions&) const = default;
};

struct TiffOptions {
    TiffCompression compression = TiffCompression::Uncompressed;
    TiffPhotometric photometric = TiffPhotometric::Rgb;
    int colors = 4; // position in "B/W", "16", "256", "65536", "16M"; "CMYK" writes 8 x 4 whatever it is
    bool operator==(const TiffOptions&) const = default;
};

struct PcxOptions {
    int colors = 2; // position in "B/W", "16", "256", "16M"
    bool rle = true;
    bool operator==(const PcxOptions&) const = default;
};

struct PngOptions {
    int colors = 2; // position in "B/W", "256", "16M"
    BgrTriple background;
    PngFilter filter = PngFilter::None;
    int compression = 5; // deflate level 0..9
    bool interlaced = false;
    bool operator==(const PngOptions&) const = default;
};

struct TgaOptions {
    int colors = 2; // position in "B/W", "256", "16M"
    BgrTriple background;
    bool compressed = true;
    std::string name;        // job name of the extension area
    std::string description; // image identification field
    bool operator==(const TgaOptions&) const = default;
};

struct J2kOptions {
    double rate = 0.5; // share of the uncompressed size, 0..1
    J2kColorSpace colorSpace = J2kColorSpace::YCbCr;
    bool operator==(const J2kOptions&) const = default;
};

// One value of every writer's options: what the save-parameters dialog's OK keeps for
// the export, page by page, and what the command line parses.
struct WriterOptions {
    BmpOptions bmp;
    JpegOptions jpeg;
    GifOptions gif;
    TiffOptions tiff;
    PcxOptions pcx;
    PngOptions png;
    TgaOptions tga;
    J2kOptions j2k;
    bool operator==(const WriterOptions&) const = default;
};

// The layouts of the colour choices (for JPEG 2000 the colour space); positions outside
// the list give 8 x 3.
SampleLayout LayoutOf(const BmpOptions& o);
SampleLayout LayoutOf(const GifOptions& o);
SampleLayout LayoutOf(const TiffOptions& o);
SampleLayout LayoutOf(const PcxOptions& o);
SampleLayout LayoutOf(const PngOptions& o);
SampleLayout LayoutOf(const TgaOptions& o);
SampleLayout LayoutOf(const J2kOptions& o);

// Copies the fields a format's writer reads from its options into `params`; every other
// field keeps its value (the layout of an earlier write, say). GIF sets the bits per
// sample only, JPEG no layout at all.
void ApplyOptions(const BmpOptions& o, PictureParams& params);
void ApplyOptions(const JpegOptions& o, PictureParams& params);
void ApplyOptions(const GifOptions& o, PictureParams& params);
void ApplyOptions(const TiffOptions& o, PictureParams& params);
void ApplyOptions(const PcxOptions& o, PictureParams& params);
void ApplyOptions(const PngOptions& o, PictureParams& params);
void ApplyOptions(const TgaOptions& o, PictureParams& params);
void ApplyOptions(const J2kOptions& o, PictureParams& params);

} // namespace kv
