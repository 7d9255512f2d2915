// The writer options kelvora-cli takes for each output format (those of the
// save-parameters dialog), shared by convert and export.
#include "tools/cli/writer_options.h"

#include "core/rgb.h"
#include "export/save_options.h"
#include "formats/lzw_hooks.h"

#include <algorithm>
#include <map>

namespace kv::cli {

namespace {

// A named choice and the (bits per sample, samples per pixel) it stands for.
struct ColourChoice {
    const char* name;
    int bits, samples;
};

const std::vector<ColourChoice> kBmpColours = {{"bw", 1, 1}, {"16", 4, 1},  {"256", 8, 1},
                                               {"65536", 5, 3}, {"16m", 8, 3}, {"16m32", 8, 3}};
const std::vector<ColourChoice> kTiffColours = {{"bw", 1, 1}, {"16", 4, 1}, {"256", 8, 1}, {"65536", 16, 1}, {"16m", 8, 3}};
const std::vector<ColourChoice> kPcxColours = {{"bw", 1, 1}, {"16", 4, 1}, {"256", 8, 1}, {"16m", 8, 3}};
const std::vector<ColourChoice> kPngTgaColours = {{"bw", 1, 1}, {"256", 8, 1}, {"16m", 8, 3}};
const std::vector<ColourChoice> kGifColours = {{"bw", 1, 1}, {"4", 2, 1},  {"8", 3, 1},   {"16", 4, 1},
                                               {"32", 5, 1}, {"64", 6, 1}, {"128", 7, 1}, {"256", 8, 1}};

const std::vector<std::string> kTiffCompressions = {"uncompressed", "ccitt1d", "g3fax1d", "g3fax2d", "g4fax",
                                                    "lzw",          "oldjpeg", "jpeg",    "packbits"};
const std::vector<std::string> kTiffPhotometrics = {"whiteiszero", "blackiszero", "rgb",   "rgbpalette",
                                                    "transpmask",  "cmyk",        "ycbcr", "cielab"};
const std::vector<std::string> kJpegSpaces = {"rgb", "gray", "ycbcr", "cmyk", "ycck"};
// The dialog's JPEG page opens with the same colour space.
const int kDefaultJpegSpace = SaveOptionsSettings().jpegColorSpace;
const std::vector<std::string> kDctMethods = {"islow", "ifast", "float"};
const std::vector<std::string> kJ2kSpaces = {"gray", "rgb", "ycbcr"};
const std::vector<std::string> kPngFilters = {"none", "sub", "paeth"};
const std::vector<std::string> kPngLevels = {"none", "1", "2", "3", "4", "5", "6", "7", "8", "max"};
const std::vector<std::string> kRunLength = {"none", "rle"};

// The options each output format takes.
const std::map<OutputFormat, std::set<std::string>> kFormatOptionTable = {
    {OutputFormat::Bmp, {"--colors", "--compression"}},
    {OutputFormat::Jpeg,
     {"--quality", "--color-space", "--dct", "--optimal-huffman", "--smoothing", "--progressive"}},
    {OutputFormat::Gif, {"--colors", "--transparent", "--interlaced", "--background"}},
    {OutputFormat::Tiff, {"--colors", "--compression", "--photometric"}},
    {OutputFormat::Pcx, {"--colors", "--compression"}},
    {OutputFormat::Png, {"--colors", "--background", "--png-filter", "--png-compression", "--interlaced"}},
    {OutputFormat::Tga, {"--colors", "--background", "--compression", "--name", "--description"}},
    {OutputFormat::Jp2, {"--rate", "--color-space"}},
    {OutputFormat::J2k, {"--rate", "--color-space"}},
};
const std::vector<std::string> kValuedTable = {"--colors", "--compression", "--photometric", "--quality", "--color-space",
                                          "--dct",    "--smoothing",   "--transparent", "--background", "--png-filter",
                                          "--png-compression", "--name", "--description", "--rate"};
const std::vector<std::string> kFlagTable = {"--optimal-huffman", "--progressive", "--interlaced"};

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : "|") + x;
    return s;
}
std::string Join(const std::vector<ColourChoice>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : "|") + std::string(x.name);
    return s;
}

int Choice(const Args& a, const std::string& option, const std::vector<std::string>& names, int fallback) {
    if (!a.has(option)) return fallback;
    std::string v = a.value(option);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == v) return int(i);
    throw UsageError("invalid " + option + " \"" + a.value(option) + "\" (expected " + Join(names) + ")");
}
int ColourIndex(const Args& a, const std::vector<ColourChoice>& list, int fallback) {
    std::vector<std::string> names;
    for (const auto& c : list) names.push_back(c.name);
    return Choice(a, "--colors", names, fallback);
}
int Bounded(const Args& a, const std::string& option, int lo, int hi, int fallback) {
    if (!a.has(option)) return fallback;
    const int v = ParseInt(a.value(option), option);
    if (v < lo || v > hi)
        throw UsageError(option + " must be " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}
BgrTriple Colour(const Args& a, const std::string& option) {
    const unsigned c = ParseRgb(a.value(option));
    return {BlueOf(c), GreenOf(c), RedOf(c)};
}
void SetColours(PictureParams& p, const ColourChoice& c) {
    p.bitsPerSample = c.bits;
    p.samplesPerPixel = c.samples;
}

// The TIFF page: the dialog keeps colours and photometric consistent whichever the user
// changes, so one given alone moves the other as the dialog would.
void SetTiff(const Args& a, PictureParams& p) {
    enum { kBw, k16, k256, k65536, k16m };
    enum { kWhite, kBlack, kRgb, kPalette, kMask, kCmyk, kYcbcr, kLab };
    int photometric = Choice(a, "--photometric", kTiffPhotometrics, kRgb);
    int colours = ColourIndex(a, kTiffColours, k16m);
    if (a.has("--photometric") && !a.has("--colors")) {
        if (photometric <= kBlack) colours = kBw == colours ? kBw : k256;
        else if (photometric == kPalette) colours = k256;
        else if (photometric != kMask) colours = k16m;
    } else if (a.has("--colors") && !a.has("--photometric")) {
        if (colours == kBw && photometric > kBlack) photometric = kBlack;
        else if (colours == k16) photometric = kPalette;
        else if (colours == k256 && (photometric == kRgb || photometric > kPalette)) photometric = kPalette;
    }
    p.tiffCompression = std::uint8_t(Choice(a, "--compression", kTiffCompressions, 0));
    p.tiffPhotometric = std::uint8_t(photometric);
    SetColours(p, kTiffColours[std::size_t(colours)]);
    if (photometric == kCmyk) p.bitsPerSample = 8, p.samplesPerPixel = 4;
    p.tiffCompress = TiffCompressHook;
    p.tiffDecompress = TiffDecompressHook;
}

} // namespace

const std::set<std::string>& WriterOptionsOf(OutputFormat format) {
    static const std::set<std::string> none;
    auto it = kFormatOptionTable.find(format);
    return it == kFormatOptionTable.end() ? none : it->second;
}
const std::vector<std::string>& WriterValuedOptions() { return kValuedTable; }
const std::vector<std::string>& WriterFlagOptions() { return kFlagTable; }

std::string WriterOptionsUsage(const std::string& tgaNameOption) {
    return
        "  BMP:   --colors " + Join(kBmpColours) + " [16m]  --compression none|rle [none]\n"
        "  JPEG:  --quality 0..100 [50]  --color-space " + Join(kJpegSpaces) + " [" +
        kJpegSpaces[std::size_t(kDefaultJpegSpace)] + "]\n"
        "         --dct " + Join(kDctMethods) + " [islow]  --smoothing 0..100 [0]  --optimal-huffman  --progressive\n"
        "  GIF:   --colors " + Join(kGifColours) + " [256]  --transparent RRGGBB  --interlaced\n"
        "         --background RRGGBB [000000]\n"
        "  TIFF:  --compression " + Join(kTiffCompressions) + " [uncompressed]\n"
        "         --photometric " + Join(kTiffPhotometrics) + " [rgb]\n"
        "         --colors " + Join(kTiffColours) + " [16m]\n"
        "         (as in the dialog, a photometric alone picks its colours and colours alone pick\n"
        "         their photometric; cmyk always writes 8 bits x 4 samples)\n"
        "  PCX:   --compression none|rle [rle]  --colors " + Join(kPcxColours) + " [256]\n"
        "  PNG:   --colors " + Join(kPngTgaColours) + " [16m]  --background RRGGBB [000000]\n"
        "         --png-filter " + Join(kPngFilters) + " [none]  --png-compression " + Join(kPngLevels) +
        " [5]  --interlaced\n"
        "  TGA:   --colors " + Join(kPngTgaColours) + " [16m]  --background RRGGBB [000000]\n"
        "         --compression none|rle [rle]  " + tgaNameOption + " TEXT  --description TEXT\n"
        "  JPEG2000: --rate 0..1 [0.5] (share of the uncompressed size; 1 = lossless)\n"
        "         --color-space " + Join(kJ2kSpaces) + " [ycbcr]\n";
}

void ApplyWriterOptions(OutputFormat format, const Args& a, PictureParams& p) {
    switch (format) {
    case OutputFormat::Bmp:
        if (a.has("--colors")) SetColours(p, kBmpColours[std::size_t(ColourIndex(a, kBmpColours, 4))]);
        if (a.has("--compression")) p.bmpCompression = std::uint8_t(Choice(a, "--compression", kRunLength, 0));
        break;
    case OutputFormat::Jpeg:
        p.jpegQuality = Bounded(a, "--quality", 0, 100, 50);
        p.jpegColorSpace = std::uint8_t(Choice(a, "--color-space", kJpegSpaces, kDefaultJpegSpace));
        p.jpegDctMethod = std::uint8_t(Choice(a, "--dct", kDctMethods, 0));
        p.jpegOptimalHuffman = a.has("--optimal-huffman");
        p.jpegSmoothing = Bounded(a, "--smoothing", 0, 100, 0);
        p.jpegProgressive = a.has("--progressive");
        break;
    case OutputFormat::Gif:
        p.bitsPerSample = kGifColours[std::size_t(ColourIndex(a, kGifColours, 7))].bits;
        p.samplesPerPixel = 1;
        p.gifTransparent = a.has("--transparent");
        p.gifTransparentColor = a.has("--transparent") ? Colour(a, "--transparent") : BgrTriple{};
        p.gifInterlaced = a.has("--interlaced");
        p.gifBackground = a.has("--background") ? Colour(a, "--background") : BgrTriple{};
        p.gifCompress = GifCompressHook;
        p.gifDecompress = GifDecompressHook;
        break;
    case OutputFormat::Tiff: SetTiff(a, p); break;
    case OutputFormat::Pcx:
        p.pcxCompression = std::uint8_t(Choice(a, "--compression", kRunLength, 1));
        SetColours(p, kPcxColours[std::size_t(ColourIndex(a, kPcxColours, 2))]);
        break;
    case OutputFormat::Png:
        SetColours(p, kPngTgaColours[std::size_t(ColourIndex(a, kPngTgaColours, 2))]);
        p.pngBackground = a.has("--background") ? Colour(a, "--background") : BgrTriple{};
        p.pngInterlaced = a.has("--interlaced");
        p.pngFilter = std::uint8_t(Choice(a, "--png-filter", kPngFilters, 0));
        p.pngCompression = std::uint8_t(Choice(a, "--png-compression", kPngLevels, 5));
        break;
    case OutputFormat::Tga:
        SetColours(p, kPngTgaColours[std::size_t(ColourIndex(a, kPngTgaColours, 2))]);
        p.tgaBackground = a.has("--background") ? Colour(a, "--background") : BgrTriple{};
        p.tgaCompressed = Choice(a, "--compression", kRunLength, 1) == 1;
        p.tgaName = a.value("--name");
        p.tgaDescription = a.value("--description");
        break;
    case OutputFormat::Jp2:
    case OutputFormat::J2k: {
        double rate = 0.5;
        if (a.has("--rate")) {
            std::size_t used = 0;
            try {
                rate = std::stod(a.value("--rate"), &used);
            } catch (const std::exception&) {
                used = 0; // no number at all, or one beyond double
            }
            if (used == 0 || used != a.value("--rate").size())
                throw UsageError("invalid --rate \"" + a.value("--rate") + "\"");
            if (!(rate >= 0 && rate <= 1)) throw UsageError("--rate must be 0..1");
        }
        p.j2kRate = rate;
        p.j2kColorSpace = std::uint8_t(Choice(a, "--color-space", kJ2kSpaces, 2));
        p.bitsPerSample = 8;
        p.samplesPerPixel = p.j2kColorSpace == 0 ? 1 : 3;
        break;
    }
    case OutputFormat::None: break;
    }
}


} // namespace kv::cli
