// The TIFF LZW codec: hand-derived code sequences and libtiff as the oracle both ways
// (our strips inside a minimal TIFF read by libtiff; libtiff's LZW strips read by ours).
#include "tests/gif/code_stream.h"
#include "lzw/tiff_lzw.h"
#include "lzw/gif_lzw.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <numeric>
#include <random>

namespace kv {
namespace {

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data, int rowBytes) {
    MemoryStream s;
    TiffLzwEncoder* state = nullptr;
    for (std::size_t i = 0; i < data.size(); i += std::size_t(rowBytes))
        TiffLzwCompress(data.data() + i, int(std::min<std::size_t>(rowBytes, data.size() - i)), s, state);
    TiffLzwCompress(nullptr, 0, s, state);
    EXPECT_EQ(state, nullptr);
    return s.data();
}

// Decodes row by row; an empty result when the decoder reports damage.
std::vector<std::uint8_t> Decompress(const std::vector<std::uint8_t>& strip, int rowBytes, int rows) {
    std::vector<std::uint8_t> out;
    TiffLzwDecoder* state = nullptr;
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* p = TiffLzwDecompress(strip.data(), rowBytes, state, strip.size());
        if (!p) {
            TiffLzwDecompress(nullptr, 0, state, 0);
            return {};
        }
        out.insert(out.end(), p, p + rowBytes);
    }
    EXPECT_EQ(TiffLzwDecompress(nullptr, 0, state, 0), nullptr);
    EXPECT_EQ(state, nullptr);
    return out;
}

std::vector<std::uint8_t> Noise(std::size_t n, unsigned seed, int levels, int run) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = (i % run == 0) ? std::uint8_t(rng() % levels) : v[i - 1];
    return v;
}

// Encoders alive at once on one thread (two strips in turn, a GIF image in between) each
// write what they write alone: they do not share one dictionary.
TEST(TiffLzw, StripsCompressedInTurnAreEachAsAlone) {
    const std::vector<std::uint8_t> a = Noise(30000, 1, 16, 3), b = Noise(30000, 2, 256, 1);
    const std::vector<std::uint8_t> pixels = Noise(64 * 40, 3, 8, 2);
    auto gif = [&] {
        MemoryStream s;
        GifLzwCompress(s, 40, 64, false, pixels.data(), 3);
        return s.data();
    };
    const std::vector<std::uint8_t> gifAlone = gif();
    MemoryStream sa, sb;
    TiffLzwEncoder *stateA = nullptr, *stateB = nullptr;
    for (std::size_t i = 0; i < a.size(); i += 1000) {
        TiffLzwCompress(a.data() + i, 1000, sa, stateA);
        TiffLzwCompress(b.data() + i, 1000, sb, stateB);
        if (i == 15000) {
            EXPECT_EQ(gif(), gifAlone);
        }
    }
    TiffLzwCompress(nullptr, 0, sa, stateA);
    TiffLzwCompress(nullptr, 0, sb, stateB);
    EXPECT_EQ(sa.data(), compress(a, 1000));
    EXPECT_EQ(sb.data(), compress(b, 1000));
}

TEST(TiffLzw, ThreeHundredEqualBytesGiveGrowingStrings) {
    std::vector<std::uint8_t> data(300, 'A');
    auto strip = compress(data, 300);
    // 300 = 1 + 2 + ... + 23 + 24: 'A', then entries 258..280 holding 2..24 bytes.
    std::vector<int> expected = {256, 'A'};
    for (int c = 258; c <= 280; ++c) expected.push_back(c);
    expected.push_back(257);
    EXPECT_EQ(test::ParseTiffCodes(strip), expected);
    EXPECT_EQ(strip.size(), (expected.size() * 9 + 7) / 8) << "all codes 9 bits wide";
    for (int row : {1, 7, 64, 300}) EXPECT_EQ(Decompress(strip, row, 300 / row), std::vector<std::uint8_t>(data.begin(), data.begin() + (300 / row) * row)) << row;
}

TEST(TiffLzw, StringsLongerThanFiftyChunksStillFit) {
    // 5000 equal bytes make strings of up to 99 bytes; one byte per call gives a buffer of
    // 50 bytes, so whole strings must be kept beyond it.
    std::vector<std::uint8_t> data(5000, 7);
    data[4000] = 9;
    EXPECT_EQ(Decompress(compress(data, 5000), 1, 5000), data);
}

TEST(TiffLzw, RandomStripsNeverReadOutside) {
    std::mt19937 rng(8);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::uint8_t> strip(1 + rng() % 64);
        for (auto& b : strip) b = std::uint8_t(rng());
        if (trial % 2) strip[0] = 0x80; // start with a clear code
        TiffLzwDecoder* state = nullptr;
        for (int row = 0; row < 20; ++row) {
            const std::uint8_t* p = TiffLzwDecompress(strip.data(), 1 + trial % 7, state, strip.size());
            if (!p) break;
        }
        TiffLzwDecompress(nullptr, 0, state, 0);
        EXPECT_EQ(state, nullptr);
    }
}

TEST(TiffLzw, LargestAssignedCodeIs4093ThenClear) {
    auto data = Noise(6000, 3, 256, 1);
    auto codes = test::ParseTiffCodes(compress(data, 100));
    ASSERT_EQ(codes[0], 256);
    std::size_t second = 1;
    while (second < codes.size() && codes[second] != 256) ++second;
    ASSERT_LT(second, codes.size());
    EXPECT_EQ(second - 1, std::size_t(4093 - 258 + 1 + 1)); // first code defines nothing
}

TEST(TiffLzw, EndBeforeCountLeavesZeros) {
    std::vector<std::uint8_t> data = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    auto strip = compress(data, 10);
    auto out = Decompress(strip, 16, 1);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(out[10], 0);
}

TEST(TiffLzw, DamagedStripsReturnNull) {
    // A code beyond the table right after the clear: 256, 300 at 9 bits.
    std::vector<std::uint8_t> beyond = {0x80, 0x4B, 0x00, 0x00};
    EXPECT_TRUE(Decompress(beyond, 4, 1).empty());
    // A first code that refers to an undefined entry.
    std::vector<std::uint8_t> undefined = {0x96, 0x00, 0x00};
    EXPECT_TRUE(Decompress(undefined, 4, 1).empty());
    // A strip with no bytes decodes to zeros rather than reading beyond it.
    std::vector<std::uint8_t> none = {0};
    EXPECT_EQ(Decompress(none, 4, 1), std::vector<std::uint8_t>(4, 0));
}

struct DictionaryCase {
    const char* name;
    std::vector<std::uint8_t> alphabet; // bytes drawn with equal chance (repeats weigh more)
    std::size_t length;
    unsigned seed;
    int chunk;              // bytes per compress call
    bool zeroKeyOverwrites; // the input makes a probe stop on key 0
};

void PrintTo(const DictionaryCase& c, std::ostream* os) { *os << c.name; }

class TiffLzwDictionary : public ::testing::TestWithParam<DictionaryCase> {};

// The encoder finds pairs its own way; the codes must still be the hashed dictionary's,
// including after a pair with home slot 0 (byte b after prefix 16 * b) pushed key 0 off
// slot 0 into other pairs' probe sequences.
TEST_P(TiffLzwDictionary, CodesAreThoseOfTheHashedDictionary) {
    const auto& c = GetParam();
    std::mt19937 rng(c.seed);
    std::vector<std::uint8_t> data(c.length);
    for (auto& b : data) b = c.alphabet[rng() % c.alphabet.size()];
    int overwritten = 0;
    const auto expected = test::HashedDictionaryCodes(data, 256, 4094, overwritten);
    EXPECT_EQ(overwritten > 0, c.zeroKeyOverwrites) << overwritten;
    const auto strip = compress(data, c.chunk);
    EXPECT_EQ(test::ParseTiffCodes(strip), expected);
    EXPECT_EQ(Decompress(strip, 1, int(data.size())), data);
}

const std::vector<std::uint8_t> kSlotZeroBytes = {0, 0, 0, 1, 16, 2, 32, 3, 48};

std::vector<std::uint8_t> AllBytes() {
    std::vector<std::uint8_t> v(256);
    std::iota(v.begin(), v.end(), std::uint8_t(0));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TiffLzwDictionary,
    ::testing::Values(DictionaryCase{"SlotZeroTakenFirst", kSlotZeroBytes, 20000, 0, 100, true},
                      DictionaryCase{"SlotZeroTakenOneByteCalls", kSlotZeroBytes, 20000, 4, 1, true},
                      DictionaryCase{"SlotZeroTakenManyClears", kSlotZeroBytes, 200000, 5, 5760, true},
                      DictionaryCase{"PredictedGrain", {0, 0, 1, 2, 3, 253, 254, 255}, 60000, 1, 5760, false},
                      DictionaryCase{"AllBytesManyClears", AllBytes(), 60000, 2, 640, false}),
    [](const ::testing::TestParamInfo<DictionaryCase>& info) { return std::string(info.param.name); });

// A minimal one-strip 8-bit grey TIFF around `strip`.
std::vector<std::uint8_t> WrapStrip(int width, int height, const std::vector<std::uint8_t>& strip) {
    std::vector<std::uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](int v) { f.push_back(std::uint8_t(v)); f.push_back(std::uint8_t(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { for (int k = 0; k < 4; ++k) f.push_back(std::uint8_t(v >> (8 * k))); };
    const int entries = 9;
    const std::uint32_t dataAt = 8 + 2 + entries * 12 + 4;
    u16(entries);
    auto tag = [&](int id, int type, std::uint32_t value) { u16(id); u16(type); u32(1); u32(type == 3 ? value & 0xFFFF : value); };
    tag(256, 4, std::uint32_t(width));
    tag(257, 4, std::uint32_t(height));
    tag(258, 3, 8);
    tag(259, 3, 5);
    tag(262, 3, 1);
    tag(273, 4, dataAt);
    tag(277, 3, 1);
    tag(278, 4, std::uint32_t(height));
    tag(279, 4, std::uint32_t(strip.size()));
    u32(0);
    f.insert(f.end(), strip.begin(), strip.end());
    return f;
}

struct TiffCase {
    int width, height, levels, run;
};

class TiffAgainstLibtiff : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffAgainstLibtiff, LibtiffReadsOurStrip) {
    const auto& c = GetParam();
    auto data = Noise(std::size_t(c.width) * c.height, unsigned(c.width + c.levels), c.levels, c.run);
    test::TempDir dir;
    test::WriteAll(dir / "a.tif", WrapStrip(c.width, c.height, compress(data, c.width)));
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen((dir / "a.tif").c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::vector<std::uint8_t> out(data.size());
    EXPECT_EQ(TIFFReadEncodedStrip(t, 0, out.data(), tmsize_t(out.size())), tmsize_t(out.size()));
    TIFFClose(t);
    EXPECT_EQ(out, data);
}

TEST_P(TiffAgainstLibtiff, WeReadLibtiffsStrip) {
    const auto& c = GetParam();
    auto data = Noise(std::size_t(c.width) * c.height, unsigned(c.height + c.run), c.levels, c.run);
    test::TempDir dir;
    const auto path = dir / "b.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, c.height);
    for (int y = 0; y < c.height; ++y) ASSERT_EQ(TIFFWriteScanline(t, data.data() + std::size_t(y) * c.width, y, 0), 1);
    TIFFClose(t);
    t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::vector<std::uint8_t> raw(std::size_t(TIFFRawStripSize(t, 0)));
    ASSERT_EQ(TIFFReadRawStrip(t, 0, raw.data(), tmsize_t(raw.size())), tmsize_t(raw.size()));
    TIFFClose(t);
    EXPECT_EQ(Decompress(raw, c.width, c.height), data);
}

// Noise with 256 levels passes 511, 1023, 2047 and the 4093 clear several times.
INSTANTIATE_TEST_SUITE_P(Sizes, TiffAgainstLibtiff,
                         ::testing::Values(TiffCase{1, 1, 256, 1}, TiffCase{17, 3, 2, 1},
                                           TiffCase{64, 64, 16, 3}, TiffCase{300, 100, 256, 1},
                                           TiffCase{640, 200, 256, 5}, TiffCase{3, 400, 7, 2}));

} // namespace
} // namespace kv
