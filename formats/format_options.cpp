// The writers' typed options turned into the writer parameters they read.
#include "formats/format_options.h"

#include "formats/format_registry.h"

namespace kv {

namespace {

// A position outside the list gives a default SampleLayout of 8 bits by 3 samples instead of
// throwing.
SampleLayout At(const std::vector<OptionChoice>& list, int position) {
    if (position < 0 || position >= int(list.size())) return {};
    return list[std::size_t(position)].layout;
}

// Only the two layout fields change; every other field of p keeps its value.
void SetLayout(const SampleLayout& l, PictureParams& p) {
    p.bitsPerSample = l.bitsPerSample;
    p.samplesPerPixel = l.samplesPerPixel;
}

} // namespace

// BMP's "65536" choice gives 5 by 3, and both 16M choices give 8 by 3, so the layout alone cannot
// tell them apart.
SampleLayout LayoutOf(const BmpOptions& o) { return At(BmpColourChoices(), o.colors); }
SampleLayout LayoutOf(const GifOptions& o) {
    // The GIF position is bits per pixel minus one, so position 3 ("16") gives 4 by 1. Positions
    // outside 0..7 give 8 by 1, and the choice list is not consulted.
    return o.colors >= 0 && o.colors < 8 ? SampleLayout{o.colors + 1, 1} : SampleLayout{8, 1};
}
SampleLayout LayoutOf(const TiffOptions& o) {
    // CMYK overrides the colours position and always gives 8 by 4.
    if (o.photometric == TiffPhotometric::Cmyk) return {8, 4};
    return At(TiffColourChoices(), o.colors);
}
SampleLayout LayoutOf(const PcxOptions& o) { return At(PcxColourChoices(), o.colors); }
SampleLayout LayoutOf(const PngOptions& o) { return At(PngTgaColourChoices(), o.colors); }
SampleLayout LayoutOf(const TgaOptions& o) { return At(PngTgaColourChoices(), o.colors); }
// The colour space's integer value serves directly as the position in J2kColourSpaceChoices.
SampleLayout LayoutOf(const J2kOptions& o) { return At(J2kColourSpaceChoices(), int(o.colorSpace)); }

void ApplyOptions(const BmpOptions& o, PictureParams& p) {
    SetLayout(LayoutOf(o), p);
    // The rle flag becomes bmpCompression 1; without it the value is 0.
    p.bmpCompression = o.rle ? 1 : 0;
}

void ApplyOptions(const JpegOptions& o, PictureParams& p) {
    p.jpegQuality = o.quality;
    p.jpegColorSpace = std::uint8_t(o.colorSpace);
    p.jpegDctMethod = std::uint8_t(o.dctMethod);
    p.jpegOptimalHuffman = o.optimalHuffman;
    p.jpegSmoothing = o.smoothing;
    p.jpegProgressive = o.progressive;
}

void ApplyOptions(const GifOptions& o, PictureParams& p) {
    p.gifTransparent = o.transparent;
    p.gifTransparentColor = o.transparentColor;
    p.gifInterlaced = o.interlaced;
    p.gifBackground = o.background;
    // Only bitsPerSample is set, so samplesPerPixel keeps whatever params already held.
    p.bitsPerSample = LayoutOf(o).bitsPerSample;
}

void ApplyOptions(const TiffOptions& o, PictureParams& p) {
    p.tiffCompression = std::uint8_t(o.compression);
    p.tiffPhotometric = std::uint8_t(o.photometric);
    SetLayout(LayoutOf(o), p);
}

void ApplyOptions(const PcxOptions& o, PictureParams& p) {
    p.pcxCompression = o.rle ? 1 : 0;
    SetLayout(LayoutOf(o), p);
}

void ApplyOptions(const PngOptions& o, PictureParams& p) {
    SetLayout(LayoutOf(o), p);
    p.pngBackground = o.background;
    p.pngInterlaced = o.interlaced;
    p.pngFilter = std::uint8_t(o.filter);
    p.pngCompression = std::uint8_t(o.compression);
}

void ApplyOptions(const TgaOptions& o, PictureParams& p) {
    SetLayout(LayoutOf(o), p);
    p.tgaBackground = o.background;
    p.tgaCompressed = o.compressed;
    p.tgaName = o.name;
    p.tgaDescription = o.description;
}

void ApplyOptions(const J2kOptions& o, PictureParams& p) {
    SetLayout(LayoutOf(o), p);
    // The layout and j2kColorSpace both come from the same colorSpace value.
    p.j2kColorSpace = std::uint8_t(o.colorSpace);
    p.j2kRate = o.rate;
}

} // namespace kv
