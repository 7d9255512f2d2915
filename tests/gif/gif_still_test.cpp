// The picture loader's GIF still reader: hand-built files (LZW codes written by the test's
// own code writer) load to the expected colours and recorded parameters, the data goes
// through the still coder's decoder, and bad files end in a LoadError that says what is wrong.
#include "tests/gif/code_stream.h"
#include "core/errors.h"
#include "formats/picture_loader.h"
#include "formats/gif/gif_still_reader.h"
#include "gif/gif_document.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
Bytes Le16(int v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }

// Header and logical screen; `tableBits` 0 for no global table, whose entries are
// (i*40, i*40+1, i*40+2).
Bytes Screen(const char* signature, int w, int h, int tableBits, int background) {
    Bytes b(signature, signature + 6);
    Append(b, Le16(w));
    Append(b, Le16(h));
    b.push_back(std::uint8_t(tableBits ? 0x80 | (tableBits - 1) : 0));
    b.push_back(std::uint8_t(background));
    b.push_back(0);
    for (int i = 0; i < (tableBits ? 1 << tableBits : 0); ++i)
        Append(b, {std::uint8_t(i * 40), std::uint8_t(i * 40 + 1), std::uint8_t(i * 40 + 2)});
    return b;
}

Bytes TransparentControl(int index) { return {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(index), 0}; }

// Descriptor, an optional local table of 2 entries (200,0,0), (0,0,200), and the image
// data of `pixels` as literal codes.
Bytes Image(int left, int top, int w, int h, bool localTable, const Bytes& pixels) {
    Bytes b{0x2C};
    Append(b, Le16(left));
    Append(b, Le16(top));
    Append(b, Le16(w));
    Append(b, Le16(h));
    b.push_back(localTable ? 0x80 : 0);
    if (localTable) Append(b, {200, 0, 0, 0, 0, 200});
    test::GifCodeWriter codes(2);
    codes.put(4);
    for (std::uint8_t p : pixels) codes.put(p);
    codes.put(5);
    Append(b, codes.block());
    return b;
}

struct StillCase {
    const char* name;
    Bytes file;
    std::vector<Rgb> expected; // the picture's pixels, rows from the top
    int bits, paletteCount;
    BgrTriple background, transparentColor;
    bool transparent;
    int left, top;
    const char* version;
};

Rgb Global(int i) { return MakeRgb(std::uint8_t(i * 40), std::uint8_t(i * 40 + 1), std::uint8_t(i * 40 + 2)); }
BgrTriple Bgr(Rgb c) { return {BlueOf(c), GreenOf(c), RedOf(c)}; }

std::vector<StillCase> StillCases() {
    std::vector<StillCase> cases;
    {
        Bytes f = Screen("GIF89a", 5, 4, 2, 1);
        Append(f, {0x21, 0xFE, 2, 'h', 'i', 0}); // a comment first
        Append(f, TransparentControl(3));
        Append(f, Image(2, 1, 2, 2, false, {0, 1, 2, 3}));
        f.push_back(0x3B);
        cases.push_back({"GlobalTableWithTransparency", f, {Global(0), Global(1), Global(2), Global(3)}, 2, 4,
                         Bgr(Global(1)), Bgr(Global(3)), true, 2, 1, "GIF89a"});
    }
    {
        Bytes f = Screen("GIF87a", 2, 1, 2, 2);
        Append(f, Image(0, 0, 2, 1, true, {1, 0}));
        f.push_back(0x3B);
        cases.push_back({"LocalTableBeforeGlobal", f, {MakeRgb(0, 0, 200), MakeRgb(200, 0, 0)}, 1, 2,
                         Bgr(Global(2)), {}, false, 0, 0, "GIF87a"});
    }
    {
        Bytes f = Screen("GIF89a", 3, 1, 0, 0);
        Append(f, Image(0, 0, 3, 1, false, {0, 3, 2}));
        f.push_back(0x3B);
        cases.push_back({"NoTableGivesGreyRamp", f, {MakeRgb(0, 0, 0), MakeRgb(3, 3, 3), MakeRgb(2, 2, 2)}, 8, 256,
                         {}, {}, false, 0, 0, "GIF89a"});
    }
    {
        // Only the first image is read: a second one announcing 60000 x 60000 over no
        // data, which the whole-document load refuses, does not stop the still.
        Bytes f = Screen("GIF89a", 2, 1, 2, 0);
        Append(f, Image(0, 0, 2, 1, false, {3, 2}));
        Append(f, {0x2C, 0, 0, 0, 0, 0x60, 0xEA, 0x60, 0xEA, 0, 2, 0});
        f.push_back(0x3B);
        cases.push_back({"LaterImagesAreNotRead", f, {Global(3), Global(2)}, 2, 4, Bgr(Global(0)), {}, false, 0, 0,
                         "GIF89a"});
    }
    {
        // An extension of a label nobody defined is stepped over, as other viewers do.
        Bytes f = Screen("GIF89a", 2, 1, 2, 0);
        Append(f, {0x21, 0x42, 3, 'a', 'b', 'c', 1, 'd', 0});
        Append(f, Image(0, 0, 2, 1, false, {1, 3}));
        f.push_back(0x3B);
        cases.push_back({"UnknownExtensionIsSkipped", f, {Global(1), Global(3)}, 2, 4, Bgr(Global(0)), {}, false, 0, 0,
                         "GIF89a"});
    }
    return cases;
}

class GifStillLoads : public testing::TestWithParam<StillCase> {};

TEST_P(GifStillLoads, ColoursAndRecordedParameters) {
    const StillCase& c = GetParam();
    PictureLoader io;
    Raster out;
    ASSERT_TRUE(io.loadFromMemory("x.gif", c.file.data(), c.file.size(), out));
    ASSERT_EQ(std::size_t(out.width()) * std::size_t(out.height()), c.expected.size());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const std::uint8_t* p = out.scanLine(y) + 3 * x;
            const Rgb want = c.expected[std::size_t(y * out.width() + x)];
            EXPECT_EQ(MakeRgb(p[2], p[1], p[0]), want) << x << "," << y;
        }
    const PictureParams& p = io.params;
    EXPECT_EQ(p.bitsPerSample, c.bits);
    EXPECT_EQ(p.samplesPerPixel, 1);
    EXPECT_EQ(p.paletteCount, c.paletteCount);
    EXPECT_EQ(int(p.palette.size()), c.paletteCount);
    EXPECT_EQ(p.gifBackground, c.background);
    EXPECT_EQ(p.gifTransparent, c.transparent);
    EXPECT_EQ(p.gifTransparentColor, c.transparentColor);
    EXPECT_EQ(p.gifImageLeft, c.left);
    EXPECT_EQ(p.gifImageTop, c.top);
    EXPECT_EQ(p.gifVersion, c.version);
}

INSTANTIATE_TEST_SUITE_P(Files, GifStillLoads, testing::ValuesIn(StillCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The image data goes to the still coder's decoder, which gives up quietly
// where the document's decoder refuses the file (a minimum code size of 12): the picture
// keeps its first colour.
TEST(GifStill, DecodesThroughTheStillCoder) {
    Bytes f = Screen("GIF89a", 3, 2, 2, 0);
    Append(f, {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 12, 0, 0x3B});
    GifDocument doc;
    MemoryStream stream(f);
    EXPECT_THROW(doc.loadFromStream(stream), GifError);
    PictureParams params;
    const Raster out = DecodeGifStill(f.data(), f.size(), params);
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t* p = out.scanLine(i / 3) + 3 * (i % 3);
        EXPECT_EQ(MakeRgb(p[2], p[1], p[0]), Global(0)) << i;
    }
}

struct BadCase {
    const char* name;
    Bytes file;
    const char* message; // the whole LoadError text
};

std::vector<BadCase> BadCases() {
    Bytes good = Screen("GIF89a", 2, 1, 2, 0);
    Append(good, Image(0, 0, 2, 1, false, {1, 2}));
    good.push_back(0x3B);
    Bytes commentOnly = Screen("GIF89a", 2, 1, 2, 0);
    Append(commentOnly, {0x21, 0xFE, 1, 'x', 0, 0x3B});
    Bytes unknownLabel = Screen("GIF89a", 2, 1, 2, 0);
    Append(unknownLabel, {0x21, 0x42, 3, 'a', 'b'}); // cut inside its sub-block
    return {
        {"NotAGif", Bytes{'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Invalid GIF file: Invalid GIF signature"},
        {"Empty", Bytes{}, "Invalid GIF file: Invalid GIF signature"},
        {"TableCut", Bytes(good.begin(), good.begin() + 16), "Invalid GIF file: Premature end of data"},
        {"DescriptorCut", Bytes(good.begin(), good.begin() + 30), "Invalid GIF file: Premature end of data"},
        {"NoImage", commentOnly, "Invalid GIF file: no image in the file"},
        {"UnknownExtensionCut", unknownLabel, "Invalid GIF file: Premature end of data"},
    };
}

class GifStillRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(GifStillRefuses, WithALoadError) {
    const BadCase& c = GetParam();
    PictureLoader io;
    Raster out;
    try {
        io.loadFromMemory("x.gif", c.file.data(), c.file.size(), out);
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GifStillRefuses, testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv
