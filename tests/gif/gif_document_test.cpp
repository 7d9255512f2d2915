// The GIF document model and writer: the exact file Save GIF writes, giflib reading every
// file we write, the version and packed-byte rules, screen growth warnings.
#include "tests/gif/giflib_oracle.h"
#include "gif/gif_animation.h"
#include "gif/gif_document.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the document to a memory stream and returns every byte.
Bytes Save(GifDocument& doc) {
    MemoryStream s;
    doc.saveToStream(s);
    return s.data();
}

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }

// Length of an image-data block starting at `at` (code size byte to terminator), checking
// that every sub-block but the last is full.
std::size_t BlockLength(const Bytes& b, std::size_t at, int fullSize) {
    // p starts past the minimum code size byte at `at`.
    std::size_t p = at + 1;
    std::vector<int> sizes;
    while (b[p] != 0) {
        sizes.push_back(b[p]);
        p += b[p] + 1u;
    }
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], fullSize);
    // The length counts the code size byte, each sub-block with its length byte, and the zero
    // terminator.
    return p + 1 - at;
}

// Two frames at delay 7: a 13-byte header with packed 0x77 (no global table, resolution and size
// fields both 7), the NETSCAPE2.0 loop block with count 0, then per frame a graphic control
// extension, a descriptor with a 256-entry local table and 8-bit data, and the trailer as the last
// byte.
TEST(GifWriter, SaveGifWritesTheDocumentedLayout) {
    const int W = 37, H = 23;
    const std::uint16_t D = 7;
    std::vector<Raster> frames = {test::MakePattern(W, H, 1), test::MakePattern(W, H, 2)};
    auto doc = NewAnimationDocument();
    for (const auto& f : frames) AddAnimationFrame(*doc, f, D);
    Bytes b = Save(*doc);

    Bytes head = {'G', 'I', 'F', '8', '9', 'a', W, 0, H, 0, 0x77, 0, 0};
    EXPECT_EQ(Slice(b, 0, 13), head);
    Bytes loop = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0, 0, 0};
    EXPECT_EQ(Slice(b, 13, loop.size()), loop);
    std::size_t p = 13 + loop.size();
    for (int i = 0; i < 2; ++i) {
        // Packed byte 0 and transparent index 0; the delay is the little-endian word after the
        // packed byte.
        Bytes gce = {0x21, 0xF9, 0x04, 0x00, D, 0, 0x00, 0x00};
        EXPECT_EQ(Slice(b, p, 8), gce) << i;
        p += 8;
        // 0x87: local table present, not interlaced, size field 7, so 2^(7+1) = 256 entries.
        Bytes desc = {0x2C, 0, 0, 0, 0, W, 0, H, 0, 0x87};
        EXPECT_EQ(Slice(b, p, 10), desc) << i;
        p += 10;
        // 768 bytes: the 256 palette entries of the reduction, in order.
        const GifColorTable& map = (*doc)[i].colorMap;
        ASSERT_EQ(map.count(), 256);
        EXPECT_EQ(Slice(b, p, 768), map.triples());
        p += 768;
        EXPECT_EQ(b[p], 8) << "minimum code size";
        p += BlockLength(b, p, 255);
    }
    EXPECT_EQ(b[p], 0x3B);
    EXPECT_EQ(p + 1, b.size());

    // giflib reads exactly our indices and tables.
    auto g = test::GiflibDecode(b);
    ASSERT_TRUE(g.ok) << g.error;
    ASSERT_EQ(g.images.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g.images[i].pixels, (*doc)[i].pixels);
        EXPECT_EQ(g.images[i].localMap, (*doc)[i].colorMap.triples());
    }
}

// Five entries round up to a table of 8 (size field 2), and with no extension the header says 87a.
// The descriptor follows the 13-byte header at 13, its packed byte at 22 is 0x82, the 24 table
// bytes start at 23 with the last three entries zero, and the code size at 47 is 3.
TEST(GifWriter, FiveColourMapIsPaddedToEightAndDocumentIs87a) {
    GifDocument doc;
    Raster bmp(3, 2, PixelFormat::Indexed8);
    bmp.palette() = {MakeRgb(1, 2, 3), MakeRgb(4, 5, 6), MakeRgb(7, 8, 9), MakeRgb(10, 11, 12), MakeRgb(13, 14, 15)};
    // Row 0 holds 0,1,2 and row 1 holds 4,3,2.
    for (int x = 0; x < 3; ++x) bmp.scanLine(0)[x] = std::uint8_t(x), bmp.scanLine(1)[x] = std::uint8_t(4 - x);
    doc.add(bmp);
    Bytes b = Save(doc);
    EXPECT_EQ(Slice(b, 0, 6), (Bytes{'G', 'I', 'F', '8', '7', 'a'}));
    EXPECT_EQ(b[10], 0x22) << "resolution 2, size bits 2, no global table";
    EXPECT_EQ(b[13], 0x2C);
    EXPECT_EQ(b[22], 0x82);
    Bytes table = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Slice(b, 23, 24), table);
    EXPECT_EQ(b[47], 3) << "code size of a 3-bit map";
    auto g = test::GiflibDecode(b);
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_EQ(g.images[0].pixels, (Bytes{0, 1, 2, 4, 3, 2}));
}

// 1-bit and 4-bit rasters are written with one index per pixel, and their local tables keep 2 and
// 16 entries (6 and 48 bytes).
TEST(GifWriter, OneAndFourBitBitmapsAreUnpacked) {
    GifDocument doc;
    Raster one(10, 3, PixelFormat::Indexed1), four(5, 2, PixelFormat::Indexed4);
    one.palette() = {MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)};
    four.palette().clear();
    for (int i = 0; i < 16; ++i) four.palette().push_back(MakeRgb(std::uint8_t(i * 16), 0, 0));
    Bytes onePx, fourPx;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            one.setPixelIndex(x, y, (x + y) % 3 == 0);
            onePx.push_back(std::uint8_t((x + y) % 3 == 0));
        }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            four.setPixelIndex(x, y, (x * 3 + y * 7) % 16);
            fourPx.push_back(std::uint8_t((x * 3 + y * 7) % 16));
        }
    doc.add(one);
    doc.add(four);
    auto g = test::GiflibDecode(Save(doc));
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_EQ(g.images[0].pixels, onePx);
    EXPECT_EQ(g.images[0].localMap, (Bytes{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(g.images[1].pixels, fourPx);
    EXPECT_EQ(g.images[1].localMap.size(), 48u);
}

// An empty raster gives a 0 x 0 screen and no descriptor; the comment still goes out as one 2-byte
// sub-block, and the extension makes the header 89a.
TEST(GifWriter, EmptyImageWritesOnlyItsExtensions) {
    GifDocument doc;
    doc.add(Raster());
    doc[0].addExtension<GifCommentExtension>().text = {"hi"};
    Bytes b = Save(doc);
    Bytes expected = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0x21, 0xFE, 2, 'h', 'i', 0, 0x3B};
    EXPECT_EQ(b, expected);
}

// An empty document throws before writing a byte, and saving to an existing file leaves its bytes
// as they were.
TEST(GifWriter, EmptyDocumentIsRefusedWithoutWritingAnything) {
    GifDocument doc;
    MemoryStream s;
    try {
        doc.saveToStream(s);
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
    EXPECT_EQ(s.size(), 0u);
    test::TempDir dir;
    test::WriteAll(dir / "keep.gif", {1, 2, 3});
    EXPECT_THROW(doc.saveToFile(dir / "keep.gif"), GifError);
    EXPECT_EQ(test::ReadAll(dir / "keep.gif"), (Bytes{1, 2, 3}));
}

// The first frame sets the screen to 20 x 10 and a smaller one changes nothing; a wider one raises
// both warnings and widens the screen to 25, while the height stays 10 because 9 fits.
TEST(GifWriter, ScreenGrowsWithWarnings) {
    GifDocument doc;
    std::vector<std::string> warnings;
    doc.onWarning = [&](const void*, GifSeverity, const std::string& m) { warnings.push_back(m); };
    doc.add(test::MakePattern(20, 10));
    EXPECT_TRUE(warnings.empty());
    doc.add(test::MakePattern(15, 8));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(doc.screenWidth(), 20);
    doc.add(test::MakePattern(25, 9));
    EXPECT_EQ(warnings, (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
    EXPECT_EQ(doc.screenWidth(), 25);
    EXPECT_EQ(doc.screenHeight(), 10);
}

// With no reduction a 24-bit frame of more than 256 colours overflows, and the failed add leaves
// neither a frame nor a screen size.
TEST(GifWriter, ColourOverflowLeavesTheDocumentUnchanged) {
    GifDocument doc;
    doc.reduction = ReductionMethod::None; // 24-bit frames keep their colours: more than 256 overflow
    try {
        doc.add(test::MakePattern(40, 40));
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Color table overflow");
    }
    EXPECT_EQ(doc.count(), 0);
    EXPECT_EQ(doc.screenWidth(), 0);
}

// The map has 3 entries, so index 3 is out of range: it warns and the stored index becomes 0.
TEST(GifWriter, TransparentIndexBeyondTheMapWarnsAndStoresZero) {
    GifDocument doc;
    std::vector<std::string> warnings;
    doc.onWarning = [&](const void*, GifSeverity, const std::string& m) { warnings.push_back(m); };
    Raster bmp(2, 2, PixelFormat::Indexed8);
    bmp.palette() = {MakeRgb(0, 0, 0), MakeRgb(9, 9, 9), MakeRgb(255, 0, 0)};
    doc.add(bmp);
    // addExtension also records the graphic control extension on the frame.
    auto& gce = doc[0].addExtension<GifGraphicControlExtension>();
    EXPECT_EQ(doc[0].graphicControlExtension, &gce);
    gce.setTransparentColor(3);
    EXPECT_EQ(gce.transparentColorIndex, 0);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Invalid color index"}));
    // Setting the flag on the extension shows in the frame's transparent field.
    gce.setTransparent(true);
    EXPECT_TRUE(doc[0].transparent);
}

// A copy made by assign writes the same bytes, including a comment string of 300 characters,
// longer than one 255-byte sub-block.
TEST(GifWriter, CopyWritesTheSameBytes) {
    auto doc = NewAnimationDocument();
    for (unsigned i = 0; i < 3; ++i) AddAnimationFrame(*doc, test::MakePattern(16, 12, i), 9);
    (*doc)[1].addExtension<GifCommentExtension>().text = {"one", std::string(300, 'x')};
    GifDocument copy;
    copy.assign(*doc);
    EXPECT_EQ(Save(copy), Save(*doc));
}

} // namespace
} // namespace kv
