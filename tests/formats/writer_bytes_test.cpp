// Byte layouts of the still-image writers: PCX lines, TGA packets and trailer, the TIFF
// directory and how photometric, colours and compression combine, the GIF blocks, the
// JPEG markers and the JPEG 2000 option text.
#include "core/errors.h"
#include "core/stream.h"
#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "formats/gif/gif_still_writer.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/jpeg2000/j2k_writer.h"
#include "formats/pcx/pcx_writer.h"
#include "formats/tga/tga_writer.h"
#include "formats/tiff/tiff_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 16-bit value through at(), so an offset past the end throws
// std::out_of_range; bytes {0x34, 0x12} give 0x1234.
unsigned Le16(const Bytes& b, std::size_t at) { return unsigned(b.at(at) | (b.at(at + 1) << 8)); }
// Joins two little-endian halves, low half first; bytes {1, 0, 2, 0} give 0x00020001.
std::uint32_t Le32(const Bytes& b, std::size_t at) { return std::uint32_t(Le16(b, at) | (Le16(b, at + 2) << 16)); }

// Builds a w by h picture of one colour with three bytes per pixel in blue, green, red order,
// which is why the file checks below expect red first wherever the format stores red, green, blue.
Raster Solid(int w, int h, Rgb c) {
    Raster b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.scanLine(y) + 3 * x;
            p[0] = BlueOf(c), p[1] = GreenOf(c), p[2] = RedOf(c);
        }
    return b;
}

// ---- PCX ----

struct PcxLineCase {
    const char* name;
    // Raw row handed to EncodePcxLine, one byte per pixel.
    Bytes line;
    // Exact bytes EncodePcxLine must append to an empty vector.
    Bytes encoded;
};
class PcxLine : public testing::TestWithParam<PcxLineCase> {};
TEST_P(PcxLine, Encodes) {
    Bytes out;
    // out starts empty, so the comparison also proves nothing is appended beyond the encoded line.
    EncodePcxLine(GetParam().line.data(), int(GetParam().line.size()), out);
    EXPECT_EQ(out, GetParam().encoded);
}
// n copies of v, for runs long enough to cross a packet limit.
Bytes Repeat(int n, std::uint8_t v) { return Bytes(std::size_t(n), v); }
// Traces: three bytes below 0xC0 stay bare and the odd width gets a zero pad; a byte of 0xC0 or
// above, even alone, needs the count byte 0xC1 before it; three 9s become 0xC3 9; 64 fours become
// 0xFF 4, since the count field tops out at 63, then one bare 4.
INSTANTIATE_TEST_SUITE_P(
    Rows, PcxLine,
    testing::Values(PcxLineCase{"WidthThreePadsWithZero", {5, 6, 7}, {5, 6, 7, 0}},
                    PcxLineCase{"LoneC5TakesACount", {0xC5, 1}, {0xC1, 0xC5, 1}},
                    PcxLineCase{"RunOfThree", {9, 9, 9, 1}, {0xC3, 9, 1}},
                    PcxLineCase{"RunSplitAt63", Repeat(64, 4), {0xFF, 4, 4}},
                    PcxLineCase{"ByteBelowC0StaysBare", {0xBF, 0xC0}, {0xBF, 0xC1, 0xC0}}),
    [](const auto& i) { return std::string(i.param.name); });

// An 8-bit single-plane file of one colour, 3 by 2, with run-length coding on.
TEST(PcxFile, EightBitWidthThreeHeaderRowsAndPalette) {
    PictureParams p;
    p.bitsPerSample = 8, p.samplesPerPixel = 1, p.pcxCompression = 1;
    Raster b = Solid(3, 2, MakeRgb(10, 20, 30));
    MemoryStream s;
    ASSERT_TRUE(WritePcx(s, b, p));
    const Bytes& f = s.data();
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 8);
    // The 16-bit field at 8 holds the width minus one: 3 pixels give 2.
    EXPECT_EQ(Le16(f, 8), 2u);
    // One colour plane.
    EXPECT_EQ(f[65], 1);
    EXPECT_EQ(Le16(f, 66), 4u); // three bytes rounded up to even
    EXPECT_EQ(Le16(f, 68), 1u);
    // Each line: a run of the single index, then the pad byte.
    const std::uint8_t index = f[128 + 1];
    // The header is 128 bytes. Each 3-pixel line is one run of three (0xC3) of the colour's index,
    // then the pad byte up to 4, so two lines take 6 bytes. The index the writer picks isn't
    // fixed, so it is read from the second byte of the first line.
    EXPECT_EQ(Bytes(f.begin() + 128, f.begin() + 134), (Bytes{0xC3, index, 0, 0xC3, index, 0}));
    // After the 134 bytes of header and image come 769: one marker byte and 256 palette entries of
    // three bytes.
    ASSERT_EQ(f.size(), 134u + 769u);
    EXPECT_EQ(f[134], 12);
    // The palette entry of the index used holds red, green, blue, the reverse of the raster's byte
    // order.
    EXPECT_EQ(f[135 + 3 * index], 10);
    EXPECT_EQ(f[136 + 3 * index], 20);
    EXPECT_EQ(f[137 + 3 * index], 30);
}

// ---- TGA ----

struct TgaRowCase {
    const char* name;
    // Bytes per pixel; the pixel count passed to the encoder is pixels.size() divided by this.
    int pixelBytes;
    Bytes pixels;
    Bytes encoded;
};
class TgaRow : public testing::TestWithParam<TgaRowCase> {};
TEST_P(TgaRow, Encodes) {
    const auto& c = GetParam();
    Bytes out;
    EncodeTgaRow(c.pixels.data(), int(c.pixels.size()) / c.pixelBytes, c.pixelBytes, out);
    EXPECT_EQ(out, c.encoded);
}
// Bytes 0, 1, ..., n-1, so no two neighbours are equal and only raw packets can appear.
Bytes Distinct(int n) {
    Bytes v;
    for (int i = 0; i < n; ++i) v.push_back(std::uint8_t(i));
    return v;
}
// Joins byte vectors in order to spell out an expected stream.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}
// A packet header's low 7 bits hold the pixel count minus one. 0x80 marks a run whose one pixel
// follows; otherwise that many raw pixels follow. Traces: A,B,C,C gives raw 1 (two pixels) then
// 0x81 C; 130 fives give 0xFF (128) then 0x81 (2); 128 distinct bytes fit one raw packet headed
// 127; 129 give 127 pixels under 126 and the last two under 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, TgaRow,
    testing::Values(TgaRowCase{"RawThenRun", 1, {'A', 'B', 'C', 'C'}, {1, 'A', 'B', 0x81, 'C'}},
                    TgaRowCase{"SinglePixel", 1, {'A'}, {0, 'A'}},
                    TgaRowCase{"RunThenLastPixelRaw", 1, {7, 7, 7, 9}, {0x82, 7, 0, 9}},
                    TgaRowCase{"RunLongerThan128", 1, Repeat(130, 5), {0xFF, 5, 0x81, 5}},
                    TgaRowCase{"Raw128TakesTheLastPixel", 1, Distinct(128), Concat({{127}, Distinct(128)})},
                    TgaRowCase{"Raw129Splits", 1, Distinct(129),
                               Concat({{126}, Distinct(127), {1, 127, 128}})},
                    TgaRowCase{"ThreeBytePixels", 3, {1, 2, 3, 1, 2, 3, 4, 5, 6}, {0x81, 1, 2, 3, 0, 4, 5, 6}}),
    [](const auto& i) { return std::string(i.param.name); });

// A 24-bit run-length file of 2 by 1, checked through the header, pixels, extension area and
// footer.
TEST(TgaFile, EmptyDescriptionExtensionAreaAndFooter) {
    PictureParams p;
    p.tgaYear = 2026, p.tgaMonth = 3, p.tgaDay = 14;
    // 50 characters, more than the 40 the name field keeps.
    p.tgaName = std::string(50, 'n');
    p.tgaBackground = {1, 2, 3}; // blue, green, red
    Raster b = Solid(2, 1, MakeRgb(200, 100, 50));
    MemoryStream s;
    ASSERT_TRUE(WriteTga(s, b, p));
    const Bytes& f = s.data();
    EXPECT_EQ(f[0], 1);     // identification length: just the 0 byte
    EXPECT_EQ(f[2], 10);    // run-length true colour
    // 24 bits per pixel.
    EXPECT_EQ(f[16], 24);
    EXPECT_EQ(f[17], 0x20); // first row at the top
    EXPECT_EQ(f[18], 0);
    const Bytes pixels(f.begin() + 19, f.begin() + 23);
    // Both pixels are equal, so one run packet 0x81 carries a single pixel stored blue, green,
    // red: 50, 100, 200.
    EXPECT_EQ(pixels, (Bytes{0x81, 50, 100, 200}));
    // An 18-byte header, 1 identification byte and 4 pixel bytes put the extension area at 23. Its
    // 495 bytes and the 26-byte footer follow.
    ASSERT_EQ(f.size(), 23u + 495u + 26u);
    const std::size_t ext = 23;
    // The footer holds the extension offset, a zero 32-bit offset after it, then the 18-byte
    // signature including its terminating zero.
    EXPECT_EQ(Le32(f, f.size() - 26), ext);
    EXPECT_EQ(Le32(f, f.size() - 22), 0u);
    EXPECT_EQ(std::string(f.end() - 18, f.end()), std::string("TRUEVISION-XFILE.\0", 18));
    // The extension area opens with its own size.
    EXPECT_EQ(Le16(f, ext), 495u);
    // Month, day and year sit in consecutive 16-bit fields, and the field after them is zero.
    EXPECT_EQ(Le16(f, ext + 367), 3u);
    EXPECT_EQ(Le16(f, ext + 369), 14u);
    EXPECT_EQ(Le16(f, ext + 371), 2026u);
    EXPECT_EQ(Le16(f, ext + 373), 0u);
    // Reading as a C string stops at the first zero, so this proves the 50-character name is cut
    // to 40 and terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[ext + 379])), std::string(40, 'n'));
    // The background given as blue 1, green 2, red 3 is stored as a zero byte followed by 3, 2, 1.
    EXPECT_EQ(Bytes(f.begin() + ext + 470, f.begin() + ext + 474), (Bytes{0, 3, 2, 1}));
    // Two pairs of 16-bit numbers follow, with ratios 10000/10000 = 1 and 22000/10000 = 2.2.
    EXPECT_EQ(Le16(f, ext + 474), 10000u);
    EXPECT_EQ(Le16(f, ext + 476), 10000u);
    EXPECT_EQ(Le16(f, ext + 478), 22000u);
    EXPECT_EQ(Le16(f, ext + 480), 10000u);
    // The last byte of the 495-byte extension area is zero.
    EXPECT_EQ(f[ext + 494], 0);
}

// A 1-bit request is written without run-length coding, and the writer stores that choice back
// into the parameters.
TEST(TgaFile, OneBitIsWrittenPlainAndSaysSo) {
    PictureParams p;
    p.bitsPerSample = 1, p.samplesPerPixel = 1, p.tgaDescription = "hi";
    MemoryStream s;
    ASSERT_TRUE(WriteTga(s, test::MakePattern(9, 2), p));
    // WriteTga took p by reference and cleared tgaCompressed.
    EXPECT_FALSE(p.tgaCompressed);
    const Bytes& f = s.data();
    // "hi" and its terminating zero make 3 identification bytes.
    EXPECT_EQ(f[0], 3);
    // Image type 3, against 10 for the run-length true-colour file above.
    EXPECT_EQ(f[2], 3);
    EXPECT_EQ(f[16], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[18])), "hi");
    // 9 pixels at one bit round up to 2 bytes per row, and there are 2 rows; header,
    // identification, rows, extension area and footer add up to the size.
    EXPECT_EQ(f.size(), 18u + 3u + 2u * 2u + 495u + 26u);
}

// ---- TIFF ----

struct IfdEntry {
    // Type, count and raw 4-byte value field of one directory entry. A short that fits inline sits
    // in the low 16 bits of value.
    unsigned type = 0;
    std::uint32_t count = 0, value = 0;
};
struct Ifd {
    // Offsets of the first directory and of the next one; ParseIfd always overwrites both.
    std::uint32_t offset = 0, next = 1;
    // Entries by tag; a repeated tag would keep only its last entry here.
    std::map<unsigned, IfdEntry> entries;
    // Tags in file order, so a test can check that they are sorted.
    std::vector<unsigned> order;
};
// Reads only the first directory of a little-endian file. Its offset comes from bytes 4 to 7, then
// a 16-bit entry count and 12-byte entries of tag, type, count and value, then the next-directory
// offset. The byte order mark is not checked.
Ifd ParseIfd(const Bytes& f) {
    Ifd d;
    d.offset = Le32(f, 4);
    const unsigned n = Le16(f, d.offset);
    for (unsigned i = 0; i < n; ++i) {
        const std::size_t at = d.offset + 2 + 12 * i;
        const unsigned tag = Le16(f, at);
        d.entries[tag] = {Le16(f, at + 2), Le32(f, at + 4), Le32(f, at + 8)};
        d.order.push_back(tag);
    }
    d.next = Le32(f, d.offset + 2 + 12 * n);
    return d;
}
// Masks to the low 16 bits, where an inline little-endian short lands; at() throws
// std::out_of_range if the tag is absent.
unsigned ShortValue(const Ifd& d, unsigned tag) { return d.entries.at(tag).value & 0xFFFF; }

TEST(TiffFile, TwoByTwoUncompressedRgbLayout) {
    PictureParams p;
    Raster b = test::MakePattern(2, 2);
    MemoryStream s;
    // WriteTiff returns 1 on success; the progress test below expects 0 when aborted.
    ASSERT_EQ(WriteTiff(s, b, p), 1);
    const Bytes& f = s.data();
    // 8-byte header, three 16-bit sample sizes, 12 strip bytes, four 8-byte rationals, then the
    // directory at 58 with 2 + 14 × 12 + 4 = 174 bytes: 58 + 174 = 232.
    EXPECT_EQ(f.size(), 232u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 4), (Bytes{'I', 'I', 42, 0}));
    // Three shorts don't fit inside an entry, so the bits-per-sample array sits right after the
    // header at 8.
    EXPECT_EQ((Bytes{f[8], f[10], f[12]}), (Bytes{8, 8, 8}));
    const Ifd d = ParseIfd(f);
    EXPECT_EQ(d.offset, 58u);
    EXPECT_EQ(d.next, 0u);
    // 14 tags in ascending order.
    EXPECT_EQ(d.order, (std::vector<unsigned>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 286, 287, 296}));
    EXPECT_EQ(d.entries.at(258).value, 8u);
    // Strip data starts at 14, after the 6-byte array, and takes 2 × 2 × 3 = 12 bytes.
    EXPECT_EQ(d.entries.at(273).value, 14u);
    EXPECT_EQ(d.entries.at(279).value, 12u);
    // The four rationals follow the strip at 26, 34, 42 and 50, 8 bytes each.
    EXPECT_EQ(d.entries.at(282).value, 26u);
    EXPECT_EQ(d.entries.at(283).value, 34u);
    EXPECT_EQ(d.entries.at(286).value, 42u);
    EXPECT_EQ(d.entries.at(287).value, 50u);
    // The rational at 26 holds 0 over 1.
    EXPECT_EQ(Le32(f, 26), 0u);
    EXPECT_EQ(Le32(f, 30), 1u);
    // The rational at 42 has denominator 10000.
    EXPECT_EQ(Le32(f, 46), 10000u);
    // Strip: red, green, blue per pixel.
    const std::uint8_t* px = b.scanLine(0);
    // The first pixel is written red, green, blue from a raster holding blue, green, red.
    EXPECT_EQ((Bytes{f[14], f[15], f[16]}), (Bytes{px[2], px[1], px[0]}));
}

// One requested compression, photometric and colour depth, with the tag values the writer must
// settle on.
struct TiffCombo {
    const char* name;
    TiffCompression compression;
    TiffPhotometric photometric;
    int bits, samples;
    unsigned expectCompression, expectPhotometric, expectSamples;
    std::optional<unsigned> predictor;  // no tag when empty
    std::optional<unsigned> colourMap;  // ColorMap count, no tag when empty
    // T4Options value, no tag when empty.
    std::optional<unsigned> t4options;
};
class TiffCombination : public testing::TestWithParam<TiffCombo> {};
// Writes a 21 by 7 pattern with the requested settings, then compares the resolved Compression,
// Photometric and SamplesPerPixel tags, and checks that Predictor, ColorMap and T4Options are
// present with the given values or absent.
TEST_P(TiffCombination, ResolvesTags) {
    const auto& c = GetParam();
    PictureParams p;
    p.tiffCompression = std::uint8_t(c.compression);
    p.tiffPhotometric = std::uint8_t(c.photometric);
    p.bitsPerSample = c.bits, p.samplesPerPixel = c.samples;
    MemoryStream s;
    ASSERT_EQ(WriteTiff(s, test::MakePattern(21, 7), p), 1);
    const Ifd d = ParseIfd(s.data());
    EXPECT_EQ(ShortValue(d, 259), c.expectCompression);
    EXPECT_EQ(ShortValue(d, 262), c.expectPhotometric);
    EXPECT_EQ(ShortValue(d, 277), c.expectSamples);
    if (c.predictor) EXPECT_EQ(ShortValue(d, 317), *c.predictor);
    else EXPECT_EQ(d.entries.count(317), 0u);
    // The ColorMap count is 3 × 2^bits: 768 for 8 bits, 48 for 4.
    if (c.colourMap) EXPECT_EQ(d.entries.at(320).count, *c.colourMap);
    else EXPECT_EQ(d.entries.count(320), 0u);
    if (c.t4options) EXPECT_EQ(d.entries.at(292).value, *c.t4options);
    else EXPECT_EQ(d.entries.count(292), 0u);
}
using TC = TiffCompression;
using TP = TiffPhotometric;
// 8-bit grey becomes a palette with 768 map entries, and fax, JPEG and old-JPEG on colour fall
// back to uncompressed (1). LZW adds predictor 2 only for RGB. 1-bit RGB becomes photometric 1,
// and 16-bit single-sample becomes 3-sample RGB. Every fax compression writes photometric 0 even
// when BlackIsZero was asked. G3 gets T4Options 0 for one-dimensional and 1 for two-dimensional
// coding. YCbCr is written as RGB.
INSTANTIATE_TEST_SUITE_P(
    Combinations, TiffCombination,
    testing::Values(
        TiffCombo{"GrayWith256ColoursIsPalette", TC::Uncompressed, TP::BlackIsZero, 8, 1, 1, 3, 1, {}, 768u, {}},
        TiffCombo{"FaxOnTrueColourIsUncompressedRgb", TC::Ccitt1D, TP::Rgb, 8, 3, 1, 2, 3, {}, {}, {}},
        TiffCombo{"JpegIsUncompressed", TC::Jpeg, TP::Rgb, 8, 3, 1, 2, 3, {}, {}, {}},
        TiffCombo{"OldJpegIsUncompressed", TC::OldJpeg, TP::Rgb, 8, 3, 1, 2, 3, {}, {}, {}},
        TiffCombo{"LzwRgbHasPredictor", TC::Lzw, TP::Rgb, 8, 3, 5, 2, 3, 2u, {}, {}},
        TiffCombo{"LzwCieLabHasNoPredictor", TC::Lzw, TP::CieLab, 8, 3, 5, 8, 3, {}, {}, {}},
        TiffCombo{"LzwBlackWhite", TC::Lzw, TP::BlackIsZero, 1, 1, 5, 1, 1, {}, {}, {}},
        TiffCombo{"PackBitsSixteenColours", TC::PackBits, TP::RgbPalette, 4, 1, 32773, 3, 1, {}, 48u, {}},
        TiffCombo{"FaxOnPaletteIsUncompressed", TC::G4Fax, TP::RgbPalette, 8, 1, 1, 3, 1, {}, 768u, {}},
        TiffCombo{"Ccitt1DBlackWhite", TC::Ccitt1D, TP::BlackIsZero, 1, 1, 2, 0, 1, {}, {}, {}},
        TiffCombo{"G3OneD", TC::G3Fax1D, TP::WhiteIsZero, 1, 1, 3, 0, 1, {}, {}, 0u},
        TiffCombo{"G3TwoD", TC::G3Fax2D, TP::BlackIsZero, 1, 1, 3, 0, 1, {}, {}, 1u},
        TiffCombo{"G4", TC::G4Fax, TP::BlackIsZero, 1, 1, 4, 0, 1, {}, {}, {}},
        TiffCombo{"RgbWithOneBitIsBlackIsZero", TC::Uncompressed, TP::Rgb, 1, 1, 1, 1, 1, {}, {}, {}},
        TiffCombo{"SixtyFiveThousandColoursIsRgb", TC::Uncompressed, TP::Rgb, 16, 1, 1, 2, 3, {}, {}, {}},
        TiffCombo{"Cmyk", TC::Lzw, TP::Cmyk, 8, 4, 5, 5, 4, {}, {}, {}},
        TiffCombo{"YCbCrIsWrittenAsRgb", TC::PackBits, TP::YCbCr, 8, 3, 32773, 2, 3, {}, {}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// One black pixel written as CMYK must come out as 255, 255, 255, 254 at the start of its strip.
TEST(TiffFile, CmykOfPureBlack) {
    PictureParams p;
    p.tiffPhotometric = std::uint8_t(TP::Cmyk), p.samplesPerPixel = 4;
    MemoryStream s;
    ASSERT_EQ(WriteTiff(s, Solid(1, 1, kBlack), p), 1);
    const Ifd d = ParseIfd(s.data());
    // The StripOffsets value says where the pixel bytes begin.
    const auto at = d.entries.at(273).value;
    EXPECT_EQ(Bytes(s.data().begin() + at, s.data().begin() + at + 4), (Bytes{255, 255, 255, 254}));
}

// In PackBits a negative count c means the next byte repeats 1 - c times, and a count n of 0 or
// more means n + 1 literal bytes follow.
TEST(TiffFile, PackBitsRow) {
    Bytes out;
    const Bytes row = Concat({Repeat(5, 7), {1, 2, 2, 3}, Repeat(130, 9)});
    EncodePackBitsRow(row.data(), int(row.size()), out);
    // 5 sevens give -4, 7. Then 1, 2, 2, 3 stay one literal of four (header 3) despite the pair of
    // twos. 130 nines give a run of 128 (-127) and leave the last two as a literal (header 1).
    EXPECT_EQ(out, (Bytes{std::uint8_t(-4), 7, 3, 1, 2, 2, 3, std::uint8_t(-127), 9, 1, 9, 9}));
}

// The writer resolves an unusable request and writes the result back into the caller's parameters.
// Fax on 16-bit single-sample becomes uncompressed 8-bit RGB.
TEST(TiffFile, WritesBackWhatItResolved) {
    PictureParams p;
    p.tiffCompression = std::uint8_t(TC::Ccitt1D), p.tiffPhotometric = std::uint8_t(TP::Rgb);
    p.bitsPerSample = 16, p.samplesPerPixel = 1;
    MemoryStream s;
    // Only the write-back is checked, not the return value.
    WriteTiff(s, test::MakePattern(4, 4), p);
    EXPECT_EQ(p.tiffCompression, std::uint8_t(TC::Uncompressed));
    EXPECT_EQ(p.tiffPhotometric, std::uint8_t(TP::Rgb));
    EXPECT_EQ(p.bitsPerSample, 8);
    EXPECT_EQ(p.samplesPerPixel, 3);
}

// ---- GIF ----

TEST(GifStill, BlackWhiteScreenAndTable) {
    // A 1-bit GIF, checked through the header, the screen descriptor flags, the two-entry global
    // table and the start of the control extension.
    PictureParams p;
    p.bitsPerSample = 1;
    MemoryStream s;
    ASSERT_TRUE(WriteGifStill(s, test::MakePattern(10, 4), p));
    const Bytes& f = s.data();
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF89a");
    // Packed byte 0x80 sets the global-table flag with colour resolution and size fields 0, so the
    // table has 2 entries.
    EXPECT_EQ(f[10], 0x80);
    // The table follows the 6-byte signature and 7-byte screen descriptor: black, then white.
    EXPECT_EQ(Bytes(f.begin() + 13, f.begin() + 19), (Bytes{0, 0, 0, 255, 255, 255}));
    // Graphic control extension introducer and label, block size 4, and packed byte 0x08.
    EXPECT_EQ(Bytes(f.begin() + 19, f.begin() + 23), (Bytes{0x21, 0xF9, 4, 0x08}));
}

struct GifCase {
    const char* name;
    int bits;
    bool transparent, interlaced;
    // Expected packed bytes of the control extension, the screen descriptor and the image
    // descriptor.
    std::uint8_t controlPacked, screenPacked, descriptorPacked;
};
class GifBlocks : public testing::TestWithParam<GifCase> {};
TEST_P(GifBlocks, PackedBytesAndEnd) {
    const auto& c = GetParam();
    PictureParams p;
    p.bitsPerSample = c.bits, p.gifTransparent = c.transparent, p.gifInterlaced = c.interlaced;
    MemoryStream s;
    ASSERT_TRUE(WriteGifStill(s, test::MakePattern(16, 9), p));
    const Bytes& f = s.data();
    EXPECT_EQ(f[10], c.screenPacked);
    // The control extension starts after 13 bytes of signature and screen descriptor plus 3 ×
    // 2^bits table bytes: 13 + 768 = 781 for 8 bits.
    const std::size_t control = 13 + 3 * (std::size_t(1) << c.bits);
    EXPECT_EQ(f[control + 3], c.controlPacked);
    // The control extension is 8 bytes, then comes the image separator 0x2C.
    EXPECT_EQ(f[control + 8], 0x2C);
    // The separator and four 16-bit fields put the image descriptor's packed byte 9 bytes past it.
    EXPECT_EQ(f[control + 17], c.descriptorPacked);
    // Without comments the file still ends with a comment extension that has no sub-blocks, then
    // the trailer 0x3B.
    EXPECT_EQ(Bytes(f.end() - 4, f.end()), (Bytes{0x21, 0xFE, 0x00, 0x3B}));
}
// Screen bytes follow 0x80 | (bits - 1) << 4 | (bits - 1), so 8 bits give 0xF7, 4 give 0xB3 and 2
// give 0x91. Transparency turns the control byte 0x08 into 0x09, and interlacing sets 0x40 in the
// image descriptor.
INSTANTIATE_TEST_SUITE_P(Files, GifBlocks,
                         testing::Values(GifCase{"Colours256Opaque", 8, false, false, 0x08, 0xF7, 0x00},
                                         GifCase{"Colours256Transparent", 8, true, false, 0x09, 0xF7, 0x00},
                                         GifCase{"Colours16Interlaced", 4, false, true, 0x08, 0xB3, 0x40},
                                         GifCase{"FourColours", 2, true, false, 0x09, 0x91, 0x00}),
                         [](const auto& i) { return std::string(i.param.name); });

// All comments share one extension. Each becomes a sub-block led by its length, and a zero
// terminator comes before the trailer.
TEST(GifStill, CommentsAreSubBlocks) {
    PictureParams p;
    p.gifComments = {"ab", "c"};
    MemoryStream s;
    ASSERT_TRUE(WriteGifStill(s, test::MakePattern(3, 3), p));
    const Bytes& f = s.data();
    EXPECT_EQ(Bytes(f.end() - 9, f.end()), (Bytes{0x21, 0xFE, 2, 'a', 'b', 1, 'c', 0, 0x3B}));
}

// ---- JPEG ----

struct JpegMarkers {
    // Component count from the start-of-frame segment, 0 if none was met.
    int components = 0;
    // Transform byte of the Adobe segment, empty when that segment is absent.
    std::optional<int> adobeTransform;
    bool jfif = false;
    // Horizontal density from the JFIF segment.
    unsigned densityX = 0;
};
// Walks the segments after the 2-byte start marker. A segment is 0xFF, a marker byte, then a
// big-endian length that counts itself but not the marker bytes, hence i += 2 + len. The walk
// stops at start of scan, where entropy-coded data begins, or at any byte that isn't 0xFF.
JpegMarkers ScanJpeg(const Bytes& f) {
    JpegMarkers m;
    // i + 4 < size keeps the marker and length bytes inside the buffer.
    for (std::size_t i = 2; i + 4 < f.size();) {
        if (f[i] != 0xFF) break;
        const int marker = f[i + 1];
        const std::size_t len = std::size_t(f[i + 2] << 8 | f[i + 3]);
        const std::uint8_t* body = &f[i + 4];
        if (marker == 0xE0 && std::string(reinterpret_cast<const char*>(body), 4) == "JFIF") {
            m.jfif = true;
            // JFIF body: 5-byte identifier, 2-byte version and 1-byte units put the X density at
            // 8.
            m.densityX = unsigned(body[8] << 8 | body[9]);
        }
        // Adobe body: the 5-byte identifier and three 16-bit fields put the transform byte at 11.
        if (marker == 0xEE && std::string(reinterpret_cast<const char*>(body), 5) == "Adobe") m.adobeTransform = body[11];
        // Baseline or progressive frame: 1-byte precision, then 2-byte height and width, so the
        // component count is at 5.
        if (marker == 0xC0 || marker == 0xC2) m.components = body[5];
        if (marker == 0xDA) break;
        i += 2 + len;
    }
    return m;
}
struct JpegCase {
    const char* name;
    JpegColorSpace space;
    int components;
    // Expected Adobe transform; nullopt means no Adobe segment at all.
    std::optional<int> adobeTransform;
};
class JpegSpaces : public testing::TestWithParam<JpegCase> {};
TEST_P(JpegSpaces, Markers) {
    const auto& c = GetParam();
    PictureParams p;
    p.jpegColorSpace = std::uint8_t(c.space);
    MemoryStream s;
    ASSERT_TRUE(WriteJpeg(s, test::MakePattern(16, 16), p));
    const JpegMarkers m = ScanJpeg(s.data());
    EXPECT_EQ(m.components, c.components);
    EXPECT_EQ(m.adobeTransform, c.adobeTransform);
}
// YCCK gets transform 2, CMYK and RGB get 0, and YCbCr and grey carry no Adobe segment.
INSTANTIATE_TEST_SUITE_P(Spaces, JpegSpaces,
                         testing::Values(JpegCase{"YcckHasAdobeMarker", JpegColorSpace::Ycck, 4, 2},
                                         JpegCase{"CmykHasAdobeMarker", JpegColorSpace::Cmyk, 4, 0},
                                         JpegCase{"RgbUnconverted", JpegColorSpace::Rgb, 3, 0},
                                         JpegCase{"YCbCr", JpegColorSpace::YCbCr, 3, std::nullopt},
                                         JpegCase{"Gray", JpegColorSpace::GrayScale, 1, std::nullopt}),
                         [](const auto& i) { return std::string(i.param.name); });

// With default parameters the JFIF segment carries an X density of 96.
TEST(JpegFile, DensityFallsBackTo96Dpi) {
    PictureParams p;
    MemoryStream s;
    ASSERT_TRUE(WriteJpeg(s, test::MakePattern(8, 8), p));
    const JpegMarkers m = ScanJpeg(s.data());
    EXPECT_TRUE(m.jfif);
    EXPECT_EQ(m.densityX, 96u);
}

// ---- JPEG 2000 ----

TEST(J2kFile, OptionTextUsesAPoint) {
    PictureParams p;
    p.j2kRate = 0.5;
    // The expected text uses a point as its decimal separator.
    EXPECT_EQ(J2kOptionText(p), "rate=0.5 prg=lrcp");
}

TEST(J2kFile, ContainerSignatures) {
    PictureParams p;
    MemoryStream jp2, j2k;
    ASSERT_TRUE(WriteJ2k(jp2, test::MakePattern(17, 9), p, J2kContainer::Jp2File));
    ASSERT_TRUE(WriteJ2k(j2k, test::MakePattern(17, 9), p, J2kContainer::Codestream));
    // A JP2 file opens with a box whose type, bytes 4 to 7, is 'jP  '. A bare codestream opens
    // with 0xFF 0x4F.
    EXPECT_EQ(Bytes(jp2.data().begin() + 4, jp2.data().begin() + 8), (Bytes{'j', 'P', ' ', ' '}));
    EXPECT_EQ(Bytes(j2k.data().begin(), j2k.data().begin() + 2), (Bytes{0xFF, 0x4F}));
}

// ---- shared behaviour ----

TEST(WriterProgress, AbortStopsAtTheNextRow) {
    // The callback sets it, and the writers read it through the pointer handed to WriteProgress.
    std::atomic<bool> abort{false};
    int reports = 0;
    // Counts reports and asks for an abort on the third.
    WriteProgress progress{[&](int) {
                               if (++reports == 3) abort = true;
                           },
                           &abort};
    // 20 rows, so stopping after 3 reports shows the writer quit long before the end.
    Raster b = test::MakePattern(8, 20);
    PictureParams p;
    MemoryStream s1, s2, s3;
    // Each writer fails (false, or 0 for TIFF) and sends no report after the flag is raised. The
    // counter and flag are reset between writers.
    EXPECT_FALSE(WritePcx(s1, b, p, progress));
    EXPECT_EQ(reports, 3);
    reports = 0, abort = false;
    EXPECT_EQ(WriteTiff(s2, b, p, progress), 0);
    EXPECT_EQ(reports, 3);
    reports = 0, abort = false;
    EXPECT_FALSE(WriteTga(s3, b, p, progress));
    EXPECT_EQ(reports, 3);
}

TEST(WriterProgress, ReportsReachAHundred) {
    int last = -1, calls = 0;
    // A null abort pointer is accepted when no abort is wanted.
    WriteProgress progress{[&](int pct) { last = pct, ++calls; }, nullptr};
    PictureParams p;
    MemoryStream s;
    ASSERT_TRUE(WriteJpeg(s, test::MakePattern(8, 12), p, progress));
    // One report per row: 12 rows give 12 calls, the last one 100.
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(last, 100);
}

} // namespace
} // namespace kv

namespace kv {
namespace {

struct TooWideCase {
    const char* name;
    int width;
    // Puts each writer behind one signature; return values are dropped, since only the exception
    // matters.
    std::function<void(Stream&, const Raster&, PictureParams&)> write;
};
class SizeFields : public testing::TestWithParam<TooWideCase> {};
TEST_P(SizeFields, PictureTooWideForTheHeaderIsRefused) {
    PictureParams p;
    MemoryStream s;
    // A 1-row picture of the given width must make the writer throw WriteError.
    EXPECT_THROW(GetParam().write(s, Raster(GetParam().width, 1), p), WriteError);
}
// PCX stores the width minus one, so 65536 still fits as 65535 and 65537 is the first width
// refused. TGA and GIF store the width itself, so 65536 is already too wide for 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Formats, SizeFields,
    testing::Values(TooWideCase{"Pcx", 65537, [](Stream& s, const Raster& b, PictureParams& p) { WritePcx(s, b, p); }},
                    TooWideCase{"Tga", 65536, [](Stream& s, const Raster& b, PictureParams& p) { WriteTga(s, b, p); }},
                    TooWideCase{"Gif", 65536,
                                [](Stream& s, const Raster& b, PictureParams& p) { WriteGifStill(s, b, p); }}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
} // namespace kv
