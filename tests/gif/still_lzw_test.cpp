// The still-picture GIF LZW codec (GifLzwCompress / GifLzwDecompress): exact bytes for small cases,
// giflib as the oracle both ways, the 4096 boundary and damaged data.
#include "tests/gif/code_stream.h"
#include "tests/gif/giflib_oracle.h"
#include "lzw/gif_lzw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace kv {
namespace {

std::vector<std::uint8_t> RandomPixels(int n, int bits, unsigned seed, int runs = 1) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) p[i] = (i % runs == 0 || i == 0) ? std::uint8_t(rng() & ((1u << bits) - 1)) : p[i - 1];
    return p;
}

std::vector<std::uint8_t> StillEncode(int w, int h, bool interlaced, const std::vector<std::uint8_t>& px, int bits) {
    MemoryStream s;
    GifLzwCompress(s, h, w, interlaced, px.data(), bits);
    return s.data();
}

// Sizes of the sub-blocks of an image-data block.
std::vector<int> SubBlockSizes(const std::vector<std::uint8_t>& block) {
    std::vector<int> sizes;
    std::size_t p = 1;
    while (p < block.size() && block[p] != 0) {
        sizes.push_back(block[p]);
        p += block[p] + 1u;
    }
    EXPECT_EQ(p + 1, block.size()) << "terminator must be the last byte";
    return sizes;
}

struct ByteCase {
    const char* name;
    int width, height, bits;
    bool interlaced;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> block;
};

class StillExactBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(StillExactBytes, WritesTheseBytes) {
    const ByteCase& c = GetParam();
    EXPECT_EQ(StillEncode(c.width, c.height, c.interlaced, c.pixels, c.bits), c.block);
}

// Worked by hand: clear 4, pixel, end 5, three bits each, packed from the low bit.
// 3 rows interlaced: codes clear, 2 (row 0), 1 (row 2), <2,1>... rows go 0, 2, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StillExactBytes,
    ::testing::Values(
        ByteCase{"OnePixelIndex1", 1, 1, 1, false, {1}, {0x02, 0x02, 0x4C, 0x01, 0x00}},
        ByteCase{"OnePixelIndex0", 1, 1, 1, false, {0}, {0x02, 0x02, 0x44, 0x01, 0x00}},
        // Rows 0,1,2 = 0,1,2. Interlaced order 0,2,1: codes 4,0,2,1,5 at 3 bits:
        // 100 000 010 001 101 -> bits LSB-first: byte0 = 4 | 0<<3 | (2&3)<<6 = 0x84,
        // byte1 = 2>>2 | 1<<1 | 5<<4 = 0x52.
        ByteCase{"InterlacedThreeRows", 1, 3, 2, true, {0, 1, 2}, {0x02, 0x02, 0x84, 0x52, 0x00}},
        // Plain order 0,1,2: codes 4,0,1,2,5 -> byte0 = 4 | 0 | (1&3)<<6 = 0x44, byte1 = 0 | 2<<1 | 5<<4 = 0x54.
        ByteCase{"PlainThreeRows", 1, 3, 2, false, {0, 1, 2}, {0x02, 0x02, 0x44, 0x54, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundCase {
    int width, height, bits;
    bool interlaced;
    int runs; // length of runs of equal pixels (1 = noise)
};

class StillAgainstGiflib : public ::testing::TestWithParam<RoundCase> {};

TEST_P(StillAgainstGiflib, GiflibReadsOurBlock) {
    const RoundCase& c = GetParam();
    auto px = RandomPixels(c.width * c.height, c.bits, unsigned(c.width * 31 + c.bits), c.runs);
    auto file = test::WrapImageBlock(c.width, c.height, c.bits < 2 ? 1 : c.bits, c.interlaced,
                                     StillEncode(c.width, c.height, c.interlaced, px, c.bits));
    auto g = test::GiflibDecode(file);
    ASSERT_TRUE(g.ok) << g.error;
    ASSERT_EQ(g.images.size(), 1u);
    EXPECT_EQ(g.images[0].pixels, px);
}

TEST_P(StillAgainstGiflib, WeReadGiflibsBlock) {
    const RoundCase& c = GetParam();
    auto px = RandomPixels(c.width * c.height, c.bits, unsigned(c.height * 17 + c.bits), c.runs);
    auto block = test::FirstImageBlock(test::GiflibEncode(c.width, c.height, c.bits, px, c.interlaced));
    MemoryStream s(block);
    std::vector<std::uint8_t> out(px.size(), 0xEE);
    GifLzwDecompress(s, c.height, c.width, c.interlaced, out.data());
    EXPECT_EQ(out, px);
    EXPECT_EQ(s.position(), block.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, StillAgainstGiflib,
                         ::testing::Values(RoundCase{1, 1, 1, false, 1}, RoundCase{7, 5, 1, false, 1},
                                           RoundCase{13, 9, 2, true, 1}, RoundCase{33, 17, 3, false, 3},
                                           RoundCase{64, 50, 4, true, 1}, RoundCase{100, 61, 5, false, 7},
                                           RoundCase{120, 90, 6, true, 2}, RoundCase{160, 120, 7, false, 1},
                                           RoundCase{320, 240, 8, false, 1}, RoundCase{321, 243, 8, true, 4},
                                           RoundCase{2, 3, 8, true, 1}, RoundCase{5, 4, 8, true, 1},
                                           RoundCase{640, 480, 8, false, 40}));

TEST(StillLzw, Splits600DataBytesAs254_254_92) {
    // Grow a noise image until its code stream is exactly 600 bytes long.
    for (int n = 400; n < 700; ++n) {
        auto px = RandomPixels(n, 8, 5);
        auto block = StillEncode(n, 1, false, px, 8);
        auto sizes = SubBlockSizes(block);
        int total = 0;
        for (int s : sizes) total += s;
        if (total != 600) continue;
        EXPECT_EQ(sizes, (std::vector<int>{254, 254, 92}));
        return;
    }
    FAIL() << "no image of 600 data bytes found";
}

TEST(StillLzw, AssignsCodesUpTo4095ThenClears) {
    auto px = RandomPixels(64 * 80, 8, 9);
    auto block = StillEncode(64, 80, false, px, 8);
    auto codes = test::ParseGifCodes(block);
    ASSERT_GE(codes.size(), 3u);
    ASSERT_EQ(codes[0], 256);
    std::size_t second = 1;
    while (second < codes.size() && codes[second] != 256) ++second;
    ASSERT_LT(second, codes.size()) << "no clear code after the first";
    // The first code defines nothing; each later one defines entries 258..4095.
    EXPECT_EQ(second - 1, std::size_t(4095 - 258 + 1 + 1));
    auto g = test::GiflibDecode(test::WrapImageBlock(64, 80, 8, false, block));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.images[0].pixels, px);
}

TEST(StillLzw, FirstCodeNeedNotBeClear) {
    test::GifCodeWriter withClear(2), without(2);
    withClear.put(4);
    for (int c : {1, 2, 6, 3, 5}) {
        withClear.put(c);
        without.put(c);
    }
    std::vector<std::uint8_t> a(8, 0xEE), b(8, 0xEE);
    MemoryStream sa(withClear.block()), sb(without.block());
    GifLzwDecompress(sa, 2, 4, false, a.data());
    GifLzwDecompress(sb, 2, 4, false, b.data());
    EXPECT_EQ(a, (std::vector<std::uint8_t>{1, 2, 1, 2, 3, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(a, b);
}

// A dictionary filled to 4095 and then 12-bit codes without a clear.
std::vector<std::uint8_t> DeferredClearBlock(std::vector<std::uint8_t>& expected) {
    test::GifCodeWriter w(8);
    w.put(256);
    int k = 0;
    while (w.nextFree() < 4096) {
        w.put(k & 0xFF);
        expected.push_back(std::uint8_t(k & 0xFF));
        ++k;
    }
    for (int i = 0; i < 50; ++i) {
        w.put(i);
        expected.push_back(std::uint8_t(i));
    }
    w.put(257);
    return w.block();
}

TEST(StillLzw, StopsAtTheFirstCodeAfterAFullDictionary) {
    std::vector<std::uint8_t> expected;
    auto block = DeferredClearBlock(expected);
    auto g = test::GiflibDecode(test::WrapImageBlock(int(expected.size()), 1, 8, false, block));
    ASSERT_TRUE(g.ok) << g.error;
    ASSERT_EQ(g.images[0].pixels, expected) << "giflib accepts deferred clears";
    std::vector<std::uint8_t> out(expected.size(), 0xEE);
    MemoryStream s(block);
    GifLzwDecompress(s, 1, int(out.size()), false, out.data());
    const std::size_t filled = expected.size() - 50 + 1; // the code that filled the table was used
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(filled - 1), expected.begin()));
    EXPECT_EQ(out.back(), 0xEE);
    EXPECT_EQ(s.position(), 0u) << "abandoned decoding puts the stream back";
}

struct DamageCase {
    const char* name;
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> pixels; // expected, 4 x 1, prefilled 0xEE
    std::uint64_t position;           // stream position afterwards
};

class StillDamaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(StillDamaged, LeavesQuietly) {
    const auto& c = GetParam();
    MemoryStream s(c.block);
    std::vector<std::uint8_t> out(4, 0xEE);
    GifLzwDecompress(s, 1, 4, false, out.data());
    EXPECT_EQ(out, c.pixels);
    EXPECT_EQ(s.position(), c.position);
}

// cs=2: clear 4, end 5, first free 6; codes are 3 bits until entry 7 is defined.
INSTANTIATE_TEST_SUITE_P(
    Cases, StillDamaged,
    ::testing::Values(
        DamageCase{"CodeSizeTooLarge", {10, 1, 0, 0}, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
        DamageCase{"CodeSizeTooSmall", {1, 1, 0, 0}, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
        DamageCase{"Empty", {}, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
        DamageCase{"NoDataSubBlocks", {2, 0}, {0xEE, 0xEE, 0xEE, 0xEE}, 2},
        // codes 4, 1, 7 (beyond next free 6): pixel 1 written, then abandoned.
        // bits: 100 001 111 -> 0x4C? 4 | 1<<3 | 7<<6 = 0x1CC -> bytes 0xCC 0x01
        DamageCase{"CodeBeyondTable", {2, 2, 0xCC, 0x01, 0}, {1, 0xEE, 0xEE, 0xEE}, 0},
        // codes 4, 5 with a further byte: end right after clear with data left
        DamageCase{"EndAfterClearWithDataLeft", {2, 2, 0x2C, 0xFF, 0}, {0xEE, 0xEE, 0xEE, 0xEE}, 0},
        // truncated sub-block: announces 9 bytes, holds 2 (codes 4, 1, 1, then zero bits)
        DamageCase{"TruncatedSubBlock", {2, 9, 0x4C, 0x00}, {1, 1, 0, 0}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StillLzw, SurplusDataIsIgnored) {
    test::GifCodeWriter w(2);
    for (int c : {4, 1, 1, 0, 2, 3, 0, 2, 5}) w.put(c);
    auto block = w.block();
    MemoryStream s(block);
    std::vector<std::uint8_t> out(4, 0xEE);
    GifLzwDecompress(s, 1, 4, false, out.data());
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 1, 0, 2}));
    EXPECT_EQ(s.position(), block.size());
}

TEST(StillLzw, RandomCodeStreamsStayInsideTheImage) {
    std::mt19937 rng(6);
    for (int trial = 0; trial < 300; ++trial) {
        const int cs = 2 + int(rng() % 8);
        test::GifCodeWriter w(cs);
        for (int i = 0; i < 300; ++i) w.put(int(rng() % (1u << w.width())));
        auto block = w.block();
        MemoryStream s(block);
        std::vector<std::uint8_t> out(13 * 7, 0xEE);
        GifLzwDecompress(s, 7, 13, trial % 2 == 1, out.data());
        EXPECT_TRUE(s.position() == 0 || s.position() == block.size());
    }
}

struct DictionaryCase {
    const char* name;
    int bits;
    std::vector<std::uint8_t> alphabet; // pixels drawn with equal chance (repeats weigh more)
    int width, height;
    unsigned seed;
    bool zeroKeyOverwrites; // the input makes a probe stop on key 0
};

void PrintTo(const DictionaryCase& c, std::ostream* os) { *os << c.name; }

class StillLzwDictionary : public ::testing::TestWithParam<DictionaryCase> {};

// The encoder finds pairs its own way; the codes must still be the hashed dictionary's,
// including after a pair with home slot 0 (pixel p after prefix 16 * p) pushed key 0 off
// slot 0 into other pairs' probe sequences.
TEST_P(StillLzwDictionary, CodesAreThoseOfTheHashedDictionary) {
    const auto& c = GetParam();
    std::mt19937 rng(c.seed);
    std::vector<std::uint8_t> px(std::size_t(c.width) * std::size_t(c.height));
    for (auto& p : px) p = c.alphabet[rng() % c.alphabet.size()];
    int overwritten = 0;
    const auto expected = test::HashedDictionaryCodes(px, 1 << std::max(c.bits, 2), 4096, overwritten);
    EXPECT_EQ(overwritten > 0, c.zeroKeyOverwrites) << overwritten;
    const auto block = StillEncode(c.width, c.height, false, px, c.bits);
    EXPECT_EQ(test::ParseGifCodes(block), expected);
    auto g = test::GiflibDecode(test::WrapImageBlock(c.width, c.height, c.bits, false, block));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.images[0].pixels, px);
}

const std::vector<std::uint8_t> kSlotZeroPixels = {0, 0, 0, 1, 16, 2, 32, 3, 48};

std::vector<std::uint8_t> AllValues(int n) {
    std::vector<std::uint8_t> v(std::size_t(n), 0);
    std::iota(v.begin(), v.end(), std::uint8_t(0));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StillLzwDictionary,
    ::testing::Values(DictionaryCase{"SlotZeroTakenFirst", 8, kSlotZeroPixels, 200, 100, 0, true},
                      DictionaryCase{"SlotZeroTakenManyClears", 8, kSlotZeroPixels, 1000, 200, 5, true},
                      DictionaryCase{"FourBitNoise", 4, AllValues(16), 640, 48, 3, false},
                      DictionaryCase{"Grain", 8, {0, 0, 1, 2, 3, 253, 254, 255}, 600, 100, 1, false},
                      DictionaryCase{"AllValuesManyClears", 8, AllValues(256), 640, 94, 2, false}),
    [](const ::testing::TestParamInfo<DictionaryCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv
