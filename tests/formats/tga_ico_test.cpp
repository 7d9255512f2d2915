// Hand-built TGA and icon files for the variants no installed tool writes: 16 and 32-bit
// TGA in every row and column order, icons at 1, 4, 8 and 24 bits with their AND mask.
#include "tests/formats/formats_test_util.h"
#include "tests/formats/fixtures.h"

#include "formats/picture_loader.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

Rgb at(const Raster& b, int x, int y) {
    const std::uint8_t* p = b.scanLine(y) + 3 * x;
    return MakeRgb(p[2], p[1], p[0]);
}

std::vector<std::uint8_t> TgaHeader(int type, int w, int h, int bits, int descriptor) {
    return {0, 0, std::uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(w), 0, std::uint8_t(h), 0,
            std::uint8_t(bits), std::uint8_t(descriptor)};
}

Raster Load(const std::string& name, const std::vector<std::uint8_t>& bytes, PictureParams* params = nullptr) {
    PictureLoader io;
    Raster b;
    EXPECT_TRUE(io.loadFromMemory(name, bytes.data(), bytes.size(), b));
    if (params) *params = io.params;
    return b;
}

struct TgaCase {
    const char* name;
    int Descriptor; // 0x20 top-down, 0x10 right-to-left
    Rgb TopLeft, TopRight, BottomLeft, BottomRight;
};

class Tga16 : public ::testing::TestWithParam<TgaCase> {};

// Stored pixels, in file order: red, green, blue, grey (5-bit 16 -> 132).
TEST_P(Tga16, RowAndColumnOrder) {
    const TgaCase& c = GetParam();
    auto bytes = TgaHeader(2, 2, 2, 16, c.Descriptor);
    for (int v : {0x7C00, 0x03E0, 0x001F, 0x4210}) bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    PictureParams p;
    const Raster b = Load("x.tga", bytes, &p);
    EXPECT_EQ(at(b, 0, 0), c.TopLeft);
    EXPECT_EQ(at(b, 1, 0), c.TopRight);
    EXPECT_EQ(at(b, 0, 1), c.BottomLeft);
    EXPECT_EQ(at(b, 1, 1), c.BottomRight);
    EXPECT_EQ(p.bitsPerSample, 5);
    // ImageMagick, told to honour the origin, agrees.
    TempDir dir;
    WriteAll(dir / "x.tga", bytes);
    ASSERT_TRUE(Sh("convert tga:" + Quote(dir / "x.tga") + " -auto-orient -depth 8 ppm:" + Quote(dir / "x.ppm")));
    EXPECT_LE(MaxDifference(b, ReadRawPnm(dir / "x.ppm")), 1);
}

const Rgb kRed = MakeRgb(255, 0, 0), kGreen = MakeRgb(0, 255, 0), kBlue = MakeRgb(0, 0, 255), kGrey = MakeRgb(132, 132, 132);
INSTANTIATE_TEST_SUITE_P(Origins, Tga16,
                         ::testing::Values(TgaCase{"bottom_left", 0x00, kBlue, kGrey, kRed, kGreen},
                                           TgaCase{"top_left", 0x20, kRed, kGreen, kBlue, kGrey},
                                           TgaCase{"top_right", 0x30, kGreen, kRed, kGrey, kBlue},
                                           TgaCase{"bottom_right", 0x10, kGrey, kBlue, kGreen, kRed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tga, ThirtyTwoBitsRunLengthAcrossRows) {
    // Type 10, 3 x 2, top-down: one run packet of 4 blue pixels crossing the row end,
    // then a raw packet of 2 (red, white). Alpha is ignored.
    auto bytes = TgaHeader(10, 3, 2, 32, 0x28);
    bytes.insert(bytes.end(), {0x83, 255, 0, 0, 0, 0x01, 0, 0, 255, 255, 255, 255, 255, 9});
    PictureParams p;
    const Raster b = Load("x.win", bytes, &p);
    EXPECT_EQ(at(b, 0, 0), kBlue);
    EXPECT_EQ(at(b, 0, 1), kBlue);
    EXPECT_EQ(at(b, 1, 1), kRed);
    EXPECT_EQ(at(b, 2, 1), MakeRgb(255, 255, 255));
    EXPECT_EQ(p.samplesPerPixel, 4);
}

// An icon whose only entry is the device-independent bitmap of `bmp` (a BMP file), with
// its height doubled and an AND mask appended.
std::vector<std::uint8_t> IconFromBmp(const std::vector<std::uint8_t>& bmp, const std::vector<std::uint8_t>& maskRows,
                                      bool cursor = false) {
    std::vector<std::uint8_t> dib(bmp.begin() + 14, bmp.end());
    const int w = dib[4] | (dib[5] << 8), h = dib[8] | (dib[9] << 8), bits = dib[14];
    dib[8] = std::uint8_t(2 * h);
    dib[9] = std::uint8_t((2 * h) >> 8);
    const std::size_t maskStride = std::size_t((w + 31) / 32) * 4;
    for (int r = 0; r < h; ++r)
        for (std::size_t i = 0; i < maskStride; ++i) dib.push_back(i < maskRows.size() / std::size_t(h) ? maskRows[r * (maskRows.size() / h) + i] : 0);
    std::vector<std::uint8_t> ico = {0, 0, std::uint8_t(cursor ? 2 : 1), 0, 1, 0, std::uint8_t(w), std::uint8_t(h), 0, 0, 1, 0,
                                     std::uint8_t(bits), 0};
    const std::uint32_t n = std::uint32_t(dib.size());
    for (int i = 0; i < 4; ++i) ico.push_back(std::uint8_t(n >> (8 * i)));
    ico.insert(ico.end(), {22, 0, 0, 0});
    ico.insert(ico.end(), dib.begin(), dib.end());
    return ico;
}

struct IconCase {
    const char* name;
    const char* MakeBmp; // ImageMagick command writing {bmp} from {ppm}
    int bits;
};

class IconDepths : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconDepths, OpaqueEntryMatchesTheBitmap) {
    const IconCase& c = GetParam();
    TempDir dir;
    WritePpm(dir / "src.ppm", MakePattern(kSourceWidth, kSourceHeight, 4));
    std::string cmd = c.MakeBmp;
    cmd.replace(cmd.find("{ppm}"), 5, Quote(dir / "src.ppm"));
    cmd.replace(cmd.find("{bmp}"), 5, Quote(dir / "x.bmp"));
    ASSERT_TRUE(Sh(cmd));
    const auto bmp = ReadAll(dir / "x.bmp");
    ASSERT_EQ(bmp[28], c.bits);
    ASSERT_TRUE(Sh("convert bmp:" + Quote(dir / "x.bmp") + " -depth 8 ppm:" + Quote(dir / "x.ppm")));
    for (bool cursor : {false, true}) {
        PictureParams p;
        const Raster b = Load(cursor ? "x.cur" : "x.ico", IconFromBmp(bmp, {}, cursor), &p);
        EXPECT_EQ(MaxDifference(b, ReadRawPnm(dir / "x.ppm")), 0);
        EXPECT_EQ(p.bitsPerSample * p.samplesPerPixel, c.bits);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, IconDepths,
                         ::testing::Values(IconCase{"bits_24", "convert {ppm} BMP3:{bmp}", 24},
                                           IconCase{"bits_8", "convert {ppm} -colors 200 -type Palette -compress none BMP3:{bmp}", 8},
                                           IconCase{"bits_4", "convert {ppm} -colors 16 -type Palette -compress none BMP3:{bmp}", 4},
                                           IconCase{"bits_1", "convert {ppm} -monochrome -type Bilevel BMP3:{bmp}", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// 8 x 1, palette black, white; XOR 00001111, AND 10101010. Masked pixels are drawn over
// white as Windows draws them: black shows white, white shows inverted (black).
TEST(Icon, AndMaskOverWhite) {
    std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0,
                                     1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    bmp.insert(bmp.end(), {0, 0, 0, 0, 255, 255, 255, 0}); // palette
    bmp.insert(bmp.end(), {0x0F, 0, 0, 0});                // XOR row
    const Raster b = Load("m.ico", IconFromBmp(bmp, {0xAA, 0, 0, 0}));
    const Rgb W = MakeRgb(255, 255, 255), K = MakeRgb(0, 0, 0);
    const Rgb expect[8] = {W, K, W, K, K, W, K, W};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at(b, x, 0), expect[x]) << x;
}

} // namespace
} // namespace kv::test
