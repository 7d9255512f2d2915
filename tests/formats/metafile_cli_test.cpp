// Metafiles drawn through QPainter (hand-built WMF and EMF files: no installed tool writes
// them), and the CLI's info and convert over the loader's extensions.
#include "tests/formats/formats_test_util.h"
#include "tests/formats/fixtures.h"

#include "formats/bmp/bmp_reader.h"
#include "core/errors.h"
#include "formats/picture_loader.h"
#include "formats/picture_formats.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

namespace kv::test {
namespace {

struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& U16(int x) {
        v.push_back(std::uint8_t(x));
        v.push_back(std::uint8_t(x >> 8));
        return *this;
    }
    Bytes& U32(std::uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
        return *this;
    }
};

Rgb at(const Raster& b, int x, int y) {
    const std::uint8_t* p = b.scanLine(y) + 3 * x;
    return MakeRgb(p[2], p[1], p[0]);
}

// Placeable WMF, 100 x 50 logical units at 96 per inch: a red rectangle without outline,
// a blue line, and a 2 x 2 bitmap stretched to 20 x 20.
std::vector<std::uint8_t> MakeWmf() {
    Bytes b;
    b.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(100).U16(50).U16(96).U32(0).U16(0);
    b.U16(1).U16(9).U16(0x300).U32(0).U16(3).U32(0).U16(0);
    auto record = [&](int fn, std::initializer_list<int> words) {
        b.U32(3 + std::uint32_t(words.size())).U16(fn);
        for (int w : words) b.U16(w);
    };
    record(0x02FC, {0, 0x00FF, 0x0000, 0});   // brush: solid, colour 0x000000FF (red)
    record(0x012D, {0});                       // select brush
    record(0x02FA, {5, 0, 0, 0, 0});           // pen: PS_NULL
    record(0x012D, {1});                       // select pen
    record(0x041B, {40, 60, 10, 10});          // rectangle: bottom, right, top, left
    record(0x02FA, {0, 1, 0, 0x0000, 0x00FF}); // pen: solid blue (0x00FF0000)
    record(0x012D, {2});
    record(0x0214, {45, 5});                   // move to (5, 45)
    record(0x0213, {45, 95});                  // line to (95, 45)
    // STRETCHDIB: rop, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB.
    Bytes dib;
    dib.U32(40).U32(2).U32(2).U16(1).U16(24).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0);
    // Rows bottom-up, 8 bytes each: green, yellow / black, white.
    for (int c : {0x00FF00, 0x00FFFF}) dib.v.insert(dib.v.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    dib.U16(0);
    dib.v.insert(dib.v.end(), {0, 0, 0, 255, 255, 255});
    dib.U16(0);
    b.U32(3 + 11 + std::uint32_t(dib.v.size() / 2)).U16(0x0F43);
    b.U32(0x00CC0020).U16(0).U16(2).U16(2).U16(0).U16(0).U16(20).U16(20).U16(10).U16(70);
    b.v.insert(b.v.end(), dib.v.begin(), dib.v.end());
    record(0x0000, {});
    return b.v;
}

TEST(Metafile, WmfRecordsAreDrawn) {
    const auto bytes = MakeWmf();
    PictureLoader io;
    Raster pic;
    ASSERT_TRUE(io.loadFromMemory("drawing.wmf", bytes.data(), bytes.size(), pic));
    ASSERT_EQ(pic.width(), 100);
    ASSERT_EQ(pic.height(), 50);
    EXPECT_EQ(at(pic, 30, 25), MakeRgb(255, 0, 0));    // inside the rectangle
    EXPECT_EQ(at(pic, 5, 5), MakeRgb(255, 255, 255));  // background
    EXPECT_EQ(at(pic, 50, 45), MakeRgb(0, 0, 255));    // on the line
    EXPECT_EQ(at(pic, 74, 14), MakeRgb(0, 0, 0));      // bitmap, top-left (rows are bottom-up)
    EXPECT_EQ(at(pic, 85, 14), MakeRgb(255, 255, 255));
    EXPECT_EQ(at(pic, 74, 25), MakeRgb(0, 255, 0));
    EXPECT_EQ(at(pic, 85, 25), MakeRgb(255, 255, 0));
    EXPECT_EQ(io.params.samplesPerPixel, 3); // a metafile records nothing
    // Every truncation fails cleanly or draws a part.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Raster out;
        try {
            io.loadFromMemory("drawing.wmf", bytes.data(), n, out);
        } catch (const LoadError&) {
        }
    }
}

TEST(Metafile, EmfRecordsAreDrawn) {
    Bytes b;
    // Header: bounds, frame (0.01 mm), signature, version, bytes, records, handles,
    // reserved, description, palette, device 1000 x 1000 px over 1000 x 1000 mm.
    b.U32(1).U32(88).U32(0).U32(0).U32(99).U32(49).U32(0).U32(0).U32(10000).U32(5000);
    b.U32(0x464D4520).U32(0x10000).U32(0).U32(5).U16(3).U16(0).U32(0).U32(0).U32(0);
    b.U32(1000).U32(1000).U32(1000).U32(1000);
    b.U32(39).U32(24).U32(1).U32(0).U32(0x0000FF00).U32(0); // green brush in slot 1
    b.U32(37).U32(12).U32(1);                               // select it
    b.U32(37).U32(12).U32(0x80000008);                      // NULL_PEN
    b.U32(43).U32(24).U32(20).U32(10).U32(80).U32(40);      // rectangle
    b.U32(14).U32(20).U32(0).U32(16).U32(20);               // EOF
    PictureLoader io;
    Raster pic;
    ASSERT_TRUE(io.loadFromMemory("drawing.EMF", b.v.data(), b.v.size(), pic));
    ASSERT_EQ(pic.width(), 100);
    ASSERT_EQ(pic.height(), 50);
    EXPECT_EQ(at(pic, 50, 25), MakeRgb(0, 255, 0));
    EXPECT_EQ(at(pic, 90, 25), MakeRgb(255, 255, 255));
    EXPECT_EQ(at(pic, 50, 45), MakeRgb(255, 255, 255));
}

// Text needs the GUI application's fonts; the program always has one, so make one here.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "export_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

int DarkPixels(const Raster& b, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += GreenOf(at(b, x, y)) < 128;
    return n;
}

TEST(Metafile, TextIsDrawnWithTheSelectedFontAndColour) {
    EnsureGuiApplication();
    // WMF: font of height -20, text colour black, TEXTOUT "HH" at (10, 10); 100 x 50 units.
    Bytes w;
    w.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(100).U16(50).U16(96).U32(0).U16(0);
    w.U16(1).U16(9).U16(0x300).U32(0).U16(1).U32(0).U16(0);
    w.U32(3 + 9 + 8).U16(0x02FB).U16(std::uint16_t(-20)).U16(0).U16(0).U16(0).U16(700).U16(0).U16(0).U16(0).U16(0);
    w.v.insert(w.v.end(), {'S', 'a', 'n', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.U32(4).U16(0x012D).U16(0);
    w.U32(5).U16(0x0209).U32(0);                        // text colour black
    w.U32(3 + 4).U16(0x0521).U16(2).U16(0x4848).U16(10).U16(10); // TEXTOUT: count, "HH", y, x
    w.U32(3).U16(0);
    PictureLoader io;
    Raster pic;
    ASSERT_TRUE(io.loadFromMemory("t.wmf", w.v.data(), w.v.size(), pic));
    EXPECT_GT(DarkPixels(pic, 10, 10, 60, 35), 20);  // the letters
    EXPECT_EQ(DarkPixels(pic, 0, 36, 100, 50), 0);  // nothing below them
    EXPECT_EQ(DarkPixels(pic, 70, 0, 100, 50), 0);  // nor right of them
}

const FixtureCase& Case(const std::string& name) {
    for (const auto& c : FixtureCases())
        if (name == c.name) return c;
    throw std::runtime_error("no fixture " + name);
}

TEST(Cli, InfoAndConvertTakeEveryLoaderExtension) {
    TempDir dir;
    const std::string cli = KV_CLI;
    std::string out;
    struct Row {
        const char* Fixture;
        const char* Info;
        int BmpBits; // depth convert writes
    };
    for (const Row& r : {Row{"gif_256", "23x15 8", 8}, Row{"jpeg_grey", "23x15 8", 8}, Row{"jpeg_rgb", "23x15 24", 24},
                          Row{"tiff_g3_2d", "23x15 1", 1}, Row{"tga_rgb_rle", "23x15 24", 24},
                          Row{"pbm_plain", "23x15 1", 1}, Row{"j2c_grey", "23x15 8", 8}}) {
        const auto file = MakeFixture(Case(r.Fixture));
        ASSERT_FALSE(file.empty());
        out.clear();
        EXPECT_EQ(kv::test::run(cli + " info " + Quote(file), &out), 0) << r.Fixture;
        EXPECT_EQ(out, std::string(r.Info) + "\n") << r.Fixture;
        const auto bmp = dir / (std::string(r.Fixture) + ".bmp");
        EXPECT_EQ(kv::test::run(cli + " convert " + Quote(file) + " " + Quote(bmp)), 0) << r.Fixture;
        const auto bytes = ReadAll(bmp);
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes[28], r.BmpBits) << r.Fixture;
    }
    // The help of both commands names every extension of the loader's table.
    for (const char* cmd : {" info --help", " convert --help"}) {
        out.clear();
        EXPECT_EQ(kv::test::run(cli + cmd, &out), 0);
        for (const auto& e : PictureExtensions()) EXPECT_NE(out.find(std::string(" ") + e.Extension), std::string::npos) << cmd << e.Extension;
    }
    // Unknown input extension: one line naming the file, exit 1.
    WriteAll(dir / "x.xyz", {1, 2, 3});
    out.clear();
    EXPECT_EQ(kv::test::run(cli + " info " + Quote(dir / "x.xyz") + " 2>&1", &out), 1);
    EXPECT_NE(out.find("x.xyz"), std::string::npos);
    EXPECT_EQ(kv::test::run(cli + " convert " + Quote(dir / "x.xyz") + " " + Quote(dir / "y.bmp") + " 2>/dev/null"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "y.bmp"));
    // A damaged file: exit 1, no output file left behind.
    WriteAll(dir / "bad.png", {137, 80, 78, 71, 13, 10, 26, 10, 0, 0});
    EXPECT_EQ(kv::test::run(cli + " convert " + Quote(dir / "bad.png") + " " + Quote(dir / "bad.bmp") + " 2>/dev/null"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bmp"));
}

} // namespace
} // namespace kv::test
