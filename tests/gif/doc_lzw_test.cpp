// The document LZW codec (LzwEncoder and the image loader's decoder): exact bytes, where
// it differs from the still-picture codec, giflib both ways, damaged data.
#include "tests/gif/code_stream.h"
#include "tests/gif/giflib_oracle.h"
#include "lzw/gif_lzw.h"
#include "lzw/lzw_decoder.h"
#include "lzw/lzw_encoder.h"

#include <gtest/gtest.h>

#include <random>

namespace kv {
namespace {

// Builds n indices of `bits` bits from a seeded generator, so every run gives the same pixels;
// each draw is repeated for `run` pixels, which gives the encoder repeated strings. Index 0 always
// draws, so p[i - 1] is only read from index 1 on.
std::vector<std::uint8_t> Noise(int n, int bits, unsigned seed, int run = 1) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) p[i] = (i % run == 0) ? std::uint8_t(rng() & ((1u << bits) - 1)) : p[i - 1];
    return p;
}

// Encodes one image-data block (code size byte, sub-blocks, terminator); the colour count defaults
// to 1 << bits, and the encoder takes the height before the width.
std::vector<std::uint8_t> DocEncode(int w, int h, bool interlaced, const std::vector<std::uint8_t>& px, int bits,
                                    int colours = -1) {
    MemoryStream s;
    LzwEncoder().encode(s, bits, colours < 0 ? 1 << bits : colours, px.data(), interlaced, h, w);
    return s.data();
}

// position records how far the decoder read, so tests can check it stopped at the block's
// terminator.
struct Decoded {
    std::vector<std::uint8_t> pixels;
    std::vector<std::string> warnings;
    std::uint64_t position = 0;
};

// Pixels the data does not reach keep `fill`; every warning the decoder raises is appended to
// warnings in order.
Decoded DocDecode(const std::vector<std::uint8_t>& block, int w, int h, bool interlaced, std::uint8_t fill = 0) {
    Decoded d;
    MemoryStream s(block);
    GifWarning warn = [&](const void*, GifSeverity, const std::string& m) { d.warnings.push_back(m); };
    DecodeGIFImageData(s, d.pixels, w, h, interlaced, fill, warn, nullptr);
    d.position = s.position();
    return d;
}

// Starts at 1 to skip the minimum code size byte, then hops over each length-prefixed sub-block
// until the zero terminator or the end of the buffer.
std::vector<int> SubBlockSizes(const std::vector<std::uint8_t>& block) {
    std::vector<int> sizes;
    for (std::size_t p = 1; p < block.size() && block[p] != 0; p += block[p] + 1u) sizes.push_back(block[p]);
    return sizes;
}

// First block: code size 2, so clear is 4 and end is 5 in 3 bits, and codes 4,1,5 packed from the
// low bit give 0x4C then 0x01. Second block: the three interlaced rows go out as 0,2,1, entries 6
// and 7 are assigned after codes 2 and 1, so end code 5 takes 4 bits, giving 0x84 then 0x52.
TEST(DocLzw, OnePixelBlockMatchesTheHandWorkedBytes) {
    EXPECT_EQ(DocEncode(1, 1, false, {1}, 1), (std::vector<std::uint8_t>{0x02, 0x02, 0x4C, 0x01, 0x00}));
    EXPECT_EQ(DocEncode(1, 3, true, {0, 1, 2}, 2), (std::vector<std::uint8_t>{0x02, 0x02, 0x84, 0x52, 0x00}));
}

// Widens a noise row until its data comes to exactly 600 bytes, then checks they are cut into two
// full sub-blocks of 255 and one of 90.
TEST(DocLzw, Splits600DataBytesAs255_255_90) {
    for (int n = 400; n < 700; ++n) {
        auto block = DocEncode(n, 1, false, Noise(n, 8, 5), 8);
        auto sizes = SubBlockSizes(block);
        int total = 0;
        for (int s : sizes) total += s;
        if (total != 600) continue;
        EXPECT_EQ(sizes, (std::vector<int>{255, 255, 90}));
        return;
    }
    FAIL() << "no image of 600 data bytes found";
}

// 5120 noise pixels fill the dictionary; the codes between the first clear (256) and the next one
// count the assigned entries 258 to 4094 (3837 of them) plus one.
TEST(DocLzw, AssignsCodesUpTo4094ThenClearsAndBothDecodersAgree) {
    auto px = Noise(64 * 80, 8, 9);
    auto doc = DocEncode(64, 80, false, px, 8);
    auto codes = test::ParseGifCodes(doc);
    ASSERT_EQ(codes[0], 256);
    std::size_t second = 1;
    while (second < codes.size() && codes[second] != 256) ++second;
    ASSERT_LT(second, codes.size());
    EXPECT_EQ(second - 1, std::size_t(4094 - 258 + 1 + 1));
    // The still-picture encoder's stream (up to 4095) and ours decode the same in both decoders.
    MemoryStream hs;
    GifLzwCompress(hs, 80, 64, false, px.data(), 8);
    for (const auto& block : {doc, hs.data()}) {
        EXPECT_EQ(DocDecode(block, 64, 80, false).pixels, px);
        std::vector<std::uint8_t> out(px.size());
        MemoryStream s(block);
        GifLzwDecompress(s, 80, 64, false, out.data());
        EXPECT_EQ(out, px);
    }
    // The two encoders clear at different points, so their bytes differ although both decode to
    // px.
    EXPECT_NE(doc, hs.data());
}

// Index 5 is checked against the colour count of 5 given to the encoder, and the encode throws.
TEST(DocLzw, RejectsAnIndexBeyondTheColourCount) {
    try {
        DocEncode(3, 1, false, {0, 1, 5}, 2, 5);
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Color not in color table");
    }
}

struct RoundCase {
    int width, height, bits;
    bool interlaced;
    // How many neighbouring pixels share one value.
    int run;
};
class DocAgainstGiflib : public ::testing::TestWithParam<RoundCase> {};

// Both directions: our block wrapped as a file must decode in giflib, and giflib's block must
// decode here to the same pixels, reading exactly to its end with no warnings.
TEST_P(DocAgainstGiflib, BothWays) {
    const auto& c = GetParam();
    auto px = Noise(c.width * c.height, c.bits, unsigned(c.width * 7 + c.bits), c.run);
    auto ours = DocEncode(c.width, c.height, c.interlaced, px, c.bits);
    auto g = test::GiflibDecode(test::WrapImageBlock(c.width, c.height, std::max(c.bits, 1), c.interlaced, ours));
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_EQ(g.images[0].pixels, px);
    auto theirs = test::FirstImageBlock(test::GiflibEncode(c.width, c.height, c.bits, px, c.interlaced));
    auto d = DocDecode(theirs, c.width, c.height, c.interlaced);
    EXPECT_EQ(d.pixels, px);
    EXPECT_EQ(d.position, theirs.size());
    EXPECT_TRUE(d.warnings.empty());
}

// Sizes from one pixel to 640 x 480, interlaced pictures shorter than 8 rows, and runs up to 50
// pixels.
INSTANTIATE_TEST_SUITE_P(Sizes, DocAgainstGiflib,
                         ::testing::Values(RoundCase{1, 1, 1, false, 1}, RoundCase{9, 7, 2, true, 1},
                                           RoundCase{40, 30, 4, false, 2}, RoundCase{100, 70, 6, true, 1},
                                           RoundCase{200, 150, 8, false, 1}, RoundCase{333, 211, 8, true, 6},
                                           RoundCase{4, 2, 8, true, 1}, RoundCase{640, 480, 8, false, 50}));

// Codes 1, 2, then 6 (the entry made from 1 and 2), 3 and end 5 give 1,2,1,2,3; the last three
// pixels keep the fill 9, with or without a leading clear.
TEST(DocLzw, FirstCodeNeedNotBeClear) {
    test::GifCodeWriter withClear(2), without(2);
    withClear.put(4);
    for (int c : {1, 2, 6, 3, 5}) {
        withClear.put(c);
        without.put(c);
    }
    auto a = DocDecode(withClear.block(), 4, 2, false, 9);
    EXPECT_EQ(a.pixels, (std::vector<std::uint8_t>{1, 2, 1, 2, 3, 9, 9, 9}));
    EXPECT_EQ(DocDecode(without.block(), 4, 2, false, 9).pixels, a.pixels);
}

// Literals are written until the writer's next free code reaches 4096, then 50 more without a
// clear: the decoder must go on reading 12-bit codes with the table full, and warn about nothing.
TEST(DocLzw, AcceptsDeferredClearCodes) {
    test::GifCodeWriter w(8);
    std::vector<std::uint8_t> expected;
    w.put(256);
    for (int k = 0; w.nextFree() < 4096; ++k) {
        w.put(k & 0xFF);
        expected.push_back(std::uint8_t(k & 0xFF));
    }
    for (int i = 0; i < 50; ++i) {
        w.put(i);
        expected.push_back(std::uint8_t(i));
    }
    w.put(257);
    auto d = DocDecode(w.block(), int(expected.size()), 1, false);
    EXPECT_EQ(d.pixels, expected);
    EXPECT_TRUE(d.warnings.empty());
}

TEST(DocLzw, CircularEntryRaises) {
    // cs 2: first code 0, then 7 (beyond next free 6) makes entry 7 its own prefix once
    // code 1 defines it; reading 7 again walks into the loop.
    test::GifCodeWriter w(2);
    for (int c : {4, 0, 7, 1, 7, 5}) w.put(c);
    try {
        DocDecode(w.block(), 8, 8, false);
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Circular decoder table entry");
    }
}

// Code sizes 2 to 8, 400 codes of the writer's current width each, interlaced on odd trials; the
// only error allowed is the circular entry, and otherwise the output is the full 31 x 17.
TEST(DocLzw, CodesBeyondTheTableNeverReadOutsideIt) {
    // Random code streams: whatever they hold, decoding ends in pixels or a GifError.
    std::mt19937 rng(4);
    for (int trial = 0; trial < 300; ++trial) {
        const int cs = 2 + int(rng() % 7);
        test::GifCodeWriter w(cs);
        for (int i = 0; i < 400; ++i) w.put(int(rng() % (1u << w.width())));
        try {
            auto d = DocDecode(w.block(), 31, 17, trial % 2 == 1, 3);
            EXPECT_EQ(d.pixels.size(), 31u * 17u);
        } catch (const GifError& e) {
            EXPECT_STREQ(e.what(), "Circular decoder table entry");
        }
    }
}

// A minimum code size byte of 12 is refused as invalid data.
TEST(DocLzw, CodeSizeBeyondTheTableIsRefused) {
    try {
        DocDecode({12, 2, 0xFF, 0xFF, 0}, 4, 1, false);
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Invalid GIF data");
    }
}

// Half the block: the first pixel still decodes, the last keeps the fill 5, the first warning is
// the premature end, and the stream is read to the end of what is there.
TEST(DocLzw, TruncatedDataKeepsTheFillAndWarns) {
    auto px = Noise(50 * 40, 8, 2);
    auto block = DocEncode(50, 40, false, px, 8);
    block.resize(block.size() / 2);
    auto d = DocDecode(block, 50, 40, false, 5);
    EXPECT_EQ(d.pixels.back(), 5);
    EXPECT_EQ(d.pixels.front(), px.front());
    ASSERT_FALSE(d.warnings.empty());
    EXPECT_EQ(d.warnings.front(), "Premature end of data");
    EXPECT_EQ(d.position, block.size());
}

// The data stops at a byte boundary without an end code: four pixels, then the fill 7, and only
// the under-run warning.
TEST(DocLzw, DataEndingWithoutEndCodeWarnsUnderRun) {
    test::GifCodeWriter w(2);
    for (int c : {4, 1, 2, 1, 2}) w.put(c); // 3+3+3+3+4 bits: exactly two bytes
    auto d = DocDecode(w.block(), 8, 1, false, 7);
    EXPECT_EQ(d.pixels, (std::vector<std::uint8_t>{1, 2, 1, 2, 7, 7, 7, 7}));
    EXPECT_EQ(d.warnings, (std::vector<std::string>{"Decoder bit buffer under-run"}));
}

// The 2 x 1 image is full after codes 1,1; the codes after them are stepped over up to the
// terminator, so position equals the block size.
TEST(DocLzw, SurplusDataIsSteppedOver) {
    test::GifCodeWriter w(2);
    for (int c : {4, 1, 1, 0, 2, 3, 0, 2, 5}) w.put(c);
    auto block = w.block();
    auto d = DocDecode(block, 2, 1, false);
    EXPECT_EQ(d.pixels, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(d.position, block.size());
}

} // namespace
} // namespace kv
