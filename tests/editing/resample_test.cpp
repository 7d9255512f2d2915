// Resample: contributor weights worked out by hand, the FastLinear rules, the plain
// stretch, and a constant picture surviving every filter.
#include "editing/resample.h"
#include "tests/editing/pixels.h"

#include "core/errors.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

namespace kv::test {
namespace {

// Ten names, each with a leading space. Elsewhere a filter's integer value is used as its index
// into this list, so the list order must follow the enum order.
TEST(ResampleFilterList, NamesKeepTheirLeadingSpaceInListOrder) {
    const std::vector<std::string> expected = {" None", " Triangle", " Hermite", " Bell", " BSpline",
                                               " Lanczos3", " Mitchell", " Nearest", " Linear", " FastLinear"};
    ASSERT_EQ(kResampleFilterNames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(kResampleFilterNames[i], expected[i]) << i;
}

// ---- Contributor lists -------------------------------------------------------------

struct ContributorCase {
    const char* name;
    ResampleFilter filter;
    // n is the source length, m the target length, and target the output sample whose contributors
    // are checked.
    int n, m, target;
    std::vector<std::pair<int, int>> expected; // (source index, weight), in order of j
};

class Contributors : public testing::TestWithParam<ContributorCase> {};

TEST_P(Contributors, MatchHandWorkedWeights) {
    const ContributorCase& c = GetParam();
    // begin holds offsets into pixel and weight: target i owns entries begin[i] up to but not
    // including begin[i + 1]. total[i] is its weight sum.
    const ContributorTable t = BuildContributors(c.n, c.m, c.filter);
    std::vector<std::pair<int, int>> got;
    int total = 0;
    for (int k = t.begin[std::size_t(c.target)]; k < t.begin[std::size_t(c.target) + 1]; ++k) {
        got.emplace_back(t.pixel[std::size_t(k)], t.weight[std::size_t(k)]);
        total += t.weight[std::size_t(k)];
    }
    EXPECT_EQ(got, c.expected);
    // The stored total must equal the sum of the listed weights, even when rounding makes it
    // differ from 256.
    EXPECT_EQ(t.total[std::size_t(c.target)], total);
}

// Weights are the filter value times 256, each rounded on its own. That is why BSpline's 43 + 171
// + 43 sums to 257 and not 256.
INSTANTIATE_TEST_SUITE_P(
    Weights, Contributors,
    testing::Values(
        // Scale 1: only f(0) survives.
        ContributorCase{"TriangleSameSizeKeepsCentreOnly", ResampleFilter::Triangle, 4, 4, 1, {{1, 256}}},
        // f(1) = 1/6 -> 42.67 -> 43, f(0) = 2/3 -> 170.67 -> 171.
        ContributorCase{"BSplineSameSizeBlurs", ResampleFilter::BSpline, 4, 4, 1, {{0, 43}, {1, 171}, {2, 43}}},
        // j = -1 reflects to 1.
        ContributorCase{"BSplineReflectsAtLeftEnd", ResampleFilter::BSpline, 4, 4, 0, {{1, 43}, {0, 171}, {1, 43}}},
        // j = 4 reflects to 2n - 1 - 4 = 3.
        ContributorCase{"BSplineReflectsAtRightEnd", ResampleFilter::BSpline, 4, 4, 3, {{2, 43}, {3, 171}, {3, 43}}},
        // To one sample: scale 1/4, width 4, weights 64 (1 - |j| / 4), reflected both ways.
        ContributorCase{"TriangleToOneSampleUsesScaleOneOverN", ResampleFilter::Triangle, 4, 1, 0,
                        {{3, 16}, {2, 32}, {1, 48}, {0, 64}, {1, 48}, {2, 32}, {3, 16}}},
        // Scale (3 - 1) / (2 - 1) = 2, centre 0.5: Hermite(0.5) = 0.5.
        ContributorCase{"HermiteHalfWay", ResampleFilter::Hermite, 2, 3, 1, {{0, 128}, {1, 128}}},
        ContributorCase{"LinearHalfWay", ResampleFilter::Linear, 2, 3, 1, {{0, 128}, {1, 128}}},
        // Nearest is 1 on (-0.5, 0.5]: x = 0.5 counts, x = -0.5 does not.
        ContributorCase{"NearestHalfOpen", ResampleFilter::Nearest, 2, 3, 1, {{0, 256}}},
        // Bell(0.5) = 0.5 * 1 = 0.5 (second piece), Bell(1.5) = 0.
        ContributorCase{"BellHalfWay", ResampleFilter::Bell, 2, 3, 1, {{0, 128}, {1, 128}}}),
    [](const testing::TestParamInfo<ContributorCase>& i) { return std::string(i.param.name); });

// ---- Whole pictures ----------------------------------------------------------------

TEST(Resample, TriangleAtTheSameSizeReturnsTheSamePixels) {
    // At the same size Triangle gives each target the single weight 256 on itself, so each sample
    // is 256p / 256 = p in both passes.
    const Raster src = MakePattern(4, 4, 3);
    Raster b = src;
    Resample(b, 4, 4, ResampleFilter::Triangle);
    EXPECT_TRUE(b.samePixels(src));
}

TEST(Resample, BSplineAtTheSameSizeBlursOneColumn) {
    // Weights 43, 171, 43 sum to 257: column 1 keeps 255 * 171 / 257 = 169, column 0 gets
    // both neighbour weights (one reflected) 255 * 86 / 257 = 85, column 2 gets 42.
    Raster b = Grey({{0, 255, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 0}});
    Resample(b, 4, 4, ResampleFilter::BSpline);
    // The vertical pass also blurs, but every row is equal, and (43 + 171 + 43) * v / 257 = v, so
    // each row keeps the horizontal result.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(Reds(b)[std::size_t(y)], (std::vector<int>{85, 169, 42, 0})) << y;
}

TEST(Resample, ToOnePixelWeighsEveryReflectedColumn) {
    // Column 3 has weight 16 + 16 = 32 of 256: 255 * 32 / 256 = 31.
    Raster b = Grey({{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}});
    // The horizontal pass gives 31 in each of the four rows. The vertical pass with weights
    // summing to 256 then keeps 31 * 256 / 256 = 31.
    Resample(b, 1, 1, ResampleFilter::Triangle);
    ASSERT_EQ(b.width(), 1);
    ASSERT_EQ(b.height(), 1);
    EXPECT_EQ(Px(b, 0, 0), (Rgb{31, 31, 31}));
}

TEST(Resample, ShrinkWithEveryWeightRoundedAwayFollowsTheZeroTotalRule) {
    // 1000 columns to 1 with Triangle: fs = 1000, so no weight reaches 0.5 and every one
    // rounds to 0. With T = 0 the value is S >> 8 = 0: even a white row ends black.
    Raster b = Solid(1000, 1, {255, 255, 255});
    // No contributor at all means S and T both stay 0 for the only target.
    EXPECT_TRUE(BuildContributors(1000, 1, ResampleFilter::Triangle).pixel.empty());
    Resample(b, 1, 1, ResampleFilter::Triangle);
    EXPECT_EQ(Px(b, 0, 0), (Rgb{0, 0, 0}));
}

struct FastLinearCase {
    const char* name;
    // One source row with the same value in all three channels.
    std::vector<int> row; // one grey source row
    int newWidth, newHeight;
    // Only row 0 is compared, so the new height only decides which pass rules apply.
    std::vector<int> expected; // row 0 of the result
};

class FastLinear : public testing::TestWithParam<FastLinearCase> {};

TEST_P(FastLinear, OneRow) {
    const FastLinearCase& c = GetParam();
    Raster b(int(c.row.size()), 1);
    for (int x = 0; x < b.width(); ++x) SetPx(b, x, 0, {c.row[std::size_t(x)], c.row[std::size_t(x)], c.row[std::size_t(x)]});
    // Calls the FastLinear routine directly, not through Resample.
    ResampleFastLinear(b, c.newWidth, c.newHeight);
    ASSERT_EQ(b.width(), c.newWidth);
    EXPECT_EQ(Reds(b)[0], c.expected);
}

// Column 1 of 100 -> 200 is halfway: a + floor((b - a) * 65536 / 131072), the floor
// going toward minus infinity when b < a.
std::vector<int> Doubled(int a, int b) {
    // a in column 0 and b everywhere else. Doubling the width puts result columns 0 and 2 exactly
    // on source columns 0 and 1, and column 1 halfway between them.
    std::vector<int> row(100, b);
    row[0] = a;
    return row;
}
// The halfway column plus its two exact neighbours.
std::vector<int> FirstThree(std::vector<int> v) { return {v.begin(), v.begin() + 3}; }

// In SameWidthAveragesNeighbours, 31 and 40 give 71 / 2 = 35, because the average truncates.
INSTANTIATE_TEST_SUITE_P(
    Rules, FastLinear,
    testing::Values(
        // Same width but not the same height: every value the average of itself and its
        // right neighbour; the last column has no neighbour.
        FastLinearCase{"SameWidthAveragesNeighbours", {10, 20, 31, 40}, 4, 2, {15, 25, 35, 40}},
        // 6 -> 2: column 0 averages 0..3 (windows overlap by one), column 1 is 3..3.
        FastLinearCase{"ShrinkWindowsOverlapByOne", {0, 10, 20, 30, 40, 50}, 2, 1, {15, 30}},
        // 4 -> 8: columns at 0, 0.5, 1, 1.5, ...; 21 -> 0 halfway is 21 + floor(-10.5) = 10;
        // the last column repeats the right edge.
        FastLinearCase{"EnlargeInterpolates", {10, 21, 0, 0}, 8, 1, {10, 15, 21, 10, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<FastLinearCase>& i) { return std::string(i.param.name); });

TEST(FastLinearColumnOne, HalfwayRoundsTowardMinusInfinity) {
    // 10 -> 21 gives 10 + floor(5.5) = 15. 21 -> 10 gives 21 + floor(-5.5) = 15. 0 -> 255 gives
    // 127. 255 -> 0 gives 255 + floor(-127.5) = 127.
    for (auto [a, b, want] : {std::tuple{10, 21, 15}, std::tuple{21, 10, 15}, std::tuple{0, 255, 127}, std::tuple{255, 0, 127}}) {
        std::vector<int> row = Doubled(a, b);
        Raster pic(100, 1);
        for (int x = 0; x < 100; ++x) SetPx(pic, x, 0, {row[std::size_t(x)], row[std::size_t(x)], row[std::size_t(x)]});
        ResampleFastLinear(pic, 200, 1);
        EXPECT_EQ(FirstThree(Reds(pic)[0]), (std::vector<int>{a, want, b})) << a << " -> " << b;
    }
}

// With both dimensions unchanged, the pixels must be left as they are. This differs from
// SameWidthAveragesNeighbours, where only the width is equal and values are still averaged.
TEST(FastLinearCopy, SameSizeLeavesThePictureAlone) {
    const Raster src = MakePattern(9, 7, 5);
    Raster b = src;
    Resample(b, 9, 7, ResampleFilter::FastLinear);
    EXPECT_TRUE(b.samePixels(src));
}

TEST(PlainStretch, ReplicatesAndDropsWholePixels) {
    Raster b = Grey({{10, 20, 30}});
    // Three columns to six repeats each pixel twice, and the single row is repeated for height 2.
    Resample(b, 6, 2, ResampleFilter::None);
    EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{10, 10, 20, 20, 30, 30}, {10, 10, 20, 20, 30, 30}}));
    Raster d = Grey({{10, 20, 30, 40}});
    Resample(d, 2, 1, ResampleFilter::None);
    // Four columns to two keeps source columns 1 and 3.
    EXPECT_EQ(Reds(d)[0], (std::vector<int>{20, 40}));
}

TEST(PlainStretch, NeverMixesPixels) {
    const Raster src = MakePattern(37, 23, 9);
    // Every colour of the source. Each output pixel must be one of them, whether the picture is
    // enlarged, shrunk, reduced to 1x1, or has its width kept.
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) colours.insert({Px(src, x, y).r, Px(src, x, y).g, Px(src, x, y).b});
    for (auto [w, h] : {std::pair{100, 51}, std::pair{13, 7}, std::pair{1, 1}, std::pair{37, 90}}) {
        Raster b = src;
        Resample(b, w, h, ResampleFilter::None);
        ASSERT_EQ(b.width(), w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_TRUE(colours.count({Px(b, x, y).r, Px(b, x, y).g, Px(b, x, y).b})) << x << "," << y;
    }
}

// ---- Property: a constant picture stays constant through every filter ----------------

class ConstantPicture : public testing::TestWithParam<std::tuple<int, std::tuple<int, int, int, int>>> {};

TEST_P(ConstantPicture, StaysConstant) {
    // The filter index and the tuple of source width and height followed by target width and
    // height.
    const auto [filter, sizes] = GetParam();
    const auto [w, h, nw, nh] = sizes;
    // When a pass computes each sample as S / T, a constant value v gives S = T * v, so it comes
    // out unchanged.
    const Rgb colour{37, 201, 255};
    Raster b = Solid(w, h, colour);
    Resample(b, nw, nh, ResampleFilter(filter));
    ASSERT_EQ(b.width(), nw);
    ASSERT_EQ(b.height(), nh);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) ASSERT_EQ(Px(b, x, y), colour) << kResampleFilterNames[std::size_t(filter)] << " at " << x << "," << y;
}

// Every filter is paired with every size tuple, including 1x1 sources, an unchanged size,
// single-pixel targets and one axis growing while the other shrinks.
INSTANTIATE_TEST_SUITE_P(EveryFilter, ConstantPicture,
                         testing::Combine(testing::Range(0, kResampleFilterCount),
                                          testing::Values(std::tuple{7, 5, 13, 3}, std::tuple{20, 20, 3, 3},
                                                          std::tuple{5, 5, 1, 1}, std::tuple{1, 1, 9, 4},
                                                          std::tuple{100, 10, 37, 29}, std::tuple{16, 9, 16, 9},
                                                          std::tuple{2, 1, 1, 5}, std::tuple{1, 5, 4, 1},
                                                          std::tuple{1, 1, 1, 1})));

// ---- The two passes against their literal form ---------------------------------------

// One sample: S / T truncated, or S as unsigned 32 bits shifted right by 8 when T = 0.
int LiteralValue(std::int32_t S, std::int32_t T) {
    // S / T truncates toward zero. Clamping is still needed because negative weights, such as
    // Lanczos3 lobes, can give S / T below 0 or above 255. For example, S = -300 and T = 256 gives
    // -1, which becomes 0.
    const long long v = T != 0 ? S / T : (long long)(std::uint32_t(S) >> 8);
    return int(std::clamp(v, 0LL, 255LL));
}

Raster LiteralKernel(const Raster& src, int nw, int nh, ResampleFilter f) {
    // The horizontal pass writes a byte picture of width nw at the source height. The vertical
    // pass then reads those rounded bytes, so both passes clamp to 8 bits.
    const ContributorTable across = BuildContributors(src.width(), nw, f);
    const ContributorTable down = BuildContributors(src.height(), nh, f);
    Raster work(nw, src.height()), out(nw, nh);
    for (int y = 0; y < src.height(); ++y)
        for (int i = 0; i < nw; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                std::int32_t S = 0, T = 0;
                for (int k = across.begin[std::size_t(i)]; k < across.begin[std::size_t(i) + 1]; ++k) {
                    // Offsets 3 * pixel + ch step through the stored channel order. All three
                    // channels are treated alike, so that order does not matter here.
                    S += across.weight[std::size_t(k)] * src.scanLine(y)[3 * across.pixel[std::size_t(k)] + ch];
                    T += across.weight[std::size_t(k)];
                }
                work.scanLine(y)[3 * i + ch] = std::uint8_t(LiteralValue(S, T));
            }
    for (int x = 0; x < nw; ++x)
        for (int j = 0; j < nh; ++j)
            for (int ch = 0; ch < 3; ++ch) {
                std::int32_t S = 0, T = 0;
                for (int k = down.begin[std::size_t(j)]; k < down.begin[std::size_t(j) + 1]; ++k) {
                    S += down.weight[std::size_t(k)] * work.scanLine(down.pixel[std::size_t(k)])[3 * x + ch];
                    T += down.weight[std::size_t(k)];
                }
                out.scanLine(j)[3 * x + ch] = std::uint8_t(LiteralValue(S, T));
            }
    return out;
}

TEST(KernelPasses, MatchTheLiteralSumsForEveryFilter) {
    const Raster src = MakePattern(61, 43, 17);
    // Filters 1 to 8, Triangle through Linear. None and FastLinear follow their own rules and are
    // tested elsewhere.
    for (int f = 1; f <= 8; ++f)
        for (auto [w, h] : {std::pair{20, 13}, std::pair{150, 97}, std::pair{61, 7}, std::pair{3, 43}}) {
            Raster b = src;
            Resample(b, w, h, ResampleFilter(f));
            EXPECT_TRUE(b.samePixels(LiteralKernel(src, w, h, ResampleFilter(f))))
                << kResampleFilterNames[std::size_t(f)] << " to " << w << "x" << h;
        }
}

// FastLinear as its rules read, floating point per sample; the library keeps floating
// point out of its pixel loops.
Raster LiteralFastLinear(const Raster& src, int nw, int nh) {
    const int W = src.width(), H = src.height();
    // A ratio above 1 on an axis means interpolation. Otherwise each target averages a window of
    // source samples.
    const double sx = double(nw) / W, sy = double(nh) / H;
    // Division that rounds toward minus infinity. For a = -7 and b = 2: -7 % 2 is -1, which
    // becomes 1, so the result is (-7 - 1) / 2 = -4, which is floor(-3.5).
    auto floorDiv = [](long long a, long long b) { return (a - ((a % b + b) % b)) / b; };
    Raster work(nw, H), out(nw, nh);
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < nw; ++i) {
            const double c = i / sx;
            // frac is the position between left and left + 1 in steps of 1/131072. For 100 -> 200,
            // i = 1 gives c = 0.5 and frac = 65536.
            const int left = int(std::floor(c)), frac = int(std::floor((c - left) * 131072));
            // The window ends at the next target's start, so windows overlap by one. The last
            // target ends at its own start. For 6 -> 2, target 0 spans 0..3 (60 / 4 = 15) and
            // target 1 spans 3..3. The small addend keeps an exact product from flooring one
            // short.
            const int right = int(std::floor(std::min(i + 1, nw - 1) / sx + 1e-10));
            for (int ch = 0; ch < 3; ++ch) {
                int v;
                if (sx > 1) {
                    // The right neighbour is clamped to the last column. For 4 -> 8, i = 7 gives
                    // left = 3 paired with itself, so the right edge repeats.
                    const int a = src.scanLine(y)[3 * left + ch], b = src.scanLine(y)[3 * std::min(left + 1, W - 1) + ch];
                    v = int(a + floorDiv((long long)(b - a) * frac, 131072));
                } else {
                    int sum = 0;
                    for (int k = left; k <= right; ++k) sum += src.scanLine(y)[3 * k + ch];
                    // Integer division truncates the window average.
                    v = sum / (right - left + 1);
                }
                work.scanLine(y)[3 * i + ch] = std::uint8_t(v);
            }
        }
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                int v;
                if (sy > 1) {
                    const double d = y / sy;
                    const int e = int(std::floor(d)), g = int(std::floor((d - e) * 131072));
                    // The bottom row pairs with itself, just as the right column does in the first
                    // pass.
                    const int A = work.scanLine(e)[3 * x + ch], B = work.scanLine(e + 1 == H ? e : e + 1)[3 * x + ch];
                    v = int(A + floorDiv((long long)(B - A) * g, 131072));
                } else {
                    // Like the horizontal window, each vertical window runs from this row's start
                    // to the next row's start.
                    const int lo = int(std::floor(y / sy)), hi = int(std::floor(std::min(y + 1, nh - 1) / sy));
                    int sum = 0;
                    for (int k = lo; k <= hi; ++k) sum += work.scanLine(k)[3 * x + ch];
                    v = sum / (hi - lo + 1);
                }
                out.scanLine(y)[3 * x + ch] = std::uint8_t(v);
            }
    return out;
}

TEST(FastLinearPasses, MatchTheLiteralRules) {
    const Raster src = MakePattern(64, 48, 23);
    // The sizes cover shrinking and enlarging on both axes, each axis alone, 1x1, and a 640 / 64
    // stretch against a 5 / 48 squeeze.
    for (auto [w, h] : {std::pair{21, 16}, std::pair{200, 150}, std::pair{64, 100}, std::pair{100, 48},
                        std::pair{7, 300}, std::pair{1, 1}, std::pair{640, 5}}) {
        Raster b = src;
        ResampleFastLinear(b, w, h);
        EXPECT_TRUE(b.samePixels(LiteralFastLinear(src, w, h))) << w << "x" << h;
    }
}

// ---- Validation -----------------------------------------------------------------------

TEST(ResampleValidation, RejectsBadSizesAndFilters) {
    Raster b = MakePattern(4, 4);
    // Zero or negative sizes are a SizeError, with both the kernel path and the FastLinear path
    // checked.
    EXPECT_THROW(Resample(b, 0, 4, ResampleFilter::Triangle), SizeError);
    EXPECT_THROW(Resample(b, 4, -1, ResampleFilter::FastLinear), SizeError);
    // Filter values outside the list throw KelvoraError.
    EXPECT_THROW(Resample(b, 4, 4, ResampleFilter(10)), KelvoraError);
    EXPECT_THROW(Resample(b, 4, 4, ResampleFilter(-1)), KelvoraError);
    // 1 << 20 on each side is too large and also throws SizeError.
    EXPECT_THROW(Resample(b, 1 << 20, 1 << 20, ResampleFilter::Triangle), SizeError);
    // After every throw the picture still has its original width.
    EXPECT_EQ(b.width(), 4);
}

TEST(ResampleValidation, EmptyPictureStaysEmpty) {
    // A default Raster is empty, and every filter must leave it empty instead of producing a 5x5
    // picture.
    Raster b;
    for (int f = 0; f < kResampleFilterCount; ++f) {
        Resample(b, 5, 5, ResampleFilter(f));
        EXPECT_TRUE(b.empty()) << f;
    }
}

TEST(ResampleValidation, PaletteInputComesOut24Bit) {
    // Palette input with kernel resampling comes back as 24-bit blue-green-red at the new size.
    Raster b(4, 4, PixelFormat::Indexed8);
    Resample(b, 8, 8, ResampleFilter::Lanczos3);
    EXPECT_EQ(b.pixelFormat(), PixelFormat::Bgr24);
    EXPECT_EQ(b.width(), 8);
}

} // namespace
} // namespace kv::test
