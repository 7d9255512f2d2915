// The table of picture formats and what is derived from it: the options' bindings to
// the typed options, the writers' option application and the open-dialog filters.
#include "formats/format_registry.h"

#include "core/errors.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace kv {

namespace {

using K = OptionKind;

// Reads a typed field into an OptionValue and back, by the option's kind.
template <class T>
OptionValue ToValue(const T& v) {
    // Fills only the member matching T and leaves the others at OptionValue's defaults. A bool
    // fills both flag and integer, so one bool field can back either a Flag or a two-item Choice.
    OptionValue out;
    if constexpr (std::is_same_v<T, bool>) {
        out.flag = v;
        out.integer = v ? 1 : 0; // a two-item choice such as none|rle
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        out.integer = int(v);
    } else if constexpr (std::is_same_v<T, double>) {
        out.real = v;
    } else if constexpr (std::is_same_v<T, BgrTriple>) {
        out.colour = v;
        out.hasColour = true;
    } else {
        // Any other field type, here the TGA text fields, goes to text.
        out.text = v;
    }
    return out;
}

template <class T>
T FromValue(OptionKind kind, const OptionValue& v) {
    if constexpr (std::is_same_v<T, bool>) {
        // Reading back a bool follows the option's kind. For a Choice, any nonzero position means
        // true, so "rle" (position 1) sets the field and "none" clears it; for a Flag the value
        // comes from flag.
        return kind == K::Choice ? v.integer != 0 : v.flag;
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        // Enums and integers take the stored number as it stands, with no range check here.
        return T(v.integer);
    } else if constexpr (std::is_same_v<T, double>) {
        return v.real;
    } else if constexpr (std::is_same_v<T, BgrTriple>) {
        return v.colour;
    } else {
        return v.text;
    }
}

// An option bound to a field of one format's options.
template <class F, class T>
FormatOption Bound(FormatOption o, F WriterOptions::*format, T F::*field) {
    // The kind is copied out of o before o is returned, so the setter holds its own copy by value.
    const OptionKind kind = o.kind;
    // The two member pointers pick the format's options inside WriterOptions and then the field.
    // One get/set pair therefore works on any WriterOptions value, such as the default one used by
    // defaultText.
    o.get = [format, field](const WriterOptions& w) { return ToValue((w.*format).*field); };
    o.set = [format, field, kind](WriterOptions& w, const OptionValue& v) { (w.*format).*field = FromValue<T>(kind, v); };
    return o;
}

// Choices built here carry only a name and a label, so their layout keeps its default.
std::vector<OptionChoice> Names(std::initializer_list<std::pair<const char*, const char*>> items) {
    std::vector<OptionChoice> out;
    for (const auto& [name, label] : items) out.push_back({name, label});
    return out;
}

// Position 0 is "none" and position 1 is "rle", matching a bool's 0 and 1. BMP, PCX and TGA bind
// their compression bools to this list.
const std::vector<OptionChoice> kRunLength = Names({{"none", "UNCOMPRESSED"}, {"rle", "RLE"}});

// The order of this list is the order of the format's options; option() looks an option up by
// name.
std::vector<FormatOption> BmpOptionList() {
    return {
        Bound({"colors", K::Choice, "C&olors:", BmpColourChoices()}, &WriterOptions::bmp, &BmpOptions::colors),
        Bound({"compression", K::Choice, "&Compression:", kRunLength}, &WriterOptions::bmp, &BmpOptions::rle),
    };
}

std::vector<FormatOption> JpegOptionList() {
    // Choice positions are cast straight to the enum fields by FromValue, so the order of each
    // name list has to follow that enum's values.
    const auto J = &WriterOptions::jpeg;
    return {
        Bound({"quality", K::Integer, "&Quality:", {}, 0, 100}, J, &JpegOptions::quality),
        Bound({"color-space", K::Choice, "Color space:",
               Names({{"rgb", "RGB"}, {"gray", "GrayScale"}, {"ycbcr", "YCbCr"}, {"cmyk", "CMYK"}, {"ycck", "YCbCrK"}})},
              J, &JpegOptions::colorSpace),
        Bound({"dct", K::Choice, "&DCT method:", Names({{"islow", "ISLOW"}, {"ifast", "IFAST"}, {"float", "FLOAT"}})}, J,
              &JpegOptions::dctMethod),
        Bound({"smoothing", K::Integer, "&Smoothing factor:", {}, 0, 100}, J, &JpegOptions::smoothing),
        Bound({"optimal-huffman", K::Flag, "&Optimal Huffman"}, J, &JpegOptions::optimalHuffman),
        Bound({"progressive", K::Flag, "P&rogressive"}, J, &JpegOptions::progressive),
    };
}

std::vector<FormatOption> GifOptionList() {
    const auto G = &WriterOptions::gif;
    // One option on the command line for the dialog's check box and its colour panel.
    FormatOption transparent("transparent", K::Colour, "&Transparent:");
    transparent.get = [](const WriterOptions& w) {
        OptionValue v;
        v.colour = w.gif.transparentColor;
        v.hasColour = w.gif.transparent;
        return v;
    };
    transparent.set = [](WriterOptions& w, const OptionValue& v) {
        w.gif.transparent = v.hasColour;
        // Turning transparency off also resets the colour, so a later get returns no colour and
        // defaultText shows nothing.
        w.gif.transparentColor = v.hasColour ? v.colour : BgrTriple{};
    };
    return {
        Bound({"colors", K::Choice, "&Colors:", GifColourChoices()}, G, &GifOptions::colors),
        transparent,
        Bound({"interlaced", K::Flag, "I&nterlaced:"}, G, &GifOptions::interlaced),
        Bound({"background", K::Colour, "&Background:"}, G, &GifOptions::background),
    };
}

std::vector<FormatOption> TiffOptionList() {
    const auto T = &WriterOptions::tiff;
    return {
        Bound({"compression", K::Choice, "&Compression:",
               Names({{"uncompressed", "UNCOMPRESSED"}, {"ccitt1d", "CCITT1D"}, {"g3fax1d", "G3FAX1D"},
                      {"g3fax2d", "G3FAX2D"}, {"g4fax", "G4FAX"}, {"lzw", "LZW"}, {"oldjpeg", "OLDJPEG"},
                      {"jpeg", "JPEG"}, {"packbits", "PACKBITS"}})},
              T, &TiffOptions::compression),
        Bound({"photometric", K::Choice, "P&hotometric:",
               Names({{"whiteiszero", "WHITEISZERO/Gray"}, {"blackiszero", "BLACKISZERO/Gray"}, {"rgb", "RGB"},
                      {"rgbpalette", "RGBPALETTE"}, {"transpmask", "TRANSPMASK"}, {"cmyk", "CMYK"},
                      {"ycbcr", "YCBCR"}, {"cielab", "CIELAB"}}),
               0, 0,
               "as in the dialog, a photometric alone picks its colours and colours alone pick their "
               "photometric; cmyk always writes 8 bits x 4 samples"},
              T, &TiffOptions::photometric),
        Bound({"colors", K::Choice, "C&olors:", TiffColourChoices()}, T, &TiffOptions::colors),
    };
}

std::vector<FormatOption> PcxOptionList() {
    return {
        Bound({"compression", K::Choice, "&Compression:", kRunLength}, &WriterOptions::pcx, &PcxOptions::rle),
        Bound({"colors", K::Choice, "C&olors:", PcxColourChoices()}, &WriterOptions::pcx, &PcxOptions::colors),
    };
}

std::vector<FormatOption> PngOptionList() {
    const auto P = &WriterOptions::png;
    return {
        Bound({"colors", K::Choice, "C&olors:", PngTgaColourChoices()}, P, &PngOptions::colors),
        Bound({"background", K::Colour, "&Background:"}, P, &PngOptions::background),
        Bound({"png-filter", K::Choice, "&Filter", Names({{"none", "NONE"}, {"sub", "SUB"}, {"paeth", "PAETH"}})}, P,
              &PngOptions::filter),
        Bound({"png-compression", K::Choice, "Co&mpression",
               Names({{"none", "NONE"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"},
                      {"7", "7"}, {"8", "8"}, {"max", "MAX"}})},
              P, &PngOptions::compression),
        Bound({"interlaced", K::Flag, "I&nterlaced:"}, P, &PngOptions::interlaced),
    };
}

std::vector<FormatOption> TgaOptionList() {
    const auto T = &WriterOptions::tga;
    return {
        Bound({"colors", K::Choice, "C&olors:", PngTgaColourChoices()}, T, &TgaOptions::colors),
        Bound({"background", K::Colour, "&Background:"}, T, &TgaOptions::background),
        Bound({"compression", K::Choice, "Compression:", kRunLength}, T, &TgaOptions::compressed),
        Bound({"name", K::Text, "&Name:"}, T, &TgaOptions::name),
        Bound({"description", K::Text, "&Description:"}, T, &TgaOptions::description),
    };
}

std::vector<FormatOption> J2kOptionList() {
    const auto J = &WriterOptions::j2k;
    return {
        Bound({"rate", K::Real, "&Rate:", {}, 0, 1, "share of the uncompressed size; 1 = lossless"}, J,
              &J2kOptions::rate),
        Bound({"color-space", K::Choice, "Color space:", J2kColourSpaceChoices()}, J, &J2kOptions::colorSpace),
    };
}

// Each row holds the name, the read extensions, the write extensions, the reader format, the
// writer, the export list position (-1 where there is none), three labels and the options. Rows
// with no writer have no write extensions, null labels and no options. Both JPEG 2000 rows bind to
// the same WriterOptions::j2k, so they share their values. The row order fixes the order of the
// open-dialog filters.
std::vector<FormatInfo> BuildTable() {
    using P = PictureFormat;
    using O = OutputFormat;
    return {
        {"JPEG", {".jpg", ".jpeg", ".jpe"}, {".jpg", ".jpeg"}, P::Jpeg, O::Jpeg, 1, "JPG", "JPG", "JPEG",
         JpegOptionList()},
        {"JPEG2000", {".jp2"}, {".jp2"}, P::Jp2, O::Jp2, 7, "JP2", "JPEG2000", "JPEG2000", J2kOptionList()},
        {"JPEG2000 codestream", {".j2k", ".jpc", ".j2c"}, {".j2k", ".j2c"}, P::J2k, O::J2k, -1, nullptr, nullptr,
         nullptr, J2kOptionList()},
        {"PNG", {".png"}, {".png"}, P::Png, O::Png, 5, "PNG", "PNG", "PNG", PngOptionList()},
        {"TIFF", {".tif", ".tiff", ".fax", ".g3n", ".g3f"}, {".tif", ".tiff"}, P::Tiff, O::Tiff, 3, "TIF", "TIF",
         "TIFF", TiffOptionList()},
        {"PCX", {".pcx"}, {".pcx"}, P::Pcx, O::Pcx, 4, "PCX", "PCX", "PCX", PcxOptionList()},
        {"GIF", {".gif"}, {".gif"}, P::Gif, O::Gif, 2, "GIF", "GIF", "GIF", GifOptionList()},
        {"WMF", {".wmf"}, {}, P::Metafile, O::None, -1, nullptr, nullptr, nullptr, {}},
        {"EMF", {".emf"}, {}, P::Metafile, O::None, -1, nullptr, nullptr, nullptr, {}},
        {"BMP", {".bmp", ".dib", ".rle"}, {".bmp"}, P::Bmp, O::Bmp, 0, "BMP", "BMP", "BMP", BmpOptionList()},
        {"CUR", {".cur"}, {}, P::Cur, O::None, -1, nullptr, nullptr, nullptr, {}},
        {"ICO", {".ico"}, {}, P::Ico, O::None, -1, nullptr, nullptr, nullptr, {}},
        {"TGA", {".tga", ".targa", ".vda", ".icb", ".vst", ".win"}, {".tga"}, P::Tga, O::Tga, 6, "TGA", "TGA", "TGA",
         TgaOptionList()},
        {"PNM", {".pxm", ".ppm", ".pgm", ".pbm"}, {}, P::Pnm, O::None, -1, nullptr, nullptr, nullptr, {}},
    };
}

std::string Upper(std::string s) {
    // Casting to unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string Patterns(const FormatInfo& f) {
    std::string s;
    // The extensions ".jpg", ".jpeg" and ".jpe" become "*.jpg;*.jpeg;*.jpe".
    for (const char* e : f.extensions) s += (s.empty() ? "*" : ";*") + std::string(e);
    return s;
}

} // namespace

const std::vector<OptionChoice>& BmpColourChoices() {
    // A choice's position is the colors value stored in the format's options, so BMP's default of
    // 4 is "16m"; "16m" and "16m32" share the same 8 by 3 layout.
    static const std::vector<OptionChoice> list = {{"bw", "B/W", {1, 1}},         {"16", "16", {4, 1}},
                                                   {"256", "256", {8, 1}},        {"65536", "65536", {5, 3}},
                                                   {"16m", "16M", {8, 3}},        {"16m32", "16M (32bit)", {8, 3}}};
    return list;
}
const std::vector<OptionChoice>& GifColourChoices() {
    static const std::vector<OptionChoice> list = {{"bw", "B/W", {1, 1}}, {"4", "4", {2, 1}},   {"8", "8", {3, 1}},
                                                   {"16", "16", {4, 1}},  {"32", "32", {5, 1}}, {"64", "64", {6, 1}},
                                                   {"128", "128", {7, 1}}, {"256", "256", {8, 1}}};
    return list;
}
const std::vector<OptionChoice>& TiffColourChoices() {
    static const std::vector<OptionChoice> list = {{"bw", "B/W", {1, 1}},
                                                   {"16", "16", {4, 1}},
                                                   {"256", "256", {8, 1}},
                                                   {"65536", "65536", {16, 1}},
                                                   {"16m", "16M", {8, 3}}};
    return list;
}
const std::vector<OptionChoice>& PcxColourChoices() {
    static const std::vector<OptionChoice> list = {
        {"bw", "B/W", {1, 1}}, {"16", "16", {4, 1}}, {"256", "256", {8, 1}}, {"16m", "16M", {8, 3}}};
    return list;
}
const std::vector<OptionChoice>& PngTgaColourChoices() {
    static const std::vector<OptionChoice> list = {{"bw", "B/W", {1, 1}}, {"256", "256", {8, 1}}, {"16m", "16M", {8, 3}}};
    return list;
}
const std::vector<OptionChoice>& J2kColourSpaceChoices() {
    static const std::vector<OptionChoice> list = {
        {"gray", "GrayScale", {8, 1}}, {"rgb", "RGB", {8, 3}}, {"ycbcr", "YCbCr", {8, 3}}};
    return list;
}

std::string FormatOption::range() const {
    switch (kind) {
    // Integer bounds are printed as whole numbers, so JPEG quality gives "0..100".
    case K::Integer: return std::to_string(int(min)) + ".." + std::to_string(int(max));
    case K::Real: {
        char text[64];
        // %g drops trailing zeros, so the J2K rate gives "0..1".
        std::snprintf(text, sizeof text, "%g..%g", min, max);
        return text;
    }
    case K::Choice: {
        std::string s;
        // Joins the choice names with '|', for example "none|rle".
        for (const auto& c : choices) s += (s.empty() ? "" : "|") + std::string(c.name);
        return s;
    }
    case K::Flag: return {};
    case K::Colour: return "RRGGBB";
    case K::Text: return "TEXT";
    }
    return {};
}

std::string FormatOption::defaultText() const {
    // Defaults are read through get on a default WriterOptions, so they follow the struct
    // initialisers: BMP colors 4 gives "16m" and JPEG quality 50 gives "50".
    const OptionValue v = get(WriterOptions{});
    switch (kind) {
    case K::Integer: return std::to_string(v.integer);
    case K::Real: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", v.real);
        return text;
    }
    // A position outside the list gives empty text.
    case K::Choice: return v.integer >= 0 && v.integer < int(choices.size()) ? choices[std::size_t(v.integer)].name : "";
    // A flag that is off gives empty text, not "off".
    case K::Flag: return v.flag ? "on" : "";
    case K::Colour: {
        // A missing colour, as with GIF transparency by default, gives empty text. Otherwise the
        // text is red, green and blue as six hex digits.
        if (!v.hasColour) return {};
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", v.colour.red, v.colour.green, v.colour.blue);
        return text;
    }
    case K::Text: return v.text;
    }
    return {};
}

const FormatOption& FormatInfo::option(const std::string& optionName) const {
    // Searches the options by name in list order. An unknown name throws rather than falling back
    // to a default.
    for (const auto& o : options)
        if (optionName == o.name) return o;
    throw KelvoraError(std::string(name) + " has no option " + optionName);
}

const std::vector<FormatInfo>& PictureFormats() {
    // The table is built on the first call, and every later call returns that same table.
    static const std::vector<FormatInfo> table = BuildTable();
    return table;
}

const FormatInfo& FormatOf(OutputFormat writer) {
    // OutputFormat::None never matches, so asking for it throws.
    for (const auto& f : PictureFormats())
        if (f.writer == writer && writer != OutputFormat::None) return f;
    throw KelvoraError("No picture writer " + std::to_string(int(writer)));
}

const FormatInfo& FormatOf(ExportFormat format) {
    // Matches on exportPosition and returns the first row in table order with that position.
    for (const auto& f : PictureFormats())
        if (f.exportPosition == int(format)) return f;
    throw KelvoraError("No export format at list position " + std::to_string(int(format)));
}

void ApplyWriterOptions(OutputFormat writer, const WriterOptions& o, PictureParams& p) {
    switch (writer) {
    case OutputFormat::Bmp: ApplyOptions(o.bmp, p); break;
    case OutputFormat::Jpeg: ApplyOptions(o.jpeg, p); break;
    case OutputFormat::Gif: ApplyOptions(o.gif, p); break;
    case OutputFormat::Tiff: ApplyOptions(o.tiff, p); break;
    case OutputFormat::Pcx: ApplyOptions(o.pcx, p); break;
    case OutputFormat::Png: ApplyOptions(o.png, p); break;
    case OutputFormat::Tga: ApplyOptions(o.tga, p); break;
    // Both JPEG 2000 writers read the same j2k options.
    case OutputFormat::Jp2:
    case OutputFormat::J2k: ApplyOptions(o.j2k, p); break;
    // None leaves params untouched.
    case OutputFormat::None: break;
    }
}

std::string AllPicturesMask() {
    std::string s;
    for (const auto& f : PictureFormats())
        if (f.reads()) s += (s.empty() ? "" : ";") + Patterns(f);
    return s;
}

std::string OpenPictureFilter(FilterLabels labels, bool allFiles) {
    // The filter is a sequence of label|pattern pairs separated by '|'. It begins with "All
    // graphics" paired with every readable pattern.
    std::string s = "All graphics|" + AllPicturesMask();
    for (const auto& f : PictureFormats()) {
        if (!f.reads()) continue;
        std::string label;
        if (labels == FilterLabels::Names) {
            // With Names a label reads like "PNG files (*.png)". Otherwise the extensions are
            // uppercased without their leading dot, as in "JPG, JPEG, JPE".
            label = std::string(f.name) + " files (" + Patterns(f) + ")";
        } else {
            for (const char* e : f.extensions) label += (label.empty() ? "" : ", ") + Upper(e + 1);
        }
        s += "|" + label + "|" + Patterns(f);
    }
    // allFiles appends a last "All files|*" pair.
    if (allFiles) s += "|All files|*";
    return s;
}

} // namespace kv
