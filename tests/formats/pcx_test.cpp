// PCX layouts ImageMagick does not write (one 4-bit plane, four 1-bit planes), runs that
// carry over to the next line, and the aborted flag instead of an error.
#include "formats/picture_loader.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

std::vector<std::uint8_t> Header(int bits, int planes, int w, int h, int bytesPerLine, bool rle) {
    std::vector<std::uint8_t> v(128, 0);
    v[0] = 10;
    v[1] = 5;
    v[2] = rle ? 1 : 0;
    v[3] = std::uint8_t(bits);
    v[8] = std::uint8_t(w - 1);
    v[10] = std::uint8_t(h - 1);
    v[65] = std::uint8_t(planes);
    v[66] = std::uint8_t(bytesPerLine);
    v[68] = 1;
    return v;
}

Rgb at(const Raster& b, int x, int y) {
    const std::uint8_t* p = b.scanLine(y) + 3 * x;
    return MakeRgb(p[2], p[1], p[0]);
}

TEST(Pcx, FourBitPlaneWithRunCarriedToTheNextLine) {
    // 5 x 2, 4 bytes per line. Row 0: all index 0; row 1: 0, 0, 3, 3, 3. The run C5 00
    // gives row 0's four bytes and row 1's first.
    auto f = Header(4, 1, 5, 2, 4, true);
    f[16] = 10, f[17] = 20, f[18] = 30;              // entry 0
    f[16 + 9] = 200, f[16 + 10] = 100, f[16 + 11] = 50; // entry 3
    f.insert(f.end(), {0xC5, 0x00, 0x33, 0x31, 0x00});
    PictureLoader io;
    Raster b;
    ASSERT_TRUE(io.loadFromMemory("x.pcx", f.data(), f.size(), b));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(b, x, 0), MakeRgb(10, 20, 30));
    EXPECT_EQ(at(b, 1, 1), MakeRgb(10, 20, 30));
    EXPECT_EQ(at(b, 2, 1), MakeRgb(200, 100, 50));
    EXPECT_EQ(at(b, 4, 1), MakeRgb(200, 100, 50));
    EXPECT_EQ(io.params.bitsPerSample, 4);
    EXPECT_EQ(io.params.samplesPerPixel, 1);
}

TEST(Pcx, FourOneBitPlanesRecordOneFourBitSample) {
    // Plane bits give index bits 0..3: pixel x has index 7 - x.
    auto f = Header(1, 4, 8, 1, 2, false);
    for (int i = 0; i < 16; ++i) f[16 + 3 * i] = std::uint8_t(i * 16), f[17 + 3 * i] = std::uint8_t(255 - i * 16), f[18 + 3 * i] = std::uint8_t(i);
    f.insert(f.end(), {0xAA, 0, 0xCC, 0, 0xF0, 0, 0x00, 0});
    PictureLoader io;
    Raster b;
    ASSERT_TRUE(io.loadFromMemory("x.pcx", f.data(), f.size(), b));
    for (int x = 0; x < 8; ++x) {
        const int i = 7 - x;
        EXPECT_EQ(at(b, x, 0), MakeRgb(std::uint8_t(i * 16), std::uint8_t(255 - i * 16), std::uint8_t(i))) << x;
    }
    EXPECT_EQ(io.params.bitsPerSample, 4);
    EXPECT_EQ(io.params.samplesPerPixel, 1);
}

TEST(Pcx, EightBitsWithTheTrailingPalette) {
    // Width 3 at 8 bits: 4 bytes per line, the line is 5, C5, 5 plus a 0 byte; a single
    // C5 is written as C1 C5.
    auto f = Header(8, 1, 3, 1, 4, true);
    f.insert(f.end(), {0x05, 0xC1, 0xC5, 0x05, 0x00, 12});
    std::vector<std::uint8_t> pal(768, 0);
    pal[15] = 1, pal[16] = 2, pal[17] = 3;
    pal[3 * 0xC5] = 4, pal[3 * 0xC5 + 1] = 5, pal[3 * 0xC5 + 2] = 6;
    f.insert(f.end(), pal.begin(), pal.end());
    PictureLoader io;
    Raster b;
    ASSERT_TRUE(io.loadFromMemory("x.pcx", f.data(), f.size(), b));
    EXPECT_EQ(at(b, 0, 0), MakeRgb(1, 2, 3));
    EXPECT_EQ(at(b, 1, 0), MakeRgb(4, 5, 6));
    EXPECT_EQ(at(b, 2, 0), MakeRgb(1, 2, 3));
    EXPECT_EQ(io.params.paletteCount, 256);
}

TEST(Pcx, UnreadableFilesSetTheAbortedFlag) {
    auto good = Header(8, 3, 2, 2, 2, false);
    good.resize(128 + 12, 7);
    struct Row {
        const char* Why;
        std::vector<std::uint8_t> Bytes;
    };
    auto badMaker = good, badBits = good, badEncoding = good, shortData = good;
    badMaker[0] = 11;
    badBits[3] = 16;
    badEncoding[2] = 2;
    shortData.resize(128 + 5);
    for (const Row& r : {Row{"manufacturer", badMaker}, Row{"bits", badBits}, Row{"encoding", badEncoding},
                          Row{"data short", shortData}}) {
        PictureLoader io;
        Raster b(1, 1);
        bool loaded = true;
        EXPECT_NO_THROW(loaded = io.loadFromMemory("x.pcx", r.Bytes.data(), r.Bytes.size(), b)) << r.Why;
        EXPECT_FALSE(loaded) << r.Why;
        EXPECT_TRUE(io.aborted) << r.Why;
    }
    PictureLoader io;
    Raster b;
    EXPECT_TRUE(io.loadFromMemory("x.pcx", good.data(), good.size(), b));
    EXPECT_FALSE(io.aborted);
}

} // namespace
} // namespace kv
