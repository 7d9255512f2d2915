// Crop, Rotate and Flip: the selection rule, shear sizes worked out by hand, exact
// quarter turns, and the properties that turns and flips restore a picture.
#include "editing/crop.h"
#include "editing/flip.h"
#include "editing/rotate.h"
#include "tests/editing/pixels.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kv::test {
namespace {

// True when `b` is the part of `src` starting at (x, y).
::testing::AssertionResult IsRegion(const Raster& b, const Raster& src, int x0, int y0) {
    // Each pixel of `b` is compared with `src` shifted by (x0, y0), and the first difference is
    // reported. The region must lie inside `src`.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (!(Px(b, x, y) == Px(src, x0 + x, y0 + y)))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    return ::testing::AssertionSuccess();
}

// ---- Crop --------------------------------------------------------------------------

struct CropCase {
    const char* name;
    int x, y, w, h;            // the crop values X, Y, W, H
    int outW, outH, fromX, fromY; // expected size and origin; outW 0 = unchanged
};

class Crop : public testing::TestWithParam<CropCase> {};

TEST_P(Crop, OfA320x200Picture) {
    const CropCase& c = GetParam();
    const Raster src = MakePattern(320, 200, 4);
    Raster b = src;
    CropRect(b, c.x, c.y, c.w, c.h);
    // An outW of 0 marks the cases where the crop must leave the picture untouched.
    if (c.outW == 0) {
        EXPECT_TRUE(b.samePixels(src));
        return;
    }
    ASSERT_EQ(b.width(), c.outW);
    ASSERT_EQ(b.height(), c.outH);
    EXPECT_TRUE(IsRegion(b, src, c.fromX, c.fromY));
}

// The expected values put the far corner at X+W-1, Y+H-1, inclusive: 10+100-1 = 109 gives 100
// columns. Corners beyond the picture are cut, so 300 with width 100 keeps 20 columns of 320.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, Crop,
    testing::Values(CropCase{"Inside", 10, 20, 100, 50, 100, 50, 10, 20},
                    CropCase{"BeyondRightEdgeIsCut", 300, 0, 100, 50, 20, 50, 300, 0},
                    CropCase{"BeyondBottomRightIsCut", 250, 150, 500, 500, 70, 50, 250, 150},
                    CropCase{"ZeroWidthLeavesPicture", 10, 10, 0, 50, 0, 0, 0, 0},
                    CropCase{"ZeroHeightLeavesPicture", 10, 10, 50, 0, 0, 0, 0, 0},
                    // A width of 1 makes x1 = x2: nothing is selected.
                    CropCase{"WidthOneSelectsNothing", 10, 10, 1, 50, 0, 0, 0, 0},
                    // Both corners beyond the picture end on its last column.
                    CropCase{"StartBeyondEdgeKeepsLastColumn", 400, 0, 100, 10, 1, 10, 319, 0},
                    CropCase{"WholePicture", 0, 0, 320, 200, 320, 200, 0, 0}),
    [](const testing::TestParamInfo<CropCase>& i) { return std::string(i.param.name); });

TEST(SelectRect, SameColumnOrRowSelectsNothing) {
    Raster b = MakePattern(30, 30);
    // Corners in the same column or row leave the selection inactive, and CropToSelection then
    // changes nothing.
    EXPECT_FALSE(SelectRect(b, 5, 5, 5, 20).active);
    EXPECT_FALSE(SelectRect(b, 5, 7, 20, 7).active);
    const Raster before = b;
    CropToSelection(b, SelectRect(b, 5, 5, 5, 20));
    EXPECT_TRUE(b.samePixels(before));
}

TEST(SelectRect, CornersAreLimitedAndOrdered) {
    const Raster src = MakePattern(30, 20);
    // The corners may come in any order and are limited to the picture. (25, 40) and (-3, 4)
    // become X 0..25 and Y 4..19, which is 26 x 16 inclusive.
    const Selection s = SelectRect(src, 25, 40, -3, 4);
    ASSERT_TRUE(s.active);
    EXPECT_EQ(s.X1, 0);
    EXPECT_EQ(s.Y1, 4);
    EXPECT_EQ(s.X2, 25);
    EXPECT_EQ(s.Y2, 19);
    Raster b = src;
    CropToSelection(b, s);
    EXPECT_EQ(b.width(), 26);
    EXPECT_EQ(b.height(), 16);
    EXPECT_TRUE(IsRegion(b, src, 0, 4));
}

TEST(SelectRect, StaleSelectionIsLimitedToTheSmallerPicture) {
    const Raster big = MakePattern(100, 100);
    // The selection comes from a 100x100 picture but is applied to a 40x30 one. 10..90 is limited
    // to 10..39 and 10..29, giving 30 x 20.
    const Selection s = SelectRect(big, 10, 10, 90, 90);
    Raster small = MakePattern(40, 30);
    const Raster src = small;
    CropToSelection(small, s);
    EXPECT_EQ(small.width(), 30);
    EXPECT_EQ(small.height(), 20);
    EXPECT_TRUE(IsRegion(small, src, 10, 10));
}

// ---- Rotate: sizes -----------------------------------------------------------------

struct RotateSizeCase {
    const char* name;
    int w, h;
    double angle;
    int outW, outH;
};

class RotateSize : public testing::TestWithParam<RotateSizeCase> {};

TEST_P(RotateSize, Matches) {
    const RotateSizeCase& c = GetParam();
    // The output size must not depend on antialiasing.
    for (bool aa : {false, true}) {
        Raster b = MakePattern(c.w, c.h);
        Rotate(b, c.angle, aa, kEditorBackground);
        EXPECT_EQ(b.width(), c.outW) << "antialias " << aa;
        EXPECT_EQ(b.height(), c.outH) << "antialias " << aa;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Angles, RotateSize,
    testing::Values(RotateSizeCase{"Thirty", 100, 50, 30, 112, 94},
                    RotateSizeCase{"QuarterTurn", 3, 2, 90, 2, 3},
                    RotateSizeCase{"HalfTurn", 3, 2, 180, 3, 2},
                    RotateSizeCase{"ThreeQuarters", 3, 2, 270, 2, 3},
                    // 359: four turns, then -1 degree: t = 0.0087, s = 0.01745:
                    // W1 = round(50 t + 101) = 101, d1 = round(1 s) = 0, H2 = round(101 s + 51) = 53,
                    // d2 = round(3 t) = 0, H3 = 53, W3 = round(53 t + 102) = 102.
                    RotateSizeCase{"ThreeFiftyNine", 100, 50, 359, 102, 53},
                    RotateSizeCase{"MinusOne", 100, 50, -1, 102, 53},
                    // 46 turns once (50 x 100), then shears by -44: t = 0.40403, s = 0.69466,
                    // W1 = round(91.40) = 91, d1 = round(28.48) = 28, H2 = round(164.21) = 164,
                    // d2 = round(14.55) = 15, H3 = 108, W3 = round(43.64 + 92 - 30) = 106.
                    RotateSizeCase{"FortySixTurnsFirst", 100, 50, 46, 106, 108},
                    RotateSizeCase{"FullTurnIsNothing", 100, 50, 360, 100, 50},
                    // Thousandths are kept, the rest dropped: 720.0004 reduces to 0.
                    RotateSizeCase{"BelowAThousandthIsNothing", 100, 50, 720.0004, 100, 50},
                    RotateSizeCase{"Zero", 100, 50, 0, 100, 50}),
    [](const testing::TestParamInfo<RotateSizeCase>& i) { return std::string(i.param.name); });

TEST(ShearSizes, ThirtyDegreesOf100x50) {
    // With t = tan 15° ≈ 0.268 and s = sin 30° = 0.5: W1 = round(50t + 101) = 114, d1 = round(14s)
    // = 7, H2 = round(114s + 51) = 108, H3 = 108 - 2·7 = 94, and W3 = round(94t + 115 - 28) = 112.
    const ShearSizes z = ComputeShearSizes(100, 50, 30);
    EXPECT_EQ(z.W1, 114);
    EXPECT_EQ(z.d1, 7);
    EXPECT_EQ(z.H2, 108);
    EXPECT_EQ(z.d2, 14);
    EXPECT_EQ(z.H3, 94);
    EXPECT_EQ(z.W3, 112);
}

// ---- Rotate: pixels ----------------------------------------------------------------

// a b c / d e f, as distinct greys.
Raster Letters() { return Grey({{1, 2, 3}, {4, 5, 6}}); }

TEST(QuarterTurns, NinetyIsCounterclockwise) {
    Raster b = Letters();
    // Ninety degrees turns counterclockwise, so the source's top row becomes the left column read
    // bottom to top.
    Rotate(b, 90, false, kEditorBackground);
    // c f / b e / a d: the bottom row is the source's left column.
    EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{3, 6}, {2, 5}, {1, 4}}));
}

TEST(QuarterTurns, TwoSeventyIsClockwiseAndEqualsMinusNinety) {
    Raster b = Letters();
    Rotate(b, 270, false, kEditorBackground);
    // 270 degrees turns clockwise, and -90 with antialiasing gives the same pixels, because
    // quarter turns are exact.
    EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{4, 1}, {5, 2}, {6, 3}}));
    Raster m = Letters();
    Rotate(m, -90, true, kEditorBackground);
    EXPECT_TRUE(m.samePixels(b));
}

TEST(QuarterTurns, OneEightyReversesBoth) {
    Raster b = Letters();
    Rotate(b, 180, false, kEditorBackground);
    EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{6, 5, 4}, {3, 2, 1}}));
}

// Four quarter turns either way restore the picture, and one clockwise turn is undone by one
// counterclockwise turn.
TEST(QuarterTurns, FourTurnsEitherWayRestore) {
    const Raster src = MakePattern(17, 9, 2);
    Raster ccw = src, cw = src;
    for (int i = 0; i < 4; ++i) {
        Rotate(ccw, 90, false, kEditorBackground);
        TurnClockwise(cw);
    }
    EXPECT_TRUE(ccw.samePixels(src));
    EXPECT_TRUE(cw.samePixels(src));
    Raster both = src;
    TurnClockwise(both);
    TurnCounterclockwise(both);
    EXPECT_TRUE(both.samePixels(src));
}

TEST(Rotate, ThreeFiftyNineEqualsMinusOne) {
    for (bool aa : {false, true}) {
        Raster a = MakePattern(40, 30, 6), b = a;
        // 359 reduces to -1 degree, so both angles must give identical pixels.
        Rotate(a, 359, aa, kEditorBackground);
        Rotate(b, -1, aa, kEditorBackground);
        EXPECT_TRUE(a.samePixels(b)) << "antialias " << aa;
    }
}

TEST(Rotate, ThirtyLeavesBackgroundCornersAndKeepsTheCentre) {
    const Rgb bg{0xA0, 0xA0, 0x90};
    Raster b = Solid(100, 50, {10, 200, 40});
    // A 30-degree turn of a 100x50 picture gives 112x94. The rotated rectangle misses all four
    // corners, which keep the background that kEditorBackground fills in; the centre pixel (56,
    // 47) keeps the source colour.
    Rotate(b, 30, false, kEditorBackground);
    ASSERT_EQ(b.width(), 112);
    EXPECT_EQ(Px(b, 0, 0), bg);
    EXPECT_EQ(Px(b, 111, 0), bg);
    EXPECT_EQ(Px(b, 0, 93), bg);
    EXPECT_EQ(Px(b, 111, 93), bg);
    EXPECT_EQ(Px(b, 56, 47), (Rgb{10, 200, 40}));
}

TEST(Rotate, WithoutAntialiasingEveryPixelIsSourceOrBackground) {
    Raster b = Solid(60, 40, {11, 22, 33});
    // Without antialiasing, pixels are copied whole, so only the source colour or kBlack can
    // appear.
    Rotate(b, -17, false, kBlack);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const Rgb p = Px(b, x, y);
            ASSERT_TRUE(p == (Rgb{11, 22, 33}) || p == (Rgb{0, 0, 0})) << x << "," << y << " " << p;
        }
}

TEST(Rotate, AntialiasingStepsOddChannelsUpInsideAConstantPicture) {
    // blend(v, v) = (4096 v + 2048) / 4096 = v + 1/2, rounded to even: even values stay,
    // odd ones step up by one (255 is limited back to 255).
    Raster b = Solid(100, 50, {255, 101, 100});
    Rotate(b, 30, true, kEditorBackground);
    EXPECT_EQ(Px(b, 56, 47), (Rgb{255, 102, 100}));
}

TEST(Rotate, AntialiasedEdgesMixWithTheBackground) {
    Raster b = Solid(100, 50, {200, 200, 200});
    // With antialiasing, edge pixels mix the grey 200 with black. More than 100 in-between values
    // shows blended edges rather than steps.
    Rotate(b, 30, true, kBlack);
    int between = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int v = Px(b, x, y).r;
            if (v > 0 && v < 200) ++between;
        }
    EXPECT_GT(between, 100); // the edges are blended, not stepped
}

TEST(Rotate, EveryAngleOfTinyPicturesStaysInsideItsBuffers) {
    // Run under AddressSanitizer this catches any write outside the shear buffers, where
    // rounding puts shifts and trailing pixels closest to the edges.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{7, 1}, std::pair{2, 3}}) {
        for (double angle = -359.5; angle < 360; angle += 6.25) {
            for (bool aa : {false, true}) {
                Raster b = MakePattern(w, h, 3);
                Rotate(b, angle, aa, kWhite);
                ASSERT_FALSE(b.empty()) << w << "x" << h << " by " << angle;
                // The bound 2(w+h)+4 is loose and catches only a runaway size from rounding.
                ASSERT_LE(b.width(), 2 * (w + h) + 4);
                ASSERT_LE(b.height(), 2 * (w + h) + 4);
            }
        }
    }
}

// The shear passes written literally, one pixel at a time, column by column in pass 2
// with its running `prev`, as a check on the row-strip form the library uses.
Raster LiteralShears(const Raster& src, double degrees, bool aa, Rgb bg) {
    // Pass 1 shifts each row right by round(N), where N is y·t, or (H-y)·t for a negative angle,
    // into width W1. Pass 2 shifts columns by round(Q) - d1 with Q taken from s, into height H3.
    // Pass 3 shifts rows by round(R) - d2 into width W3. Each pass blends a pixel with the
    // previous source pixel by the leftover fraction.
    const int W = src.width(), H = src.height();
    const ShearSizes z = ComputeShearSizes(W, H, degrees);
    const double theta = degrees * 3.14159265358979323846 / 180.0;
    // t and s are magnitudes, and the sign of theta only decides whether the shift grows with the
    // index or with the size minus the index.
    const long double t = std::fabs(std::tan(theta / 2.0)), s = std::fabs(std::sin(theta));
    auto blend = [](Rgb p, Rgb q, int g) {
        auto one = [&](int a, int b) {
            // The first colour is weighted by g/4096 and the second by the rest, and adding 2048
            // shifts the value by half. nearbyint rounds halves to even under the default rounding
            // mode, which is why odd channels step up inside a constant picture.
            const long double v = (long double)(a * g + b * (4096 - g) + 2048) / 4096.0L;
            return std::clamp(int(std::nearbyint(v)), 0, 255);
        };
        return Rgb{one(p.r, q.r), one(p.g, q.g), one(p.b, q.b)};
    };
    Raster p1 = Solid(z.W1, H, bg);
    for (int y = 0; y < H; ++y) {
        const long double N = (theta > 0 ? y : H - y) * t;
        // Pass 1 truncates the fraction to 4096ths, while passes 2 and 3 round it. The library
        // output is compared against this exact form.
        const int n = int(std::nearbyint(N)), G = int(std::trunc((N - n) * 4096));
        Rgb prev = bg;
        for (int c = 0; c < W; ++c) {
            SetPx(p1, n + c, y, aa ? blend(prev, Px(src, c, y), G) : Px(src, c, y));
            prev = Px(src, c, y);
        }
        // One trailing pixel mixes the last source pixel with the background, and only when a
        // fraction remains and the pixel falls inside W1.
        if (aa && G > 0 && n + W < z.W1) SetPx(p1, n + W, y, blend(prev, bg, G));
    }
    Raster p2 = Solid(z.W1, z.H3, bg);
    for (int x = 0; x < z.W1; ++x) {
        const long double Q = (theta > 0 ? z.W1 - x : x) * s;
        const int R = int(std::nearbyint(Q)), G = int(std::nearbyint((Q - R) * 4096)), F = R - z.d1;
        Rgb prev = bg;
        for (int y = 0; y < H; ++y) {
            // Pixels shifted outside 0..H3-1 are dropped rather than written.
            if (y + F < 0 || y + F >= z.H3) continue;
            SetPx(p2, x, y + F, aa ? blend(prev, Px(p1, x, y), G) : Px(p1, x, y));
            prev = Px(p1, x, y);
        }
        if (aa && G > 0 && F + H < z.H3 && F + H >= 0) SetPx(p2, x, F + H, blend(prev, bg, G));
    }
    Raster p3 = Solid(z.W3, z.H3, bg);
    for (int y = 0; y < z.H3; ++y) {
        const long double R = (theta > 0 ? y : z.H3 - y) * t;
        const int S = int(std::nearbyint(R)), G = int(std::nearbyint((R - S) * 4096)), F = S - z.d2;
        Rgb prev = bg;
        for (int x = 0; x < z.W1; ++x) {
            if (x + F < 0 || x + F >= z.W3) continue;
            SetPx(p3, x + F, y, aa ? blend(prev, Px(p2, x, y), G) : Px(p2, x, y));
            prev = Px(p2, x, y);
        }
        if (aa && G > 0 && F + z.W1 < z.W3 && F + z.W1 >= 0) SetPx(p3, F + z.W1, y, blend(prev, bg, G));
    }
    return p3;
}

TEST(Rotate, ShearsMatchTheLiteralPassesPixelForPixel) {
    const Rgb bg{0xA0, 0xA0, 0x90};
    // The angles cover both signs, small fractions and up to 45 degrees. Any larger turn would
    // first take a quarter turn.
    for (double angle : {30.0, -30.0, 12.5, -44.0, 45.0, 1.0, -0.25}) {
        for (bool aa : {false, true}) {
            const Raster src = MakePattern(150, 70, 4);
            Raster ours = src;
            Rotate(ours, angle, aa, kEditorBackground);
            EXPECT_TRUE(ours.samePixels(LiteralShears(src, angle, aa, bg))) << angle << " antialias " << aa;
        }
    }
}

TEST(Rotate, NotANumberOrEmptyDoesNothing) {
    const Raster src = MakePattern(5, 4);
    Raster b = src;
    // NaN leaves the picture unchanged, and an empty picture stays empty for any angle.
    Rotate(b, std::nan(""), true, kBlack);
    EXPECT_TRUE(b.samePixels(src));
    Rotate(b, 1e300, true, kBlack); // reduces without overflow: 1e303 mod 360000
    EXPECT_FALSE(b.empty());
    Raster e;
    Rotate(e, 30, true, kBlack);
    EXPECT_TRUE(e.empty());
}

// ---- Flip ----------------------------------------------------------------------------

TEST(Flip, MirrorsRowsOrColumns) {
    Raster h = Letters(), v = Letters();
    Flip(h, FlipDirection::Horizontal);
    Flip(v, FlipDirection::Vertical);
    // A horizontal flip reverses each row, and a vertical flip swaps the top and bottom rows.
    EXPECT_EQ(Reds(h), (std::vector<std::vector<int>>{{3, 2, 1}, {6, 5, 4}}));
    EXPECT_EQ(Reds(v), (std::vector<std::vector<int>>{{4, 5, 6}, {1, 2, 3}}));
}

TEST(Flip, TwiceRestores) {
    // Odd and even sizes, and 1x1, cover a middle column or row that maps onto itself.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{8, 5}}) {
        const Raster src = MakePattern(w, h, 8);
        for (FlipDirection d : {FlipDirection::Horizontal, FlipDirection::Vertical}) {
            Raster b = src;
            Flip(b, d);
            Flip(b, d);
            EXPECT_TRUE(b.samePixels(src)) << w << "x" << h;
        }
    }
}

} // namespace
} // namespace kv::test
