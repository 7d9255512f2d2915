// The BMP writer and reader: byte layout, run-length rows, independent decoders, damage.
#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "core/errors.h"
#include "core/stream.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Little-endian read; the top byte is widened before the 24-bit shift so it never goes through a
// signed int. Bytes {78, 0, 0, 0} give 78.
std::uint32_t U32At(const Bytes& b, std::size_t o) {
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (std::uint32_t(b[o + 3]) << 24);
}

Bytes WriteToMemory(const Raster& b, BmpWriteOptions o = {}) {
    MemoryStream s;
    WriteBmp(s, b, o);
    return s.data();
}

// The palette has 2^bits entries (Indexed4 gives 16) and index ((x / 3) * 7 + y * 3) % n varies
// along both axes: pixel (4, 1) in Indexed4 is (7 + 3) % 16 = 10.
Raster PalettePattern(int w, int h, PixelFormat pf) {
    Raster b(w, h, pf);
    const int n = 1 << bitsPerPixel(pf);
    for (int i = 0; i < n; ++i) b.palette().push_back(MakeRgb(std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setPixelIndex(x, y, ((x / 3) * 7 + y * 3) % n);
    return b;
}

} // namespace

// Each 3-pixel row is 9 bytes padded to 12, two rows make 24, and with the 14-byte file header and
// 40-byte info header the total is 54 + 24 = 78. The checks below read size, data offset, header
// size, width, height, bit count, compression, image size, resolutions and colour counts.
TEST(BmpWriter, ThreeByTwoFrameFileIs78Bytes) {
    Raster b(3, 2);
    b.canvas().setPixel(0, 0, MakeRgb(1, 2, 3)); // top-left: stored in the second row
    const Bytes f = WriteToMemory(b);
    ASSERT_EQ(f.size(), 78u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(U32At(f, 2), 78u);
    EXPECT_EQ(U32At(f, 10), 54u);
    EXPECT_EQ(U32At(f, 14), 40u);
    EXPECT_EQ(U32At(f, 18), 3u);
    EXPECT_EQ(U32At(f, 22), 2u);
    EXPECT_EQ(f[28], 24);
    EXPECT_EQ(U32At(f, 30), 0u);
    EXPECT_EQ(U32At(f, 34), 24u);
    EXPECT_EQ(U32At(f, 38), 0u);
    EXPECT_EQ(U32At(f, 42), 0u);
    EXPECT_EQ(U32At(f, 46), 0u);
    EXPECT_EQ(U32At(f, 50), 16777216u);
    // Second stored row is the top row: blue, green, red of pixel (0, 0).
    EXPECT_EQ(f[54 + 12], 3);
    EXPECT_EQ(f[54 + 13], 2);
    EXPECT_EQ(f[54 + 14], 1);
    // Bytes 9 to 11 of each 12-byte stored row are padding and must be zero.
    for (int r = 0; r < 2; ++r)
        for (int k = 9; k < 12; ++k) EXPECT_EQ(f[54 + 12 * r + k], 0) << "padding";
}

TEST(BmpWriter, SamePictureGivesIdenticalBytes) {
    const Raster b = test::MakePattern(13, 7);
    EXPECT_EQ(WriteToMemory(b), WriteToMemory(b));
}

TEST(BmpWriter, PaletteHeaderFields) {
    const Bytes f = WriteToMemory(PalettePattern(5, 3, PixelFormat::Indexed4));
    // Sixteen palette entries of four bytes each put the pixels at 14 + 40 + 64 = 118.
    EXPECT_EQ(U32At(f, 10), 14u + 40 + 64);
    EXPECT_EQ(U32At(f, 46), 16u);
    EXPECT_EQ(U32At(f, 50), 16u);
    EXPECT_EQ(U32At(f, 34), f.size() - (14 + 40 + 64));
    BmpWriteOptions dpi;
    dpi.dpi = 72;
    // Resolution is stored per metre: 72 / 0.0254 = 2834.6, rounded to 2835.
    EXPECT_EQ(U32At(WriteToMemory(PalettePattern(5, 3, PixelFormat::Indexed8), dpi), 38), 2835u);
}

struct RleCase {
    const char* name;
    bool four;
    Bytes indices;
    Bytes expected;
};

class RleRows : public ::testing::TestWithParam<RleCase> {};

// Each encoder appends one row to out, and every expected row ends with the end-of-line pair 0, 0.
TEST_P(RleRows, EncodeAsDocumented) {
    const RleCase& c = GetParam();
    Bytes out;
    if (c.four)
        EncodeRle4Row(c.indices.data(), int(c.indices.size()), out);
    else
        EncodeRle8Row(c.indices.data(), int(c.indices.size()), out);
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, RleRows,
    ::testing::Values(
        RleCase{"TenEqual", false, Bytes(10, 7), {10, 7, 0, 0}},
        RleCase{"TwoSinglesThenRun", false, {1, 2, 3, 3}, {1, 1, 1, 2, 2, 3, 0, 0}},
        RleCase{"FiveDifferentAbsolute", false, {1, 2, 3, 4, 5}, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0}},
        RleCase{"OneAlone", false, {9}, {1, 9, 0, 0}},
        RleCase{"LongRunSplitsAt255", false, Bytes(300, 4), {255, 4, 45, 4, 0, 0}},
        RleCase{"FourBitThreeDifferent", true, {1, 2, 3}, {0, 3, 0x12, 0x30, 0, 0}},
        RleCase{"FourBitRun", true, {5, 5, 5}, {3, 0x55, 0, 0}},
        RleCase{"FourBitPairThenRun", true, {1, 2, 7, 7}, {2, 0x12, 2, 0x77, 0, 0}},
        RleCase{"FourBitSingle", true, {6}, {1, 0x60, 0, 0}},
        RleCase{"FourBitFiveDifferentPads", true, {1, 2, 3, 4, 5}, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpWriter, Rle8FileEndsWithEndOfBitmap) {
    Raster b(10, 1, PixelFormat::Indexed8);
    b.palette().assign(256, 0);
    const Bytes f = WriteToMemory(b, BmpWriteOptions{true, 0});
    EXPECT_EQ(U32At(f, 30), 1u);
    ASSERT_GE(f.size(), 6u);
    EXPECT_EQ(Bytes(f.end() - 6, f.end()), (Bytes{10, 0, 0, 0, 0, 1}));
}

struct DepthCase {
    const char* name;
    PixelFormat pf;
    bool rle;
};

class BmpRoundTrip : public ::testing::TestWithParam<DepthCase> {};

// A width of 37 leaves every depth with rows that need padding, in plain and run-length rows
// alike.
TEST_P(BmpRoundTrip, OurReaderGivesThePixelsBack) {
    const auto& c = GetParam();
    const Raster b = c.pf == PixelFormat::Bgr24 ? test::MakePattern(37, 11) : PalettePattern(37, 11, c.pf);
    const Bytes f = WriteToMemory(b, BmpWriteOptions{c.rle, 0});
    const Raster r = DecodeBmp(f.data(), f.size());
    EXPECT_TRUE(r.samePixels(b));
}

// Skipped when convert is absent; ImageMagick's raw output is 8-bit r, g, b per pixel, rows from
// the top, compared with our own source colours.
TEST_P(BmpRoundTrip, ImageMagickDecodesOurFile) {
    KV_REQUIRE_TOOL("convert");
    const auto& c = GetParam();
    const Raster b = c.pf == PixelFormat::Bgr24 ? test::MakePattern(37, 11) : PalettePattern(37, 11, c.pf);
    test::TempDir dir;
    {
        FileStream s(dir / "ours.bmp", FileStream::Create);
        WriteBmp(s, b, BmpWriteOptions{c.rle, 0});
    }
    std::string rgb;
    ASSERT_EQ(test::run("convert " + test::Quote(dir / "ours.bmp") + " -depth 8 rgb:-", &rgb), 0);
    ASSERT_EQ(rgb.size(), std::size_t(37 * 11 * 3));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x) {
            const Rgb col = b.pixelColor(x, y);
            const std::size_t o = std::size_t(y * 37 + x) * 3;
            ASSERT_EQ(std::uint8_t(rgb[o]), RedOf(col)) << x << "," << y;
            ASSERT_EQ(std::uint8_t(rgb[o + 1]), GreenOf(col));
            ASSERT_EQ(std::uint8_t(rgb[o + 2]), BlueOf(col));
        }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpRoundTrip,
                         ::testing::Values(DepthCase{"Bits1", PixelFormat::Indexed1, false},
                                           DepthCase{"Bits4", PixelFormat::Indexed4, false},
                                           DepthCase{"Bits4Rle", PixelFormat::Indexed4, true},
                                           DepthCase{"Bits8", PixelFormat::Indexed8, false},
                                           DepthCase{"Bits8Rle", PixelFormat::Indexed8, true},
                                           DepthCase{"Bits24", PixelFormat::Bgr24, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ImageMagick writes BMPs at each depth; we must read its pixels.
class ImageMagickBmp : public ::testing::TestWithParam<const char*> {};

// ImageMagick re-encodes our 24-bit file with the options under test and may change colours when
// it reduces them. So the reference is ImageMagick's own reading of its file, not src.
TEST_P(ImageMagickBmp, LoadsToTheRightPixels) {
    KV_REQUIRE_TOOL("convert");
    test::TempDir dir;
    const Raster src = test::MakePattern(29, 9, 3);
    {
        FileStream s(dir / "src.bmp", FileStream::Create);
        WriteBmp(s, src);
    }
    const auto out = dir / "im.bmp";
    // Each option string ends in a format prefix such as "BMP3:" that joins the quoted output path
    // with no space.
    ASSERT_EQ(test::run("convert " + test::Quote(dir / "src.bmp") + " " + GetParam() + test::Quote(out)), 0);
    std::string rgb;
    ASSERT_EQ(test::run("convert " + test::Quote(out) + " -depth 8 rgb:-", &rgb), 0);
    const Raster ours = LoadBmpFile(out);
    ASSERT_EQ(ours.width(), 29);
    ASSERT_EQ(ours.height(), 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 29; ++x) {
            const Rgb c = ours.pixelColor(x, y);
            const std::size_t o = std::size_t(y * 29 + x) * 3;
            ASSERT_EQ(RedOf(c), std::uint8_t(rgb[o])) << GetParam() << " " << x << "," << y;
            ASSERT_EQ(GreenOf(c), std::uint8_t(rgb[o + 1]));
            ASSERT_EQ(BlueOf(c), std::uint8_t(rgb[o + 2]));
        }
}

INSTANTIATE_TEST_SUITE_P(Bmp, ImageMagickBmp,
                         ::testing::Values("-monochrome -type bilevel BMP3:", "-colors 16 -type palette BMP3:",
                                           "-colors 16 -compress RLE -type palette BMP3:",
                                           "-colors 200 -type palette BMP3:",
                                           "-colors 200 -compress RLE -type palette BMP3:", "-type truecolor BMP3:",
                                           "-type truecolor BMP:"));

namespace {
// A 16 x 8 eight-bit run-length file that each damage case starts from.
Bytes ValidFile() { return WriteToMemory(PalettePattern(16, 8, PixelFormat::Indexed8), BmpWriteOptions{true, 0}); }
void Put32(Bytes& b, std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = std::uint8_t(v >> (8 * i));
}
} // namespace

struct DamageCase {
    const char* name;
    Bytes (*make)();
};

class DamagedBmp : public ::testing::TestWithParam<DamageCase> {};

// Only LoadError passes; a crash or any other exception type fails the case.
TEST_P(DamagedBmp, GivesLoadError) {
    const Bytes f = GetParam().make();
    EXPECT_THROW(DecodeBmp(f.data(), f.size()), LoadError);
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, DamagedBmp,
    ::testing::Values(
        DamageCase{"WrongMagic", [] { Bytes f = ValidFile(); f[0] = 'X'; return f; }},
        DamageCase{"Empty", [] { return Bytes{}; }},
        DamageCase{"HeaderOnly", [] { Bytes f = ValidFile(); f.resize(30); return f; }},
        DamageCase{"Huge24", [] {
            Bytes f = WriteToMemory(test::MakePattern(4, 4));
            // Width and height claim 100000 while the data still holds only 4 x 4 pixels.
            Put32(f, 18, 100000);
            Put32(f, 22, 100000);
            return f;
        }},
        DamageCase{"HugeRle", [] {
            Bytes f = ValidFile();
            Put32(f, 18, 100000);
            Put32(f, 22, 100000);
            return f;
        }},
        DamageCase{"RleRunsPastPicture", [] {
            Bytes f = ValidFile();
            const std::size_t start = U32At(f, 10);
            f.resize(start);
            f.insert(f.end(), {0, 2, 0, 7, 0, 0, 0, 0, 3, 1}); // delta to the last row, then rows past it
            // The file size field is rewritten so the header agrees with the new length and only
            // the runs are at fault.
            Put32(f, 2, std::uint32_t(f.size()));
            return f;
        }},
        DamageCase{"ColourTableLargerThanFile", [] {
            Bytes f = ValidFile();
            // 256 entries need 1024 bytes, but only 100 bytes are left after the two headers.
            Put32(f, 46, 256);
            f.resize(14 + 40 + 100);
            return f;
        }},
        DamageCase{"ColourTableLargerThanDepth", [] {
            Bytes f = ValidFile();
            // More entries than the 256 that eight bits can index.
            Put32(f, 46, 100000);
            return f;
        }},
        DamageCase{"Truncated24", [] {
            Bytes f = WriteToMemory(test::MakePattern(40, 40));
            // Headers stay whole; half of the pixel rows are cut off.
            f.resize(f.size() / 2);
            return f;
        }}),
    [](const auto& info) { return std::string(info.param.name); });

// Decodes every prefix from 0 bytes up to one short of the file; a LoadError is accepted, any
// other exception fails the test.
TEST(DamagedBmp, EveryTruncationIsSafe) {
    const Bytes f = ValidFile();
    for (std::size_t n = 0; n < f.size(); ++n) {
        try {
            DecodeBmp(f.data(), n);
        } catch (const LoadError&) {
        }
    }
}
