// Colour operations: hand-worked examples of the integer and floating-point rules, the
// limits of each tool, and Negative twice restoring a picture.
#include "editing/colour_ops.h"
#include "tests/editing/pixels.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <functional>
#include <set>
#include <string>

namespace kv::test {
namespace {

TEST(Negative, InvertsAndTwiceRestores) {
    Raster b = Solid(3, 2, {0, 100, 255});
    Negative(b);
    EXPECT_EQ(Px(b, 2, 1), (Rgb{255, 155, 0}));
    const Raster src = MakePattern(33, 17, 3);
    Raster p = src;
    Negative(p);
    EXPECT_FALSE(p.samePixels(src));
    Negative(p);
    EXPECT_TRUE(p.samePixels(src));
}

// ---- AddChannelOffsets --------------------------------------------------------------

struct IntensityCase {
    const char* name;
    Rgb in;
    int r, g, b;
    Rgb out;
};
class Intensity : public testing::TestWithParam<IntensityCase> {};
TEST_P(Intensity, OnePixel) {
    const IntensityCase& c = GetParam();
    Raster p = Solid(2, 2, c.in);
    AddChannelOffsets(p, c.r, c.g, c.b);
    EXPECT_EQ(Px(p, 1, 1), c.out);
}
INSTANTIATE_TEST_SUITE_P(
    Offsets, Intensity,
    testing::Values(IntensityCase{"AllUpIsWhite", {0, 77, 254}, 255, 255, 255, {255, 255, 255}},
                    IntensityCase{"AllDownIsBlack", {255, 77, 1}, -255, -255, -255, {0, 0, 0}},
                    IntensityCase{"EachChannelItsOwn", {10, 100, 250}, 20, -150, 10, {30, 0, 255}},
                    IntensityCase{"ZeroChangesNothing", {10, 100, 250}, 0, 0, 0, {10, 100, 250}}),
    [](const testing::TestParamInfo<IntensityCase>& i) { return std::string(i.param.name); });

// ---- Contrast ---------------------------------------------------------------------

struct FactorCase {
    int c;
    std::int32_t k;
};
class Factor : public testing::TestWithParam<FactorCase> {};
TEST_P(Factor, Is) { EXPECT_EQ(ContrastFactor(GetParam().c), GetParam().k); }
INSTANTIATE_TEST_SUITE_P(Contrast, Factor,
                         testing::Values(FactorCase{-100, 0}, FactorCase{-25, 32768}, FactorCase{-1, 58982},
                                         FactorCase{0, 65536}, FactorCase{1, 72089}, FactorCase{5, 98304},
                                         FactorCase{100, 720896}));

struct ContrastCase {
    const char* name;
    std::vector<std::vector<int>> grey;
    int c;
    std::vector<std::vector<int>> expected;
};
class ContrastOf : public testing::TestWithParam<ContrastCase> {};
TEST_P(ContrastOf, GreyPicture) {
    const ContrastCase& c = GetParam();
    Raster b(int(c.grey[0].size()), int(c.grey.size()));
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int v = c.grey[std::size_t(y)][std::size_t(x)];
            SetPx(b, x, y, {v, v, v});
        }
    Contrast(b, c.c);
    EXPECT_EQ(Reds(b), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Examples, ContrastOf,
    testing::Values(
        // Row means 5 and 25, mean 15.
        ContrastCase{"MinusHundredGivesTheMean", {{0, 10}, {20, 31}}, -100, {{15, 15}, {15, 15}}},
        ContrastCase{"ZeroChangesNothing", {{0, 10}, {20, 31}}, 0, {{0, 10}, {20, 31}}},
        // 15 + 11 (v - 15), limited: -150 -> 0, -40 -> 0, 70, 191.
        ContrastCase{"HundredIsElevenTimes", {{0, 10}, {20, 31}}, 100, {{0, 0}, {70, 191}}},
        // Means truncate per row: rows (0 + 1) / 2 = 0 twice, so the mean is 0, not 0.5.
        ContrastCase{"MeanTruncatesPerRow", {{0, 1}, {0, 1}}, -100, {{0, 0}, {0, 0}}},
        // Mean of 10, 13 is 11; k = 1.5: -1.5 truncates to -1 (not -2), +3.
        ContrastCase{"QuotientTruncatesTowardZero", {{10, 13}}, 5, {{10, 14}}},
        ContrastCase{"OnePixelIsLeftAlone", {{40}}, 100, {{40}}}),
    [](const testing::TestParamInfo<ContrastCase>& i) { return std::string(i.param.name); });

TEST(Contrast, EmptyPictureIsLeftAlone) {
    Raster e(0, 5);
    Contrast(e, 50); // would divide by a width of 0
    EXPECT_EQ(e.height(), 5);
}

// ---- EqualizeHistogram -----------------------------------------------------------

TEST(EqualizeHistogram, UniformPictureIsUnchanged) {
    Raster b = Solid(64, 64, {90, 140, 30});
    const Raster src = b;
    EqualizeHistogram(b);
    EXPECT_TRUE(b.samePixels(src));
}

TEST(EqualizeHistogram, FewerThan256PixelsIsUnchanged) {
    // The quota would be 0 and the level loop could never finish.
    for (auto [w, h] : {std::pair{15, 17}, std::pair{1, 1}, std::pair{255, 1}}) {
        Raster b = MakePattern(w, h, 7);
        const Raster src = b;
        EqualizeHistogram(b);
        EXPECT_TRUE(b.samePixels(src)) << w << "x" << h;
    }
}

TEST(EqualizeHistogram, BlackAndWhiteHalvesMeetAtNeighbourhoodMeans) {
    // 16 x 16, left half black, right half white; quota 1. Black spreads over levels
    // 0..127, white over 127..255. Inside each half the neighbourhood mean is the pixel
    // itself; at the border it is 3 or 6 whites of 9: 85 and 170, both inside the range.
    Raster b(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetPx(b, x, y, x < 8 ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
    EqualizeHistogram(b);
    const std::vector<int> row = {0, 0, 0, 0, 0, 0, 0, 85, 170, 255, 255, 255, 255, 255, 255, 255};
    for (int y = 0; y < 16; ++y) EXPECT_EQ(Reds(b)[std::size_t(y)], row) << y;
}

TEST(EqualizeHistogram, NeighbourhoodDecidesWithinTheSpread) {
    // 256 pixels: 255 of grey 100 and one of grey 200 in the corner; quota 1. Level 100
    // spreads over 0..254, level 200 over 254..255. The corner's neighbourhood (limited
    // to the picture) holds it four times: (4 * 200 + 5 * 100) / 9 = 144 < 254, so it
    // maps by low(200) = 254. Its diagonal neighbour sees (200 + 8 * 100) / 9 = 111, inside
    // 0..254: the mean itself. Pixels further in keep 100.
    Raster b = Solid(16, 16, {100, 100, 100});
    SetPx(b, 0, 0, {200, 200, 200});
    EqualizeHistogram(b);
    EXPECT_EQ(Px(b, 0, 0), (Rgb{254, 254, 254}));
    EXPECT_EQ(Px(b, 1, 1), (Rgb{111, 111, 111}));
    EXPECT_EQ(Px(b, 5, 5), (Rgb{100, 100, 100}));
}

// The equalization as its steps read: the level loop one quota at a time, and every
// neighbourhood summed pixel by pixel.
Raster LiteralEqualize(const Raster& src) {
    const int W = src.width(), H = src.height();
    auto lum = [](Rgb c) { return (21 * c.r + 71 * c.g + 8 * c.b) / 100; };
    long long count[256] = {};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ++count[lum(Px(src, x, y))];
    const long long q = (long long)W * H / 256;
    int low[256], high[256];
    long long sum = 0, i = 0;
    for (int k = 0; k < 256; ++k) {
        low[k] = int(std::min(i, 255LL));
        sum += count[k];
        while (sum > q) {
            sum -= q;
            ++i;
        }
        high[k] = int(std::min(i, 255LL));
    }
    Raster out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Rgb p = Px(src, x, y);
            const int L = lum(p);
            Rgb n;
            if (low[L] == high[L]) {
                n = {low[p.r], low[p.g], low[p.b]};
            } else {
                Rgb m{0, 0, 0};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const Rgb c = Px(src, std::clamp(x + dx, 0, W - 1), std::clamp(y + dy, 0, H - 1));
                        m.r += c.r, m.g += c.g, m.b += c.b;
                    }
                m = {m.r / 9, m.g / 9, m.b / 9};
                const int J = lum(m);
                n = J > high[L] ? Rgb{high[p.r], high[p.g], high[p.b]} : J < low[L] ? Rgb{low[p.r], low[p.g], low[p.b]} : m;
            }
            SetPx(out, x, y, n);
        }
    return out;
}

TEST(EqualizeHistogram, MatchesTheLiteralSteps) {
    for (auto [w, h, seed] : {std::tuple{16, 16, 1}, std::tuple{61, 37, 2}, std::tuple{300, 2, 3}, std::tuple{1, 400, 4}}) {
        Raster b = MakePattern(w, h, unsigned(seed));
        // Fewer distinct levels, so several pixels share one and the spreads differ.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb p = Px(b, x, y);
                SetPx(b, x, y, {p.r / 3 * 3, p.g & 0xF0, p.b});
            }
        const Raster expected = LiteralEqualize(b);
        EqualizeHistogram(b);
        EXPECT_TRUE(b.samePixels(expected)) << w << "x" << h;
    }
}

// ---- AdjustHsv ---------------------------------------------------------------------

struct HsvCase {
    const char* name;
    Rgb in;
    int h, s, v;
    Rgb out;
};
class Hsv : public testing::TestWithParam<HsvCase> {};
TEST_P(Hsv, OnePixel) {
    const HsvCase& c = GetParam();
    Raster p = Solid(1, 1, c.in);
    AdjustHsv(p, c.h, c.s, c.v);
    EXPECT_EQ(Px(p, 0, 0), c.out);
}
INSTANTIATE_TEST_SUITE_P(
    Examples, Hsv,
    testing::Values(HsvCase{"PureRedStays", {255, 0, 0}, 0, 0, 0, {255, 0, 0}},
                    // 128 * 99 / 255 = 49.7 -> 50; 50 * 255 / 99 = 128.8 -> 129.
                    HsvCase{"GreyIsQuantized", {128, 128, 128}, 0, 0, 0, {129, 129, 129}},
                    // Magenta has hue 300; +180 is limited to 359, not wrapped to 120:
                    // sector 5, f = 59, q = 99 - 9801 * 59 div 5940 = 2 -> 5.
                    HsvCase{"HueIsLimitedNotWrapped", {255, 0, 255}, 180, 0, 0, {255, 0, 5}},
                    // 200 -> 78 on the 100-level scale; no saturation: 78 -> 200.9 -> 201.
                    HsvCase{"NoSaturationIsGreyOfTheValue", {200, 100, 50}, 0, -100, 0, {201, 201, 201}},
                    HsvCase{"FullValueOfBlackIsWhite", {0, 0, 0}, 0, 0, 100, {255, 255, 255}},
                    HsvCase{"NoValueIsBlack", {20, 200, 90}, 90, 50, -100, {0, 0, 0}},
                    // Green 0..99 -> hue 120; -120 gives red.
                    HsvCase{"HueTurnsGreenToRed", {0, 255, 0}, -120, 0, 0, {255, 0, 0}}),
    [](const testing::TestParamInfo<HsvCase>& i) { return std::string(i.param.name); });

TEST(HsvIdentity, QuantizesToOneHundredLevels) {
    // AdjustHsv(0, 0, 0) of a grey gives round(round(v * 99 / 255) * 255 / 99): never more
    // than 2 away from v, and only 100 distinct results over all 256 greys.
    std::set<int> results;
    Raster b(256, 1);
    for (int v = 0; v < 256; ++v) SetPx(b, v, 0, {v, v, v});
    AdjustHsv(b, 0, 0, 0);
    for (int v = 0; v < 256; ++v) {
        EXPECT_LE(std::abs(Px(b, v, 0).r - v), 2) << v;
        results.insert(Px(b, v, 0).r);
    }
    EXPECT_EQ(results.size(), 100u);
}

// ---- AdjustHsl ---------------------------------------------------------------------

struct HslCase {
    const char* name;
    Rgb in;
    int h, s, l;
    Rgb out;
};
class Hsl : public testing::TestWithParam<HslCase> {};
TEST_P(Hsl, OnePixel) {
    const HslCase& c = GetParam();
    Raster p = Solid(1, 1, c.in);
    AdjustHsl(p, c.h, c.s, c.l);
    EXPECT_EQ(Px(p, 0, 0), c.out);
}
INSTANTIATE_TEST_SUITE_P(
    Examples, Hsl,
    testing::Values(HslCase{"PureRedStays", {255, 0, 0}, 0, 0, 0, {255, 0, 0}},
                    // No saturation: every channel floor(L * 255); L = 0.5 -> 127.
                    HslCase{"NoSaturationIsGreyOfTheLightness", {255, 0, 0}, 0, -100, 0, {127, 127, 127}},
                    HslCase{"NoSaturationOfBlue", {0, 0, 255}, 0, -100, 0, {127, 127, 127}},
                    // S = 1: m2 = 1 + 1 - 1 = 1 = m1, all channels 1.
                    HslCase{"FullLightnessIsWhite", {255, 0, 0}, 0, 0, 100, {255, 255, 255}},
                    // S = 0.5000000000000001 in doubles: m2 = 1 + S - S = 0.9999999999999999,
                    // and the channel read at m2 truncates to 254.
                    HslCase{"FullLightnessTruncatesThroughRounding", {30, 60, 90}, 0, 0, 100, {255, 255, 254}},
                    HslCase{"NoLightnessIsBlack", {30, 60, 90}, 0, 0, -100, {0, 0, 0}},
                    // Truncation lowers channels: 100/255 and 50/255 come back as 99 and 49.
                    HslCase{"IdentityMayLowerByOne", {200, 100, 50}, 0, 0, 0, {200, 99, 49}},
                    // Red + 180 degrees: green is m1 + (m2 - m1) (2/3 - 1/2) 6 = 0.99999... -> 254.
                    HslCase{"RedToCyanTruncates", {255, 0, 0}, 180, 0, 0, {0, 254, 255}},
                    // Magenta (5/6) + 1/2 is limited to 1, which is red, not wrapped to green.
                    HslCase{"HueIsLimitedNotWrapped", {255, 0, 255}, 180, 0, 0, {255, 0, 0}},
                    // Green (1/3) - 1/2 is limited to 0: red.
                    HslCase{"NegativeHueIsLimitedToZero", {0, 255, 0}, -180, 0, 0, {255, 0, 0}}),
    [](const testing::TestParamInfo<HslCase>& i) { return std::string(i.param.name); });

TEST(HslIdentity, NeverRaisesAndLowersByAtMostOne) {
    const Raster src = MakePattern(64, 64, 11);
    Raster b = src;
    AdjustHsl(b, 0, 0, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgb a = Px(src, x, y), o = Px(b, x, y);
            for (auto [before, after] : {std::pair{a.r, o.r}, std::pair{a.g, o.g}, std::pair{a.b, o.b}}) {
                ASSERT_LE(after, before) << x << "," << y;
                ASSERT_GE(after, before - 1) << x << "," << y;
            }
        }
}

// ---- Every colour operation keeps the size and accepts empty pictures ----------

TEST(ColourOperations, KeepSizeAndLeaveEmptyPicturesAlone) {
    const std::vector<std::function<void(Raster&)>> ops = {
        [](Raster& b) { Negative(b); },          [](Raster& b) { AddChannelOffsets(b, 5, -5, 9); },
        [](Raster& b) { Contrast(b, 30); },      [](Raster& b) { EqualizeHistogram(b); },
        [](Raster& b) { AdjustHsv(b, 10, 10, 10); }, [](Raster& b) { AdjustHsl(b, 10, 10, 10); }};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        Raster b = MakePattern(31, 19);
        ops[i](b);
        EXPECT_EQ(b.width(), 31) << i;
        EXPECT_EQ(b.height(), 19) << i;
        Raster e;
        ops[i](e);
        EXPECT_TRUE(e.empty()) << i;
    }
}

} // namespace
} // namespace kv::test
