// The loader's edge cases and the depth rule of frame files: what a load records decides
// the depth, palette and compression the next frame file is written with.
#include "tests/formats/formats_test_util.h"
#include "tests/formats/fixtures.h"

#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "palette/black_white.h"
#include "formats/bmp/bmp_picture_writer.h"
#include "formats/picture_loader.h"
#include "formats/picture_formats.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

const FixtureCase& Case(const std::string& name) {
    for (const auto& c : FixtureCases())
        if (name == c.name) return c;
    throw std::runtime_error("no fixture " + name);
}

struct BmpFacts {
    int bits = 0, Compression = 0, ColoursUsed = 0;
};
BmpFacts Facts(const std::vector<std::uint8_t>& f) {
    auto u32 = [&](std::size_t o) { return int(f[o] | (f[o + 1] << 8) | (f[o + 2] << 16) | (f[o + 3] << 24)); };
    return {f[28] | (f[29] << 8), u32(30), u32(46)};
}

struct DepthCase {
    const char* name;
    const char* Fixture; // "" for a fresh object that loaded nothing
    int bits;            // depth of the next frame file
};

class FrameDepth : public ::testing::TestWithParam<DepthCase> {
protected:
};

TEST_P(FrameDepth, NextFrameFileTakesTheRecordedDepth) {
    const DepthCase& c = GetParam();
    PictureLoader io;
    Raster picture = MakePattern(kSourceWidth, kSourceHeight, 3);
    if (*c.Fixture) {
        const auto file = MakeFixture(Case(c.Fixture));
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(io.loadFromFile(file, picture));
    }
    TempDir dir;
    const auto frame = dir / "gf0.bmp";
    io.saveToBmpFile(frame, picture);
    const auto bytes = ReadAll(frame);
    const BmpFacts f = Facts(bytes);
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_EQ(f.Compression, 0);
    EXPECT_EQ(f.ColoursUsed, c.bits <= 8 ? 1 << c.bits : 0);
    EXPECT_EQ(std::vector<int>(bytes.begin() + 38, bytes.begin() + 46), std::vector<int>(8, 0)); // no resolution
    EXPECT_EQ(int(io.params.palette.size()) > 0, c.bits <= 8);
    // ImageMagick reads the frame file to the colours our own reader gives.
    ASSERT_TRUE(Sh("convert bmp:" + Quote(frame) + " -depth 8 ppm:" + Quote(dir / "ref.ppm")));
    EXPECT_EQ(MaxDifference(LoadBmpFile(frame), ReadRawPnm(dir / "ref.ppm")), 0);
    // Reduced pictures stay near the loaded one: the palette came from its colours.
    if (c.bits == 8) {
        const Raster back = As24(LoadBmpFile(frame));
        double sum = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int i = 0; i < 3 * back.width(); ++i) sum += std::abs(back.scanLine(y)[i] - picture.scanLine(y)[i]);
        EXPECT_LT(sum / (3.0 * back.width() * back.height()), 20.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, FrameDepth,
    ::testing::Values(DepthCase{"fresh_object_writes_24_bits", "", 24},
                      DepthCase{"gif_256_colours_gives_8_bits", "gif_256", 8},
                      DepthCase{"grey_jpeg_gives_8_bits", "jpeg_grey", 8},
                      DepthCase{"colour_jpeg_gives_24_bits", "jpeg_rgb", 24},
                      DepthCase{"palette_bmp_gives_24_bits", "bmp_palette8", 24},
                      DepthCase{"bilevel_bmp_gives_24_bits", "bmp_bilevel", 24},
                      DepthCase{"gif_16_colours_gives_4_bits", "gif_16_interlaced", 4},
                      DepthCase{"g4_fax_gives_1_bit", "tiff_g4", 1},
                      DepthCase{"palette_pcx_gives_8_bits", "pcx_palette8", 8},
                      DepthCase{"rgb_png_gives_24_bits", "png_rgb8", 24},
                      DepthCase{"rgba_png_gives_24_bits", "png_rgba", 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDepth, RunLengthOnlyAt4And8Bits) {
    PictureParams p;
    p.bmpCompression = 1;
    const Raster picture = MakePattern(9, 5, 2);
    for (auto [bps, spp, bits, rle] : {std::tuple{8, 1, 8, 1}, {4, 1, 4, 2}, {8, 3, 24, 0}, {1, 1, 1, 0}}) {
        p.bitsPerSample = bps;
        p.samplesPerPixel = spp;
        MemoryStream s;
        WriteBmpWithParams(s, picture, p);
        const BmpFacts f = Facts(s.data());
        EXPECT_EQ(f.bits, bits);
        EXPECT_EQ(f.Compression, rle) << bits;
        // The core reader and ImageMagick agree on what was written.
        TempDir dir;
        WriteAll(dir / "x.bmp", s.data());
        ASSERT_TRUE(Sh("convert bmp:" + Quote(dir / "x.bmp") + " -depth 8 ppm:" + Quote(dir / "x.ppm")));
        EXPECT_EQ(MaxDifference(DecodeBmp(s.data().data(), s.data().size()), ReadRawPnm(dir / "x.ppm")), 0);
    }
    // "65536" colours (5 bits x 3 samples) is a 24-bit file.
    p.bitsPerSample = 5;
    p.samplesPerPixel = 3;
    EXPECT_EQ(BmpDepthFor(p), 24);
}

// Only red and blue: blue (brightness 20) is darker than red (54), so it is entry 0.
TEST(BlackWhite, TwoColoursKeepThemDarkerFirst) {
    Raster b(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = b.scanLine(y) + 3 * x;
            const bool red = (x + y) % 2 == 0; // red is met first
            p[0] = red ? 0 : 255, p[1] = 0, p[2] = red ? 255 : 0;
        }
    PictureLoader io;
    io.params.bitsPerSample = 1;
    io.params.samplesPerPixel = 1;
    TempDir dir;
    io.saveToBmpFile(dir / "bw.bmp", b);
    const auto f = ReadAll(dir / "bw.bmp");
    EXPECT_EQ(Facts(f).bits, 1);
    // Colour table at 54: blue, green, red, 0 per entry.
    EXPECT_EQ(std::vector<int>(f.begin() + 54, f.begin() + 62), (std::vector<int>{255, 0, 0, 0, 0, 0, 255, 0}));
    const Raster back = LoadBmpFile(dir / "bw.bmp");
    EXPECT_EQ(back.pixelIndex(0, 0), 1); // red
    EXPECT_EQ(back.pixelIndex(1, 0), 0); // blue
    ASSERT_EQ(io.params.palette.size(), 2u);
    EXPECT_EQ(io.params.palette[0], (BgrTriple{255, 0, 0}));
}

// Three or more colours, or one: ordered dither against B[x mod 8][y mod 8]. Grey 40
// gives v = 4000 div 400 = 10: (0, 2) has B = 8 < 10 (white), (2, 0) has B = 12 (black).
TEST(BlackWhite, OneColourIsOrderedDithered) {
    Raster b(8, 8);
    for (int y = 0; y < 8; ++y) std::fill_n(b.scanLine(y), 24, std::uint8_t(40));
    const Raster bw = ConvertToBlackWhite(b);
    EXPECT_EQ(bw.palette(), (std::vector<Rgb>{kBlack, kWhite}));
    EXPECT_EQ(bw.pixelIndex(0, 0), 1);
    EXPECT_EQ(bw.pixelIndex(0, 2), 1);
    EXPECT_EQ(bw.pixelIndex(2, 0), 0);
    int white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) white += bw.pixelIndex(x, y);
    EXPECT_EQ(white, 10); // thresholds 0..9 are below 10
}

TEST(Loader, ExtensionEdgeCases) {
    TempDir dir;
    const auto jpg = MakeFixture(Case("jpeg_rgb"));
    ASSERT_FALSE(jpg.empty());
    std::filesystem::copy_file(jpg, dir / "SHOUT.JPG");
    PictureLoader io;
    Raster lower, upper;
    ASSERT_TRUE(io.loadFromFile(jpg, lower));
    ASSERT_TRUE(io.loadFromFile(dir / "SHOUT.JPG", upper));
    EXPECT_EQ(io.params.samplesPerPixel, 3); // recorded by the JPEG decoder
    EXPECT_TRUE(lower.samePixels(upper));

    // An unknown extension loads nothing, raises nothing, sets the aborted flag.
    std::filesystem::copy_file(jpg, dir / "photo.xyz");
    Raster keep = MakePattern(3, 3, 1), before = keep;
    io.params.bitsPerSample = 1;
    EXPECT_FALSE(io.loadFromFile(dir / "photo.xyz", keep));
    EXPECT_TRUE(io.aborted);
    EXPECT_TRUE(keep.samePixels(before));
    EXPECT_FALSE(LoadPictureFile(dir / "photo.xyz").has_value());

    // A frame file copied under .dib loads like the .bmp.
    const Raster frame = MakePattern(5, 4, 9);
    SaveBitmapFile(dir / "gf3.bmp", frame);
    std::filesystem::copy_file(dir / "gf3.bmp", dir / "gf3.dib");
    const auto a = LoadPictureFile(dir / "gf3.bmp"), b = LoadPictureFile(dir / "gf3.dib");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->samePixels(frame));
    EXPECT_TRUE(b->samePixels(frame));

    EXPECT_EQ(PictureFormatOf("x.g3f"), PictureFormat::Tiff);
    EXPECT_EQ(PictureFormatOf("x.PnG"), PictureFormat::Png);
    EXPECT_EQ(PictureFormatOf(".png"), PictureFormat::Png);
    EXPECT_EQ(PictureFormatOf("archive.png.gz"), PictureFormat::None);
    EXPECT_EQ(PictureFormatOf("noextension"), PictureFormat::None);
}

// A load starts from fresh parameters: nothing of the previous file survives it.
TEST(Loader, EveryLoadResetsTheParameters) {
    const auto gif = MakeFixture(Case("gif_256")), bmp = MakeFixture(Case("bmp_rgb"));
    PictureLoader io;
    Raster b;
    ASSERT_TRUE(io.loadFromFile(gif, b));
    EXPECT_EQ(io.params.samplesPerPixel, 1);
    EXPECT_FALSE(io.params.palette.empty());
    ASSERT_TRUE(io.loadFromFile(bmp, b));
    EXPECT_EQ(io.params.bitsPerSample, 8);
    EXPECT_EQ(io.params.samplesPerPixel, 3);
    EXPECT_TRUE(io.params.palette.empty());
}

} // namespace
} // namespace kv::test

namespace kv::test {
namespace {

// Decoders record the file's resolution; frame files still carry none.
TEST(Loader, ResolutionIsRecordedNotWrittenToFrames) {
    TempDir dir;
    WritePpm(dir / "src.ppm", MakePattern(8, 6, 2));
    for (const char* name : {"r.jpg", "r.png", "r.tif", "r.pcx", "r.bmp"}) {
        ASSERT_TRUE(Sh("convert " + Quote(dir / "src.ppm") + " -units PixelsPerInch -density 150 " + Quote(dir / name)));
        PictureLoader io;
        Raster b;
        ASSERT_TRUE(io.loadFromFile(dir / name, b));
        EXPECT_EQ(io.params.dpiX, 150) << name;
        EXPECT_EQ(io.params.dpiY, 150) << name;
        io.saveToBmpFile(dir / "frame.bmp", b);
        const auto f = ReadAll(dir / "frame.bmp");
        EXPECT_EQ(std::vector<int>(f.begin() + 38, f.begin() + 46), std::vector<int>(8, 0)) << name;
        EXPECT_EQ(io.params.dpiX, 150) << name;
    }
}

} // namespace
} // namespace kv::test
