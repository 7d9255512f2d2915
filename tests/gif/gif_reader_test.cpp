// The GIF reader: files from giflib, ImageMagick and FFmpeg load to giflib's pixels; the
// reader's edge cases; damaged files end in GifError or warnings, never worse.
#include "tests/gif/code_stream.h"
#include "tests/gif/giflib_oracle.h"
#include "gif/gif_animation.h"
#include "gif/gif_document.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Loaded {
    std::unique_ptr<GifDocument> doc = std::make_unique<GifDocument>();
    std::vector<std::string> warnings;
    std::string error; // GifError text, empty when loading succeeded
};

// Warnings are gathered through the document's hook; a GifError is caught and its text kept, and
// in that case the stream must be back at position 0.
Loaded Load(const Bytes& file) {
    Loaded r;
    r.doc->onWarning = [w = &r.warnings](const void*, GifSeverity, const std::string& m) { w->push_back(m); };
    MemoryStream s(file);
    try {
        r.doc->loadFromStream(s);
    } catch (const GifError& e) {
        r.error = e.what();
        EXPECT_EQ(s.position(), 0u) << "a failed load puts the stream back";
    }
    return r;
}

// Our rendering of every non-empty image against giflib's decode of the same file.
void ExpectSameAsGiflib(const Bytes& file) {
    // Needs giflib to read the file and our load to succeed. Empty frames (extensions with no
    // image) are left out so the list lines up with giflib's images. Each image must match in
    // offset, size and indexed-8 pixels row by row, and its palette must hold 256 entries whose
    // first ones equal the local table, or the global one when the image has none.
    auto g = test::GiflibDecode(file);
    ASSERT_TRUE(g.ok) << g.error;
    auto r = Load(file);
    ASSERT_EQ(r.error, "");
    std::vector<GifFrame*> images;
    for (auto& im : r.doc->images)
        if (!im->empty()) images.push_back(im.get());
    ASSERT_EQ(images.size(), g.images.size());
    EXPECT_EQ(r.doc->screenWidth(), g.screenWidth);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto& gi = g.images[i];
        GifFrame& im = *images[i];
        EXPECT_EQ(im.left(), gi.left);
        EXPECT_EQ(im.top(), gi.top);
        ASSERT_EQ(im.width(), gi.width);
        ASSERT_EQ(im.height(), gi.height);
        const Raster* bmp = im.bitmap();
        ASSERT_NE(bmp, nullptr);
        ASSERT_EQ(bmp->pixelFormat(), PixelFormat::Indexed8);
        Bytes px;
        for (int y = 0; y < bmp->height(); ++y) px.insert(px.end(), bmp->scanLine(y), bmp->scanLine(y) + bmp->width());
        EXPECT_EQ(px, gi.pixels) << "image " << i;
        const Bytes& map = gi.localMap.empty() ? g.globalMap : gi.localMap;
        ASSERT_EQ(bmp->palette().size(), 256u);
        for (std::size_t k = 0; k < map.size() / 3; ++k)
            EXPECT_EQ(bmp->palette()[k], MakeRgb(map[3 * k], map[3 * k + 1], map[3 * k + 2])) << "entry " << k;
    }
}

class ReadGiflibFiles : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// The generator is seeded with the bit depth and each index is masked to it. After the comparison
// the file is loaded again and saved, and giflib must find the interlace flag, the pixels and the
// same global table.
TEST_P(ReadGiflibFiles, OneToEightBits) {
    const auto [bits, interlaced] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(bits));
    const int w = 41, h = 29;
    Bytes px(std::size_t(w * h));
    for (auto& p : px) p = std::uint8_t(rng() & ((1u << bits) - 1));
    const Bytes file = test::GiflibEncode(w, h, bits, px, interlaced);
    ExpectSameAsGiflib(file);
    // Written back (global table, interlace bit kept), giflib reads the same pixels.
    auto r = Load(file);
    MemoryStream out;
    r.doc->saveToStream(out);
    auto g = test::GiflibDecode(out.data());
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_EQ(g.images[0].interlaced, interlaced);
    EXPECT_EQ(g.images[0].pixels, px);
    EXPECT_EQ(g.globalMap, test::GiflibDecode(file).globalMap);
}

// Range(1, 9) covers depths 1 to 8, each with and without interlace.
INSTANTIATE_TEST_SUITE_P(bits, ReadGiflibFiles,
                         ::testing::Combine(::testing::Range(1, 9), ::testing::Bool()));

struct ToolCase {
    const char* name;
    const char* tool;
    const char* args; // output file appended
};
class ReadToolFiles : public ::testing::TestWithParam<ToolCase> {};

// Builds the file with the external tool, its output discarded; the command must exit with 0
// before the file is compared with giflib.
TEST_P(ReadToolFiles, LoadsToGiflibsPixels) {
    const auto& c = GetParam();
    KV_REQUIRE_TOOL(c.tool);
    test::TempDir dir;
    const auto out = dir / "t.gif";
    ASSERT_EQ(test::run(std::string(c.tool) + " " + c.args + " " + test::Quote(out) + " >/dev/null 2>&1"), 0);
    ExpectSameAsGiflib(test::ReadAll(out));
}

// An interlaced picture with a comment, several frames with local tables and a loop count, two
// colours, page offsets inside a larger screen, and animated output with and without looping.
INSTANTIATE_TEST_SUITE_P(
    Tools, ReadToolFiles,
    ::testing::Values(
        ToolCase{"MagickInterlacedComment", "convert",
                  "-size 48x32 plasma:fractal -seed 3 -comment 'made by a test' -interlace GIF"},
        ToolCase{"MagickFramesLocalTablesLoop", "convert",
                  "-seed 4 -delay 10 -size 40x30 plasma:red-blue -size 40x30 gradient:green-yellow "
                  "-size 20x10 xc:navy -loop 3 +map"},
        ToolCase{"MagickTwoColours", "convert", "-size 33x21 pattern:checkerboard -colors 2"},
        ToolCase{"MagickPageOffsets", "convert",
                  "-size 50x40 xc:white \\( -size 10x8 xc:red -repage +12+9 \\) -loop 0"},
        ToolCase{"FfmpegTestsrc", "ffmpeg",
                  "-v error -f lavfi -i testsrc=size=64x48:rate=5 -frames:v 4 -loop 0 -y"},
        ToolCase{"FfmpegNoLoop", "ffmpeg",
                  "-v error -f lavfi -i mandelbrot=size=40x30:rate=5 -frames:v 3 -loop -1 -y"}),
    [](const auto& info) { return std::string(info.param.name); });

// A small GIF built by hand: 4x2, 2-bit global table, optional pieces around one image.
struct GifBuilder {
    Bytes b;
    explicit GifBuilder(int sw = 4, int sh = 2, bool global = true, const char* version = "89a") {
        // The three version bytes after GIF are copied as given, so tests can pass odd ones.
        b = {'G', 'I', 'F', std::uint8_t(version[0]), std::uint8_t(version[1]), std::uint8_t(version[2])};
        U16(sw);
        U16(sh);
        // 0x91: global table, resolution field 1, size field 1, so 4 entries; 0x11 is the same
        // without the table. The next two bytes, background index and aspect ratio, are 0.
        b.push_back(global ? 0x91 : 0x11);
        b.push_back(0);
        b.push_back(0);
        if (global)
            for (int i = 0; i < 4; ++i) b.insert(b.end(), {std::uint8_t(i * 60), std::uint8_t(i), std::uint8_t(255 - i)});
    }
    // Little-endian 16-bit value, as every GIF word is stored.
    void U16(int v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    }
    GifBuilder& raw(const Bytes& x) {
        b.insert(b.end(), x.begin(), x.end());
        return *this;
    }
    // Image of w x h with pixels 0,1,2,3,... coded by the test's code writer.
    GifBuilder& image(int w = 4, int h = 2, int left = 0, int top = 0, int codes = -1) {
        b.push_back(0x2C);
        U16(left);
        U16(top);
        U16(w);
        U16(h);
        // Packed 0: no local table, not interlaced.
        b.push_back(0);
        // Code size 2: clear is 4 and end is 5.
        test::GifCodeWriter cw(2);
        cw.put(4);
        // codes lets the data hold fewer or more pixels than the descriptor declares; a negative
        // value means exactly w x h.
        const int n = codes < 0 ? w * h : codes;
        for (int i = 0; i < n; ++i) {
            cw.put(i % 4);
            if (i % 4 == 3) cw.put(4); // keep every code a literal
        }
        cw.put(5);
        return raw(cw.block());
    }
    // Returns a copy with the trailer, so the builder can keep adding blocks.
    Bytes end() {
        Bytes x = b;
        x.push_back(0x3B);
        return x;
    }
};

TEST(GifReader, HandBuiltFilesMatchGiflib) {
    Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};
    Bytes plain = {0x21, 0x01, 12, 0, 0, 0, 0, 4, 0, 2, 0, 1, 1, 0, 1, 5, 'h', 'e', 'l', 'l', 'o', 0};
    Bytes loop = {0x21, 0xFF, 11, 'A', 'N', 'I', 'M', 'E', 'X', 'T', 'S', '1', '.', '0', 3, 1, 5, 0, 0};
    auto file = GifBuilder().raw(comment).raw(plain).raw(loop).image().image(2, 1, 1, 1).end();
    ExpectSameAsGiflib(file);
    auto r = Load(file);
    ASSERT_EQ(r.doc->count(), 2);
    auto& ext = r.doc->images[0]->extensions;
    ASSERT_EQ(ext.size(), 3u);
    auto* c = dynamic_cast<GifCommentExtension*>(ext[0].get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text, (std::vector<std::string>{"abc", "de"}));
    auto* t = dynamic_cast<GifTextExtension*>(ext[1].get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, (std::vector<std::string>{"hello"}));
    auto* l = dynamic_cast<GifLoopExtension*>(ext[2].get());
    ASSERT_NE(l, nullptr) << "ANIMEXTS1.0 is read as a loop extension";
    EXPECT_EQ(l->loops, 5);
    EXPECT_TRUE(r.warnings.empty());
}

TEST(GifReader, DeferredClearAndSeveralLoopExtensionsMatchGiflib) {
    // An 8-bit image whose dictionary fills up and then goes on with 12-bit codes.
    test::GifCodeWriter w(8);
    w.put(256);
    int n = 0;
    for (int k = 0; w.nextFree() < 4096; ++k, ++n) w.put(k & 0xFF);
    // At least 60 more literals, then on to a multiple of 64, so the picture is a whole number of
    // 64-pixel rows.
    for (int i = 0; i < 60 || n % 64 != 0; ++i, ++n) w.put(i & 0xFF);
    w.put(257);
    const int width = 64, height = n / width;
    // 0xF7: global table of 256 entries.
    Bytes file = {'G', 'I', 'F', '8', '9', 'a', width, 0, std::uint8_t(height), 0, 0xF7, 0, 0};
    for (int i = 0; i < 256; ++i) file.insert(file.end(), {std::uint8_t(i), std::uint8_t(255 - i), 7});
    Bytes loop = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 2, 0, 0};
    // Two images share the same block, each preceded by a loop extension with count 2, and each
    // must keep it as its first extension.
    for (int copy = 0; copy < 2; ++copy) {
        file.insert(file.end(), loop.begin(), loop.end());
        file.insert(file.end(), {0x2C, 0, 0, 0, 0, width, 0, std::uint8_t(height), 0, 0});
        auto block = w.block();
        file.insert(file.end(), block.begin(), block.end());
    }
    file.push_back(0x3B);
    ExpectSameAsGiflib(file);
    auto r = Load(file);
    ASSERT_EQ(r.doc->count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* l = dynamic_cast<GifLoopExtension*>((*r.doc)[i].extensions[0].get());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->loops, 2);
    }
}

// Four bytes before the signature are skipped and a version of x1z loads, both with the same
// pixels as the plain file.
TEST(GifReader, LeadingBytesAndOddVersionsLoad) {
    Bytes plain = GifBuilder().image().end();
    Bytes junk = {1, 2, 3, 4};
    junk.insert(junk.end(), plain.begin(), plain.end());
    auto a = Load(plain), b = Load(junk), c = Load(GifBuilder(4, 2, true, "x1z").image().end());
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(b.error, "");
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(b.doc->images[0]->pixels, a.doc->images[0]->pixels);
    EXPECT_EQ(c.doc->images[0]->pixels, a.doc->images[0]->pixels);
}

// A comment with no image after it, before the trailer, becomes a second, empty frame that holds
// the extension; the first frame still renders 4 pixels wide.
TEST(GifReader, CommentBeforeTheTrailerMakesAnEmptyImage) {
    auto r = Load(GifBuilder().image().raw({0x21, 0xFE, 1, 'x', 0}).end());
    ASSERT_EQ(r.doc->count(), 2);
    EXPECT_TRUE((*r.doc)[1].empty());
    EXPECT_EQ((*r.doc)[1].extensions.size(), 1u);
    EXPECT_FALSE((*r.doc)[0].empty());
    ASSERT_NE((*r.doc)[0].bitmap(), nullptr);
    EXPECT_EQ((*r.doc)[0].bitmap()->width(), 4);
}

// A descriptor of width 0 and height 2 takes the 6 x 3 screen; 18 codes fill it, and the only
// warning is the screen-size one.
TEST(GifReader, ZeroWidthDescriptorTakesTheScreenSize) {
    auto r = Load(GifBuilder(6, 3).image(0, 2, 0, 0, 18).end());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ((*r.doc)[0].width(), 6);
    EXPECT_EQ((*r.doc)[0].height(), 3);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"Image exceeds Logical Screen size"}));
}

// Packed 0x01 sets the transparent flag with index 3; only 3 codes are written, so the other five
// pixels take index 3, and the frame gets a mask.
TEST(GifReader, TransparentIndexFillsWhatTheDataDoesNotReach) {
    Bytes gce = {0x21, 0xF9, 4, 0x01, 0, 0, 3, 0};
    auto r = Load(GifBuilder().raw(gce).image(4, 2, 0, 0, 3).end());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ((*r.doc)[0].pixels, (Bytes{0, 1, 2, 3, 3, 3, 3, 3}));
    EXPECT_TRUE((*r.doc)[0].transparent);
    ASSERT_NE((*r.doc)[0].bitmap(), nullptr);
    EXPECT_FALSE((*r.doc)[0].mask().empty());
}

// The second image at (299, 199) reaches outside the 300 x 200 screen; the screen is not grown and
// the image keeps its offset and size.
TEST(GifReader, ImportKeepsOffsetsAndScreen) {
    auto file = GifBuilder(300, 200).image(4, 2, 10, 20).image(2, 2, 299, 199).end();
    auto r = Load(file);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.doc->screenWidth(), 300);
    EXPECT_EQ(r.doc->screenHeight(), 200);
    ASSERT_EQ(r.doc->count(), 2);
    EXPECT_EQ((*r.doc)[0].left(), 10);
    EXPECT_EQ((*r.doc)[0].top(), 20);
    EXPECT_EQ((*r.doc)[1].left(), 299) << "an image reaching outside the screen loads as it is";
    ASSERT_NE((*r.doc)[1].bitmap(), nullptr);
    EXPECT_EQ((*r.doc)[1].bitmap()->width(), 2);
}

// Three frames of different widths at delay 25: the loaded pixels and delays match, the loop
// extension comes first on frame 0, and saving the loaded document gives the same bytes.
TEST(GifReader, ReadsWhatWeWrite) {
    auto doc = NewAnimationDocument();
    for (unsigned i = 0; i < 3; ++i) AddAnimationFrame(*doc, test::MakePattern(30 + int(i), 20, i), 25);
    MemoryStream s;
    doc->saveToStream(s);
    auto r = Load(s.data());
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.doc->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*r.doc)[i].pixels, (*doc)[i].pixels);
        ASSERT_NE((*r.doc)[i].graphicControlExtension, nullptr);
        EXPECT_EQ((*r.doc)[i].graphicControlExtension->delay, 25);
    }
    EXPECT_NE(dynamic_cast<GifLoopExtension*>((*r.doc)[0].extensions[0].get()), nullptr);
    MemoryStream again;
    r.doc->saveToStream(again);
    EXPECT_EQ(again.data(), s.data()) << "a loaded file saves to the same bytes";
}

struct Damaged {
    const char* name;
    Bytes file;
    std::string error;                 // expected GifError, "" for none
    std::vector<std::string> warnings; // expected warnings (checked when error is "")
};
class DamagedFiles : public ::testing::TestWithParam<Damaged> {};

// Warnings are compared only when the load is expected to succeed.
TEST_P(DamagedFiles, FailCleanly) {
    const auto& c = GetParam();
    auto r = Load(c.file);
    EXPECT_EQ(r.error, c.error);
    if (c.error.empty()) {
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

// A 65535 x 65535 screen with two small images, one at the far corner, must load without error or
// warning.
Bytes WithHugeScreen() { return GifBuilder(65535, 65535).image(4, 2, 3, 3).image(2, 1, 65534, 65534).end(); }

// AbsurdSubBlockCount declares a 255-byte sub-block with only a few bytes behind it;
// UnknownBlockType after the image gives two warnings but no error; NoTrailer leaves the trailer
// off and loads silently; a zero-width image on the huge screen takes its size and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFiles,
    ::testing::Values(
        Damaged{"NotAGif", {'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Invalid GIF signature", {}},
        Damaged{"Empty", {}, "Invalid GIF signature", {}},
        Damaged{"ShortScreenDescriptor", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, "Premature end of data", {}},
        Damaged{"UnknownExtension", GifBuilder().raw({0x21, 0x99, 0}).image().end(), "Unknown extension type", {}},
        Damaged{"AppBlockSizeFive", GifBuilder().raw({0x21, 0xFF, 5, 1, 2, 3, 4, 5, 0}).image().end(),
                 "Unsupported Application Extension block size", {}},
        Damaged{"AppBlockSizeTwelve",
                 GifBuilder().raw({0x21, 0xFF, 12, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 9, 0}).image().end(),
                 "Unsupported Application Extension block size", {}},
        Damaged{"LoopSubBlockTooShort",
                 GifBuilder().raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 2, 1, 0, 0}).image().end(),
                 "Invalid GIF data", {}},
        Damaged{"AbsurdSubBlockCount",
                 GifBuilder().raw({0x21, 0xFF, 11, 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', '1', '.', '0', 255, 1, 2}).end(),
                 "Premature end of data", {}},
        Damaged{"CommentRunsOffTheEnd", GifBuilder().raw({0x21, 0xFE, 200, 'a'}).end(), "Premature end of data", {}},
        Damaged{"UnknownBlockType", GifBuilder().image().raw({0x55}).end(), "",
                 {"Unknown GIF block type", "Invalid Image trailer"}},
        // The stray byte warns "Invalid extension introducer", then starts a descriptor that
        // the file cannot complete.
        Damaged{"StrayByteAfterExtension", GifBuilder().raw({0x21, 0xFE, 0, 0x77}).end(), "Premature end of data", {}},
        Damaged{"NoTrailer", GifBuilder().image().b, "", {}},
        Damaged{"ScreenWithTinyImages", WithHugeScreen(), "", {}},
        Damaged{"ZeroWidthOnHugeScreen", GifBuilder(65535, 65535).image(0, 5).end(), "Invalid image dimensions", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Images that declare 4000 x 4000 pixels over a few bytes of data: the first is refused
// before its memory is taken.
TEST(GifReader, HugeImagesOverTinyDataAreRefused) {
    // Each of the 40 images declares 4000 x 4000 pixels over 4 codes; the load throws and the
    // document keeps no image.
    GifBuilder g(4000, 4000);
    for (int i = 0; i < 40; ++i) g.image(4000, 4000, 0, 0, 4);
    GifDocument doc;
    MemoryStream s(g.end());
    try {
        doc.loadFromStream(s);
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Image is larger than its data could fill");
    }
    EXPECT_EQ(doc.count(), 0);
}

// The budgets of one load: all images' pixels together, and the number of images. A file
// that declares more is refused before any image is decoded.
struct LoadLimit {
    const char* name;
    std::uint64_t maxPixelBytes;
    int maxImages;
    std::string error;
    // Expected image count after the load.
    int kept;
};
class GifLoadLimits : public ::testing::TestWithParam<LoadLimit> {};
// Six 8 x 8 images of 64 pixels each. A budget of 6 * 64 fits exactly; 3 * 64 + 10 would cover
// three, yet none is kept; a limit of 4 images under 6 also leaves none.
TEST_P(GifLoadLimits, RefuseAndKeepTheImagesBefore) {
    const LoadLimit& p = GetParam();
    GifBuilder g(8, 8);
    for (int i = 0; i < 6; ++i) g.image(8, 8);
    GifDocument doc;
    doc.maxPixelBytes = p.maxPixelBytes;
    doc.maxImages = p.maxImages;
    MemoryStream s(g.end());
    std::string error;
    try {
        doc.loadFromStream(s);
    } catch (const GifError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, p.error);
    EXPECT_EQ(doc.count(), p.kept);
}
INSTANTIATE_TEST_SUITE_P(
    Budget, GifLoadLimits,
    ::testing::Values(LoadLimit{"WithinBoth", 6 * 64, 6, "", 6},
                      LoadLimit{"PixelsRunOut", 3 * 64 + 10, 100, "GIF images together exceed the memory limit", 0},
                      LoadLimit{"TooManyImages", 1 << 20, 4, "Too many images in the GIF file (more than 4)", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With no global or local table the load still succeeds; only rendering the frame throws.
TEST(GifReader, NoColourTableFailsToRender) {
    auto r = Load(GifBuilder(4, 2, false).image().end());
    ASSERT_EQ(r.error, "");
    try {
        (*r.doc)[0].bitmap();
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "No global or local color table defined");
    }
}

// The circular code stream of the codec test, behind an 8 x 8 descriptor, makes the whole load
// fail with the same text.
TEST(GifReader, CircularEntryInAFileRaises) {
    test::GifCodeWriter w(2);
    for (int c : {4, 0, 7, 1, 7, 5}) w.put(c);
    GifBuilder g;
    g.b.insert(g.b.end(), {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0});
    auto r = Load(g.raw(w.block()).end());
    EXPECT_EQ(r.error, "Circular decoder table entry");
}

// Every prefix of a real file: an error, warnings or a shorter document, never a crash.
TEST(GifReader, EveryTruncationFailsCleanly) {
    auto doc = NewAnimationDocument();
    AddAnimationFrame(*doc, test::MakePattern(12, 9, 1), 5);
    AddAnimationFrame(*doc, test::MakePattern(7, 5, 2), 5);
    (*doc)[1].addExtension<GifCommentExtension>().text = {"tail"};
    MemoryStream s;
    doc->saveToStream(s);
    const Bytes& full = s.data();
    // A truncated file may only fail on the signature or the early end; any other error fails the
    // test.
    static const std::set<std::string> allowed = {"Invalid GIF signature", "Premature end of data"};
    for (std::size_t n = 0; n < full.size(); ++n) {
        auto r = Load(Bytes(full.begin(), full.begin() + long(n)));
        if (!r.error.empty()) {
            EXPECT_TRUE(allowed.count(r.error)) << n << ": " << r.error;
            continue;
        }
        // A load that succeeds must give each non-empty image a full pixel buffer and a bitmap.
        for (auto& im : r.doc->images) {
            if (im->empty()) continue;
            EXPECT_EQ(im->pixels.size(), std::size_t(im->width()) * std::size_t(im->height()));
            EXPECT_NE(im->bitmap(), nullptr);
        }
    }
}

TEST(GifReader, RandomDamageNeverCrashes) {
    auto doc = NewAnimationDocument();
    AddAnimationFrame(*doc, test::MakePattern(16, 10, 7), 5);
    MemoryStream s;
    doc->saveToStream(s);
    std::mt19937 rng(11);
    for (int trial = 0; trial < 400; ++trial) {
        Bytes f = s.data();
        // Three random bytes per trial, never in the first 13 (header and screen descriptor).
        for (int k = 0; k < 3; ++k) f[13 + rng() % (f.size() - 13)] = std::uint8_t(rng());
        auto r = Load(f);
        if (!r.error.empty()) continue;
        for (auto& im : r.doc->images) {
            if (im->empty()) continue;
            EXPECT_EQ(im->pixels.size(), std::size_t(im->width()) * std::size_t(im->height()));
            // Rendering may throw GifError here; only other failures count.
            try {
                im->bitmap();
            } catch (const GifError&) {
            }
        }
    }
}

} // namespace
} // namespace kv
