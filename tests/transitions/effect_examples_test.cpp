// The worked examples of the transition effects: the rounding of the blends, where each
// wipe, slide, move and centred effect takes each pixel from, the random sequence.
#include "core/errors.h"
#include "tests/transitions/transition_fixtures.h"

#include "transitions/effect_kernels.h"
#include "transitions/effect_list.h"
#include "transitions/random.h"
#include "transitions/transition_step.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <set>

using namespace kv;
using namespace kv::test;
using E = TransitionEffect;

namespace {

// Each transition has this many steps: TransitionStep is given it as the step count, and the step
// index k runs from 0 to kN, so step 5 is the halfway point of every blend below.
constexpr int kN = 10;

// Runs `steps` in order on a step picture that starts as a copy of A, as a generator run
// does. Returns the step picture.
Raster RunSteps(E effect, const std::vector<int>& steps, const Raster& A, const Raster& B, const Raster& G,
                 std::int32_t* placed = nullptr) {
    // The step picture starts as A. Effects that overwrite only part of it, such as the wipes and
    // RandomPoints, depend on the pixels they leave alone still holding A.
    Raster M = A;
    // This running count is used when the caller passes no `placed`. It lasts across all the steps
    // of one call, so the random dissolves add to it from step to step.
    std::int32_t count = 0;
    for (int k : steps)
        TransitionStep(int(effect), k, kN, A.width(), A.height(), A, B, G, M, placed ? *placed : count);
    return M;
}

// ---- Blends -------------------------------------------------------------------------

struct BlendCase {
    // The test-name suffix used by the naming lambda of the instantiation, so each name must be
    // unique and usable as an identifier.
    const char* name;
    E effect;
    int k;
    std::uint8_t a, b, g; // every byte of A, B and G
    // The value every pixel byte of M must hold after step k.
    std::uint8_t expected;
};

class BlendExamples : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendExamples, EveryByteRoundsAsWorkedOut) {
    const BlendCase& c = GetParam();
    const Raster A = Filled(3, 2, c.a, c.a, c.a), B = Filled(3, 2, c.b, c.b, c.b), G = Filled(3, 2, c.g, c.g, c.g);
    // M starts at 7, a value no case expects, so a byte the step fails to write shows up instead
    // of matching by chance.
    Raster M = Filled(3, 2, 7, 7, 7);
    std::int32_t placed = 0;
    TransitionStep(int(c.effect), c.k, kN, 3, 2, A, B, G, M, placed);
    // Only the 9 pixel bytes of each row (3 pixels, 3 bytes each) are compared; row padding is not
    // checked here.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i) ASSERT_EQ(M.scanLine(y)[i], c.expected) << "row " << y << " byte " << i;
}

// Each case fills A, B and G with one byte value and runs a single step on a 3 x 2 canvas. For
// example, FadeOutIn_Step4 fades white toward the black background: one fifth of 255 is 51.
INSTANTIATE_TEST_SUITE_P(
    Transitions, BlendExamples,
    ::testing::Values(
        // 127.5, 0.5 and 1.5 go to the even neighbour.
        BlendCase{"CrossDissolve_0_255_Half", E::CrossDissolve, 5, 0, 255, 0, 128},
        BlendCase{"CrossDissolve_0_1_Half", E::CrossDissolve, 5, 0, 1, 0, 0},
        BlendCase{"CrossDissolve_0_3_Half", E::CrossDissolve, 5, 0, 3, 0, 2},
        BlendCase{"CrossDissolve_255_0_Half", E::CrossDissolve, 5, 255, 0, 0, 128},
        // 25.5 -> 26 (odd 25 rounds up), 76.5 -> 76 (even 76 stays).
        BlendCase{"CrossDissolve_Step1_UpToEven", E::CrossDissolve, 1, 0, 255, 0, 26},
        BlendCase{"CrossDissolve_Step3_StaysEven", E::CrossDissolve, 3, 0, 255, 0, 76},
        BlendCase{"CrossDissolve_Step0_IsA", E::CrossDissolve, 0, 200, 10, 0, 200},
        BlendCase{"CrossDissolve_Step10_IsB", E::CrossDissolve, 10, 200, 10, 0, 10},
        // White to black background to white.
        BlendCase{"FadeOutIn_Step4", E::FadeOutIn, 4, 255, 255, 0, 51},
        BlendCase{"FadeOutIn_Step5", E::FadeOutIn, 5, 255, 255, 0, 0},
        BlendCase{"FadeOutIn_Step6", E::FadeOutIn, 6, 255, 255, 0, 51},
        // 3 * 10 + 2 * 100 = 230 -> 46; (4 * 100 + 1 * 3) / 5 = 80.6 -> 81.
        BlendCase{"FadeOutIn_Step2_Mixed", E::FadeOutIn, 2, 10, 3, 100, 46},
        BlendCase{"FadeOutIn_Step6_Mixed", E::FadeOutIn, 6, 10, 3, 100, 81},
        BlendCase{"FadeOutIn_Step10_IsB", E::FadeOutIn, 10, 10, 3, 100, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// FadeOutIn runs from A to the background G and then on to B, so its midpoint is G exactly.
TEST(FadeOutIn, HalfWayStepIsTheBackgroundCanvas) {
    const Raster A = Coded(13, 5, Pic::A), B = Coded(13, 5, Pic::B), G = Coded(13, 5, Pic::G);
    // Step 4 runs first, so M holds a partial fade. Matching G afterwards shows that step 5
    // rewrites every pixel, whatever M held before.
    const Raster M = RunSteps(E::FadeOutIn, {4, 5}, A, B, G);
    EXPECT_TRUE(SamePixelBytes(M, G));
}

// ---- Where each pixel comes from -----------------------------------------------------

struct MapCase {
    const char* name;
    E effect;
    // The canvas size, which also sets the size of A, B and G.
    int W, H;
    std::vector<int> steps;                 // run in order on a copy of A
    std::function<Src(int x, int y)> expect; // the source of M's pixel (x, y)
};

class PixelSourceExamples : public ::testing::TestWithParam<MapCase> {};

TEST_P(PixelSourceExamples, EveryPixelComesFromTheExpectedPlace) {
    const MapCase& c = GetParam();
    // Coded fills each picture so that Decode can report which picture, and which (x, y) in it, a
    // pixel of M was copied from.
    const Raster A = Coded(c.W, c.H, Pic::A), B = Coded(c.W, c.H, Pic::B), G = Coded(c.W, c.H, Pic::G);
    const Raster M = RunSteps(c.effect, c.steps, A, B, G);
    for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x) {
            const Src want = c.expect(x, y), got = Decode(M, x, y);
            // The picture is printed as its integer value, so a failure shows both the wrong
            // source picture and the wrong coordinates.
            ASSERT_EQ(got, want) << "pixel (" << x << ", " << y << "): got " << int(got.pic) << " (" << got.x << ", "
                                 << got.y << "), want " << int(want.pic) << " (" << want.x << ", " << want.y << ")";
        }
}

// Maps a pixel to the same place in A. Passed alone as `expect`, it means the whole step picture
// must still be A.
Src FromA(int x, int y) { return {Pic::A, x, y}; }
Src FromB(int x, int y) { return {Pic::B, x, y}; }

// Worked corner slide: at step 3 of a 100 x 50 canvas, dx = 70 and dy = 35. FromBottomRight
// therefore puts B's top-left 30 x 15 block at (70, 35), and the other three corners mirror this.
INSTANTIATE_TEST_SUITE_P(
    Transitions, PixelSourceExamples,
    ::testing::Values(
        // Wipes.
        MapCase{"LeftRight_W9_Step1_CopiesNothing", E::LeftRight, 9, 4, {1}, FromA},
        MapCase{"LeftRight_W9_Step2_OneColumn", E::LeftRight, 9, 4, {1, 2},
                [](int x, int y) { return x < 1 ? FromB(x, y) : FromA(x, y); }},
        MapCase{"RightLeft_W25_Step1_LastColumnStaysA", E::RightLeft, 25, 3, {1},
                [](int x, int y) { return x == 22 || x == 23 ? FromB(x, y) : FromA(x, y); }},
        MapCase{"RightLeft_W25_Step2", E::RightLeft, 25, 3, {1, 2},
                [](int x, int y) { return x >= 20 ? FromB(x, y) : FromA(x, y); }},
        MapCase{"UpDown_H25_Step1_TwoAndAHalfRowsRoundDown", E::UpDown, 6, 25, {1},
                [](int x, int y) { return y < 2 ? FromB(x, y) : FromA(x, y); }},
        MapCase{"UpDown_H35_Step1_ThreeAndAHalfRowsRoundUp", E::UpDown, 6, 35, {1},
                [](int x, int y) { return y < 4 ? FromB(x, y) : FromA(x, y); }},
        MapCase{"DownUp_H25_Step1_LastRowStaysA", E::DownUp, 4, 25, {1},
                [](int x, int y) { return y == 22 || y == 23 ? FromB(x, y) : FromA(x, y); }},
        MapCase{"DownUp_Step10_AllOfB", E::DownUp, 5, 7, {10}, FromB},
        // Corner slides: W - dx columns by H - dy rows of B's opposite corner.
        MapCase{"FromBottomRight_100x50_Step3", E::FromBottomRight, 100, 50, {3},
                [](int x, int y) { return x >= 70 && y >= 35 ? FromB(x - 70, y - 35) : FromA(x, y); }},
        MapCase{"FromUpLeft_100x50_Step3", E::FromUpLeft, 100, 50, {3},
                [](int x, int y) { return x < 30 && y < 15 ? FromB(x + 70, y + 35) : FromA(x, y); }},
        MapCase{"FromUpRight_100x50_Step3", E::FromUpRight, 100, 50, {3},
                [](int x, int y) { return x >= 70 && y < 15 ? FromB(x - 70, y + 35) : FromA(x, y); }},
        MapCase{"FromBottomLeft_100x50_Step3", E::FromBottomLeft, 100, 50, {3},
                [](int x, int y) { return x < 30 && y >= 35 ? FromB(x + 70, y - 35) : FromA(x, y); }},
        MapCase{"FromUpLeft_Step1_BuildsOnStep0", E::FromUpLeft, 10, 10, {0, 1},
                [](int x, int y) { return x < 1 && y < 1 ? FromB(9, 9) : FromA(x, y); }},
        // Horizontal moves.
        MapCase{"MoveLeftRight1_W100_Step3", E::MoveLeftRight1, 100, 3, {3},
                [](int x, int y) { return x < 30 ? FromB(70 + x, y) : FromA(x - 30, y); }},
        MapCase{"MoveLeftRight2_W100_Step3", E::MoveLeftRight2, 100, 3, {3},
                [](int x, int y) { return x < 30 ? FromB(x, y) : FromA(x - 30, y); }},
        MapCase{"MoveRightLeft1_W100_Step3", E::MoveRightLeft1, 100, 3, {3},
                [](int x, int y) { return x < 70 ? FromA(30 + x, y) : FromB(x - 70, y); }},
        // 0.3 * 95 lands just above 28.5 in extended precision: 29 columns of A.
        MapCase{"MoveRightLeft2_W95_Step7", E::MoveRightLeft2, 95, 3, {7},
                [](int x, int y) { return x < 29 ? FromA(x, y) : FromB(x - 29, y); }},
        MapCase{"MoveRightLeft2_W25_Step5", E::MoveRightLeft2, 25, 3, {5},
                [](int x, int y) { return x < 12 ? FromA(x, y) : FromB(x - 12, y); }},
        // Vertical moves.
        MapCase{"MoveUpDown1_H10_Step3", E::MoveUpDown1, 7, 10, {3},
                [](int x, int y) { return y < 3 ? FromB(x, 7 + y) : FromA(x, y - 3); }},
        MapCase{"MoveUpDown2_H10_Step3", E::MoveUpDown2, 7, 10, {3},
                [](int x, int y) { return y < 3 ? FromB(x, y) : FromA(x, y - 3); }},
        MapCase{"MoveDownUp1_H10_Step4", E::MoveDownUp1, 7, 10, {4},
                [](int x, int y) { return y < 6 ? FromA(x, 4 + y) : FromB(x, y - 6); }},
        MapCase{"MoveDownUp2_H10_Step4", E::MoveDownUp2, 7, 10, {4},
                [](int x, int y) { return y < 6 ? FromA(x, 4 + y) : FromB(x, y); }},
        // Centred cut-outs: cx = 50, cy = 25, R from (25, 13), 50 x 25.
        MapCase{"Center1_101x51_Step5", E::Center1, 101, 51, {5},
                [](int x, int y) {
                    // Inside R, where 25 <= x < 75 and 13 <= y < 38, each pixel is B's own pixel
                    // at the same place, not shifted or scaled. Outside R the pixel is still A.
                    return x >= 25 && x < 75 && y >= 13 && y < 38 ? FromB(x, y) : FromA(x, y);
                }},
        MapCase{"Center2_101x51_Step5", E::Center2, 101, 51, {5},
                [](int x, int y) {
                    // The reverse of Center1 at the same step: A stays inside the same rectangle
                    // and B is shown around it.
                    return x >= 25 && x < 75 && y >= 13 && y < 38 ? FromA(x, y) : FromB(x, y);
                }},
        MapCase{"CenterZoom2_Step10_IsB", E::CenterZoom2, 31, 17, {10}, FromB},
        MapCase{"CenterZoom1_Step0_IsA", E::CenterZoom1, 31, 17, {0}, FromA}),
    [](const auto& info) { return std::string(info.param.name); });

// A's padding is filled with 0x11 and B's with 0x22. After step 3, rows 0 to 2 come from B, so
// their padding bytes carry 0x22. This shows that a vertical move copies whole rows, padding
// included.
TEST(VerticalMoves, CopyWholeRowsWithTheirPadding) {
    // Width 7: 21 pixel bytes and 3 padding bytes per row.
    const Raster A = Coded(7, 10, Pic::A, 0x11), B = Coded(7, 10, Pic::B, 0x22), G = Coded(7, 10, Pic::G);
    const Raster M = RunSteps(E::MoveUpDown1, {3}, A, B, G);
    for (int y = 0; y < 10; ++y)
        for (int i = 21; i < 24; ++i) EXPECT_EQ(M.scanLine(y)[i], y < 3 ? 0x22 : 0x11) << "row " << y;
}

// ---- Zooms: nearest-neighbour shrinking ---------------------------------------------------

struct ZoomCase {
    const char* name;
    E effect;
    // The canvas size and the single step k, which is run on a fresh copy of A.
    int W, H, k;
};

class ZoomShrinks : public ::testing::TestWithParam<ZoomCase> {};

// Inside R every pixel is a pixel of the shrunken picture: sampled columns and rows rise
// evenly through the whole picture, the same for every row; outside R is the other one.
TEST_P(ZoomShrinks, RectangleHoldsEvenlySampledPicture) {
    const ZoomCase& c = GetParam();
    // With CenterZoom1, B fills R and R grows with k. With the other zoom, A fills R and R shrinks
    // as k rises, which is why f is 10 - k.
    const bool grows = c.effect == E::CenterZoom1;
    const int f = grows ? c.k : 10 - c.k;
    const int cx = c.W / 2, cy = c.H / 2;
    // Worked for Grow_101x51_Step3: f = 3, cx = 50 and cy = 25. This gives left = 50 - 150/10 =
    // 35, top = 25 - 75/10 = 18 (integer division), w = 303/10 = 30 and h = 153/10 = 15.
    const int left = cx - f * cx / 10, top = cy - f * cy / 10, w = f * c.W / 10, h = f * c.H / 10;
    const Raster A = Coded(c.W, c.H, Pic::A), B = Coded(c.W, c.H, Pic::B), G = Coded(c.W, c.H, Pic::G);
    const Raster M = RunSteps(c.effect, {c.k}, A, B, G);
    const Pic inside = grows ? Pic::B : Pic::A, outside = grows ? Pic::A : Pic::B;
    for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x) {
            const Src s = Decode(M, x, y);
            const bool inR = x >= left && x < left + w && y >= top && y < top + h;
            if (!inR) {
                ASSERT_EQ(s, (Src{outside, x, y})) << x << "," << y;
                continue;
            }
            ASSERT_EQ(s.pic, inside) << x << "," << y;
            // A column of R must take the same source column in every row, and a row of R the same
            // source row in every column. Together these make the shrink a grid sample rather than
            // an arbitrary mapping.
            ASSERT_EQ(s.x, Decode(M, x, top).x) << "column sampled differently in row " << y;
            ASSERT_EQ(s.y, Decode(M, left, y).y) << "row sampled differently in column " << x;
        }
    // The n samples must cover the full length evenly. With lo = floor(full / n) and hi =
    // ceil(full / n), the first sample lies in the first hi pixels, the last sample lies in the
    // last hi pixels, and neighbouring samples are lo to hi apart. For example, 30 columns of 101
    // give lo = 3 and hi = 4, first <= 3 and last >= 97.
    auto checkAxis = [](std::vector<int> picked, int full, const char* axis) {
        const int lo = full / int(picked.size()), hi = (full + int(picked.size()) - 1) / int(picked.size());
        EXPECT_LE(picked.front(), hi - 1) << axis;
        EXPECT_GE(picked.back(), full - hi) << axis;
        for (std::size_t i = 1; i < picked.size(); ++i) {
            EXPECT_GE(picked[i] - picked[i - 1], lo) << axis << " " << i;
            EXPECT_LE(picked[i] - picked[i - 1], hi) << axis << " " << i;
        }
    };
    std::vector<int> columns, rows;
    for (int x = left; x < left + w; ++x) columns.push_back(Decode(M, x, top).x);
    for (int y = top; y < top + h; ++y) rows.push_back(Decode(M, left, y).y);
    // A zero-size R would make front() and back() in checkAxis undefined. Every case here has f of
    // at least 3.
    ASSERT_FALSE(columns.empty());
    checkAxis(columns, c.W, "columns");
    checkAxis(rows, c.H, "rows");
}

INSTANTIATE_TEST_SUITE_P(Transitions, ZoomShrinks,
                         ::testing::Values(ZoomCase{"Grow_100x50_Half", E::CenterZoom1, 100, 50, 5},
                                           ZoomCase{"Grow_101x51_Step3", E::CenterZoom1, 101, 51, 3},
                                           ZoomCase{"Grow_7x3_Step7", E::CenterZoom1, 7, 3, 7},
                                           ZoomCase{"Shrink_101x51_Step2", E::CenterZoom2, 101, 51, 2},
                                           ZoomCase{"Shrink_150x109_Step6", E::CenterZoom2, 150, 109, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Random sequence and random dissolves ------------------------------------------------

TEST(NextRandom, FirstValuesAfterStartUp) {
    // NextRandom(range) reads and advances the global RandomSeed, so any test that depends on the
    // sequence must reset it first.
    RandomSeed = 0; // the value at start-up
    // The first six values drawn with range 100, each in [0, 100).
    const std::vector<std::uint32_t> expected = {0, 3, 86, 20, 27, 67};
    for (std::uint32_t want : expected) EXPECT_EQ(NextRandom(100), want);
}

TEST(NextRandom, RangeZeroGivesZeroAndStillAdvances) {
    RandomSeed = 0;
    // A zero range yields 0, but the draw still counts: the seed moves from 0 to 1.
    EXPECT_EQ(NextRandom(0), 0u);
    EXPECT_EQ(RandomSeed, 1u);
    // The expected value takes the upper 32 bits of a 64-bit product of a 32-bit value and the
    // range. This mapping is why a zero range gives 0.
    EXPECT_EQ(NextRandom(0xFFFFFFFFu), 134775814u * 0xFFFFFFFFull >> 32);
}

TEST(RandomPoints, WidthFourPlacesNothingAtStep1AndTwoPerRowAtStep2) {
    const int W = 4, H = 6;
    const Raster A = Coded(W, H, Pic::A), B = Coded(W, H, Pic::B), G = Coded(W, H, Pic::G);
    Raster M = A;
    std::int32_t placed = 0;
    // A nonzero seed makes a mistaken reset to the start-up value visible.
    RandomSeed = 12345;
    TransitionStep(int(E::RandomPoints), 1, kN, W, H, A, B, G, M, placed);
    EXPECT_EQ(placed, 0);
    EXPECT_EQ(RandomSeed, 12345u) << "step 1 drew numbers";
    EXPECT_TRUE(SamePixelBytes(M, A));

    // Step 2: two draws per row, x first, rows top to bottom.
    std::uint32_t seed = RandomSeed;
    TransitionStep(int(E::RandomPoints), 2, kN, W, H, A, B, G, M, placed);
    EXPECT_EQ(placed, 2);
    for (int y = 0; y < H; ++y) {
        std::set<int> chosen;
        // The two-argument NextRandom advances a local copy of the seed, replaying the draws the
        // step made. A repeated column falls into the set once, so a row can end up with just one
        // B pixel.
        for (int i = 0; i < 2; ++i) chosen.insert(int(NextRandom(seed, W)));
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(Decode(M, x, y), chosen.count(x) ? FromB(x, y) : FromA(x, y)) << x << "," << y;
    }
    // The global seed ends where the local replay ended, so step 2 drew exactly two numbers per
    // row: 12 for 6 rows.
    EXPECT_EQ(RandomSeed, seed);
}

TEST(RandomBoxes, CanvasUnder64PixelsNeverPlacesABox) {
    const int W = 9, H = 7; // 63 pixels
    const Raster A = Coded(W, H, Pic::A), B = Coded(W, H, Pic::B), G = Coded(W, H, Pic::G);
    // M starts as G, so finding A afterwards shows the step itself writes A rather than leaving
    // old content in place.
    Raster M = Coded(W, H, Pic::G);
    std::int32_t placed = 0;
    RandomSeed = 777;
    for (int k = 0; k <= 10; ++k) {
        TransitionStep(int(E::RandomBoxes), k, kN, W, H, A, B, G, M, placed);
        EXPECT_TRUE(SamePixelBytes(M, A)) << "step " << k;
    }
    EXPECT_EQ(placed, 0);
    // No box was ever placed, and the seed never moved, so no number was drawn at any step.
    EXPECT_EQ(RandomSeed, 777u);
}

TEST(RandomBoxes, BoxesSitOnTheEightPixelGridAndCountGrowsAsWorkedOut) {
    const int W = 20, H = 13; // cells = 260 / 64 = 4; partial cells at the right and bottom
    const Raster A = Coded(W, H, Pic::A), B = Coded(W, H, Pic::B), G = Coded(W, H, Pic::G);
    Raster M = A;
    std::int32_t placed = 0;
    const std::vector<std::int32_t> totals = {0, 0, 2, 4, 6, 10, 14, 20, 26, 32, 40}; // round10(4 k^2)
    for (int k = 1; k <= 10; ++k) {
        TransitionStep(int(E::RandomBoxes), k, kN, W, H, A, B, G, M, placed);
        // `placed` is a running total, not a per-step count. For example, step 3 adds 2 boxes to
        // the 2 already placed.
        EXPECT_EQ(placed, totals[std::size_t(k)]) << "step " << k;
    }
    // Every 8 x 8 cell (clipped) is wholly A or wholly B.
    for (int cy = 0; cy < H; cy += 8)
        for (int cx = 0; cx < W; cx += 8) {
            // The first pixel of each clipped cell fixes its picture. Every other pixel must come
            // from that same picture at its own coordinates, so boxes are never shifted.
            const Pic first = Decode(M, cx, cy).pic;
            for (int y = cy; y < std::min(cy + 8, H); ++y)
                for (int x = cx; x < std::min(cx + 8, W); ++x)
                    ASSERT_EQ(Decode(M, x, y), (Src{first, x, y})) << "cell " << cx << "," << cy;
        }
}

// ---- Rounding helpers ---------------------------------------------------------------------

TEST(Rounding, Round10AndRound5TiesAndNonTies) {
    // round10 divides by 10 and round5 by 5, with ties going to the even neighbour. So 15 gives 2
    // (1.5) and 25 gives 2 (2.5) under round10, while 13 gives 3 (2.6) under round5.
    struct Case { std::int64_t x, r10, r5; };
    for (const Case& c : {Case{0, 0, 0}, Case{5, 0, 1}, Case{15, 2, 3}, Case{25, 2, 5}, Case{26, 3, 5},
                          Case{2550, 255, 510}, Case{1275, 128, 255}, Case{7, 1, 1}, Case{13, 1, 3}}) {
        EXPECT_EQ(round10(c.x), c.r10) << c.x;
        EXPECT_EQ(round5(c.x), c.r5) << c.x;
    }
}

// MoveRightLeft2's split column, worked in integers, against the host's 64-bit-significand
// long double (an independent computation) for every canvas width the window allows.
TEST(Rounding, ExtendedFractionMatchesX87LongDouble) {
    // The comparison only has meaning where long double is the 64-bit-significand extended format.
    if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "long double has no 64-bit significand here";
    int differences = 0;
    for (int k = 0; k <= 10; ++k)
        for (int w = 0; w <= 10000; ++w) {
            // volatile keeps each intermediate as a stored long double value, so the reference is
            // computed in that precision.
            volatile long double q = static_cast<long double>(10 - k) / 10.0L;
            volatile long double p = q * static_cast<long double>(w);
            // nearbyintl rounds in the current rounding mode, which is round-half-to-even by
            // default.
            const auto expected = static_cast<std::int64_t>(std::nearbyintl(p));
            // Every mismatch is counted, but only the first nine are reported, which keeps a
            // broken build's output short.
            if (transition_detail::ExtendedFractionRound(10 - k, 10, w) != expected && ++differences < 10)
                ADD_FAILURE() << "k = " << k << ", W = " << w << ": expected " << expected;
        }
    EXPECT_EQ(differences, 0);
}

// ---- Operands -------------------------------------------------------------------------------

TEST(TransitionStep, UnknownEffectLeavesTheStepPictureAlone) {
    const Raster A = Coded(5, 4, Pic::A), B = Coded(5, 4, Pic::B), G = Coded(5, 4, Pic::G);
    Raster M = Coded(5, 4, Pic::G);
    std::int32_t placed = 0;
    // -1, 24 and 1000 all lie outside the 24 listed effects. M starts as G, so any write by the
    // step would break the match below.
    for (int effect : {-1, 24, 1000}) TransitionStep(effect, 3, kN, 5, 4, A, B, G, M, placed);
    EXPECT_TRUE(SamePixelBytes(M, G));
}

TEST(TransitionStep, MismatchedOperandsAreRefused) {
    const Raster A = Coded(5, 4, Pic::A), B = Coded(5, 4, Pic::B), G = Coded(5, 4, Pic::G), small = Coded(4, 4, Pic::B);
    Raster M = A, palette(5, 4, PixelFormat::Indexed8);
    std::int32_t placed = 0;
    // Each call breaks exactly one rule. Here B has a different size from the others.
    EXPECT_THROW(TransitionStep(int(E::LeftRight), 3, kN, 5, 4, A, small, G, M, placed), ArgumentError);
    // The step picture is 8-bit indexed instead of the pixel format the other pictures have.
    EXPECT_THROW(TransitionStep(int(E::LeftRight), 3, kN, 5, 4, A, B, G, palette, placed), ArgumentError);
    // The stated width of 6 disagrees with the 5-pixel pictures.
    EXPECT_THROW(TransitionStep(int(E::LeftRight), 3, kN, 6, 4, A, B, G, M, placed), ArgumentError);
    // Step 11 lies beyond the step count of 10.
    EXPECT_THROW(TransitionStep(int(E::LeftRight), 11, kN, 5, 4, A, B, G, M, placed), ArgumentError);
    // M is passed as both A and the step picture, and this aliasing is refused.
    EXPECT_THROW(TransitionStep(int(E::LeftRight), 3, kN, 5, 4, M, B, G, M, placed), ArgumentError);
}

TEST(EffectList, NamesInListOrderAndLookup) {
    // Names follow the effect numbering, so index 13 is MoveRightLeft2 and the last index, 23, is
    // CenterZoom2.
    EXPECT_EQ(kTransitionEffectNames.size(), 24u);
    EXPECT_EQ(TransitionEffectName(0), "CrossDissolve");
    EXPECT_EQ(TransitionEffectName(13), "MoveRightLeft2");
    EXPECT_EQ(TransitionEffectName(23), "CenterZoom2");
    // An index past the list gives an empty name rather than an error.
    EXPECT_EQ(TransitionEffectName(24), "");
    EXPECT_EQ(TransitionEffectByName("RandomBoxes"), int(E::RandomBoxes));
    // Lookup ignores letter case; an unknown name gives -1.
    EXPECT_EQ(TransitionEffectByName("fromupright"), int(E::FromUpRight));
    EXPECT_EQ(TransitionEffectByName("Center3"), -1);
    // Every listed name maps back to its own index.
    for (int i = 0; i < kTransitionEffectCount; ++i) EXPECT_EQ(TransitionEffectByName(TransitionEffectName(i)), i);
}

} // namespace
