// The picture work of a transition run: composing the end pictures on the canvas and the
// loop over steps 1 to 9.
#include "core/errors.h"
#include "tests/transitions/transition_fixtures.h"

#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "transitions/random.h"
#include "transitions/transition_step.h"

#include <gtest/gtest.h>

#include <climits>

using namespace kv;
using namespace kv::test;
using E = TransitionEffect;

namespace {

// The red byte 0x12 matches none of the Pic markers, so Decode reports a background pixel as
// Pic::Other with the blue and green bytes kBack names.
constexpr Rgb kBackground = MakeRgb(0x12, 0x34, 0x56);
const Src kBack{Pic::Other, 0x56, 0x34}; // how Decode reads the background colour (blue, green)

// Two frames of different sizes, at (5, 5) and (0, 0), on a larger canvas: each end
// picture shows the background where its frame does not reach.
TEST(ComposeTransitionEnds, FramesAtTheirOffsetsOnTheBackground) {
    // The first frame is 4 x 3 at (5, 5) and covers columns 5..8 and rows 5..7; the second is 6 x
    // 9 at (0, 0) and covers columns 0..5 and rows 0..8, leaving column 6 on and row 9 as
    // background.
    const Raster first = Coded(4, 3, Pic::A), second = Coded(6, 9, Pic::B);
    TransitionScratch s;
    // The 2 x 2 Indexed8 mix picture must be replaced, not reused: the loop below expects all four
    // pictures at the canvas size in Bgr24.
    s.mixBitmap = Raster(2, 2, PixelFormat::Indexed8); // left over from an earlier command
    ComposeTransitionEnds(s, 12, 10, kBackground, {&first, 5, 5}, {&second, 0, 0});
    for (const Raster* b : {&s.fromBitmap, &s.toBitmap, &s.backBitmap, &s.mixBitmap}) {
        ASSERT_EQ(b->width(), 12);
        ASSERT_EQ(b->height(), 10);
        ASSERT_EQ(b->pixelFormat(), PixelFormat::Bgr24);
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            // Canvas pixel (x, y) maps to source pixel (x - offset, y - offset). For example, (6,
            // 7) is inside the first frame as its pixel (1, 2), and (6, 0) is just outside the
            // second frame.
            const bool inFirst = x >= 5 && x < 9 && y >= 5 && y < 8, inSecond = x < 6 && y < 9;
            EXPECT_EQ(Decode(s.fromBitmap, x, y), (inFirst ? Src{Pic::A, x - 5, y - 5} : kBack)) << x << "," << y;
            EXPECT_EQ(Decode(s.toBitmap, x, y), (inSecond ? Src{Pic::B, x, y} : kBack)) << x << "," << y;
            EXPECT_EQ(Decode(s.backBitmap, x, y), kBack);
        }
    // After composing, the mix picture holds the same bytes as the from picture, so stepping
    // starts from the first end picture.
    EXPECT_TRUE(SamePixelBytes(s.mixBitmap, s.fromBitmap));
}

TEST(ComposeTransitionEnds, ClipsAtEveryEdgeAndSurvivesExtremeOffsets) {
    const Raster picture = Coded(5, 5, Pic::A);
    TransitionScratch s;
    // At (-2, 4) the 5 x 5 picture shows only canvas columns 0..2 (source columns 2..4) and rows
    // 4..5 (source rows 0..1). At (INT_MIN, INT_MAX) nothing may show at all.
    ComposeTransitionEnds(s, 8, 6, kBackground, {&picture, -2, 4}, {&picture, INT_MIN, INT_MAX});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(Decode(s.fromBitmap, x, y), (x < 3 && y >= 4 ? Src{Pic::A, x + 2, y - 4} : kBack)) << x << "," << y;
            EXPECT_EQ(Decode(s.toBitmap, x, y), kBack);
        }
    // Every offset pair with INT_MAX or INT_MIN, in either order, must leave both end pictures as
    // bare background.
    ComposeTransitionEnds(s, 8, 6, kBackground, {&picture, INT_MAX, INT_MIN}, {&picture, INT_MIN, INT_MIN});
    // These are the exact boundary cases. At x = 8 the picture starts on the first column past the
    // 8-wide canvas. At (-5, -5) the 5 x 5 picture ends on column and row -1, so not one pixel
    // lands.
    ComposeTransitionEnds(s, 8, 6, kBackground, {&picture, 8, 0}, {&picture, -5, -5});
    EXPECT_TRUE(SamePixelBytes(s.fromBitmap, s.backBitmap));
    EXPECT_TRUE(SamePixelBytes(s.toBitmap, s.backBitmap));
}

TEST(ComposeTransitionEnds, MissingFrameIsTheBareBackground) {
    const Raster second = Coded(8, 6, Pic::B);
    TransitionScratch s;
    // A null raster pointer stands for a missing frame and is allowed on either end.
    ComposeTransitionEnds(s, 8, 6, kBackground, {nullptr, 0, 0}, {&second, 0, 0});
    EXPECT_TRUE(SamePixelBytes(s.fromBitmap, s.backBitmap));
    EXPECT_EQ(Decode(s.fromBitmap, 3, 3), kBack);
}

TEST(ComposeTransitionEnds, PalettePictureIsDrawnInItsColours) {
    // The pixels that are not set keep palette index 0, so every pixel but (1, 1) takes the first
    // palette colour.
    Raster first(3, 2, PixelFormat::Indexed8);
    first.palette() = {MakeRgb(1, 2, 3), MakeRgb(200, 100, 50)};
    first.setPixelIndex(1, 1, 1);
    TransitionScratch s;
    // Picture pixel (0, 0), which has index 0, lands on canvas (1, 1). Picture pixel (1, 1), which
    // has index 1, lands on (2, 2). Canvas (0, 0) lies outside the frame.
    ComposeTransitionEnds(s, 4, 4, kBackground, {&first, 1, 1}, {nullptr, 0, 0});
    EXPECT_EQ(s.fromBitmap.pixelColor(1, 1), MakeRgb(1, 2, 3));
    EXPECT_EQ(s.fromBitmap.pixelColor(2, 2), MakeRgb(200, 100, 50));
    EXPECT_EQ(s.fromBitmap.pixelColor(0, 0), kBackground);
}

// The effect is given as a callback, not a fixed number, so the effect can change between steps
// and each step is drawn onto the mix picture the previous step left.
TEST(RenderTransitionSteps, NineFullCanvasStepsInOrderReadingTheEffectEachStep) {
    const int W = 10, H = 4;
    const Raster first = Coded(W, H, Pic::A), second = Coded(W, H, Pic::B);
    TransitionScratch s;
    ComposeTransitionEnds(s, W, H, kBackground, {&first, 0, 0}, {&second, 0, 0});
    std::vector<int> asked, seen;
    // LeftRight for steps 1..4, UpDown from step 5 on: each step builds on the last.
    auto effectAt = [&](int k) {
        // asked records each step number that the renderer asks the effect for, so the test can
        // check the order and that no step asks twice.
        asked.push_back(k);
        return int(k < 5 ? E::LeftRight : E::UpDown);
    };
    RenderTransitionSteps(s, effectAt, [&](int k, const Raster& picture) {
        seen.push_back(k);
        ASSERT_EQ(picture.width(), W);
        ASSERT_EQ(picture.height(), H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // LeftRight: k columns of B; UpDown on top of step 4: 4k/10 rows, rounded.
                const int rows[10] = {0, 0, 0, 0, 0, 2, 2, 3, 3, 4};
                // LeftRight gives k of 10 columns: 1, 2, 3, 4 for steps 1..4. Those 4 columns stay
                // in the mix picture while UpDown adds rows. For example, step 7 gives 4 * 7 / 10
                // = 2.8, rounded to 3 rows of B.
                const bool b = x < std::min(k, 4) || y < rows[k];
                ASSERT_EQ(Decode(picture, x, y), (Src{b ? Pic::B : Pic::A, x, y})) << "step " << k << " " << x << "," << y;
            }
    });
    // The effect is asked exactly once per step, for steps 1 through 9, before or alongside the
    // matching picture callback.
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(seen, asked);
}

TEST(RenderTransitionSteps, RandomCountStartsAfreshButTheSequenceRunsOn) {
    const int W = 20, H = 5;
    const Raster first = Coded(W, H, Pic::A), second = Coded(W, H, Pic::B);
    TransitionScratch s;
    std::vector<Raster> step1;
    // A fixed start seed makes the two runs repeat the same way on every test run.
    RandomSeed = 0;
    for (int run = 0; run < 2; ++run) {
        ComposeTransitionEnds(s, W, H, kBackground, {&first, 0, 0}, {&second, 0, 0});
        // The global seed is read after composing, so only the draws that RenderTransitionSteps
        // makes are counted.
        const std::uint32_t seedBefore = RandomSeed;
        RenderTransitionSteps(s, int(E::RandomPoints), [&](int k, const Raster& picture) {
            if (k == 1) step1.push_back(picture);
        });
        // c after step 9 is round10(81 * 20) = 162 draws per row in all.
        std::uint32_t seed = seedBefore;
        // 162 draws per row times 5 rows gives 810 calls to NextRandom from seedBefore. These must
        // land on the seed the renderer left, so no other draws may happen.
        for (int i = 0; i < 162 * H; ++i) NextRandom(seed, 1);
        EXPECT_EQ(RandomSeed, seed) << "run " << run;
    }
    ASSERT_EQ(step1.size(), 2u);
    // The second run starts from the seed the first run left, so its step-1 points fall elsewhere
    // although the count restarts at step 1.
    EXPECT_FALSE(SamePixelBytes(step1[0], step1[1])) << "the second run repeated the first run's points";
    for (const Raster& p : step1)
        for (int y = 0; y < H; ++y) {
            int fromB = 0;
            for (int x = 0; x < W; ++x) fromB += Decode(p, x, y).pic == Pic::B;
            // Two draws in a row may hit the same column, so a row can show 1 or 2 pixels of B.
            EXPECT_GE(fromB, 1);
            EXPECT_LE(fromB, 2); // round10(20) = 2 points per row at step 1
        }
}

TEST(RenderTransitionSteps, EmptyCanvasRendersNothingAndDoesNotFail) {
    const Raster first = Coded(3, 3, Pic::A);
    TransitionScratch s;
    // The frames are larger than the 0 x 0 canvas. Compose must still give empty pictures rather
    // than fail.
    ComposeTransitionEnds(s, 0, 0, kBackground, {&first, 0, 0}, {&first, 0, 0});
    int steps = 0;
    for (int effect = 0; effect < kTransitionEffectCount; ++effect)
        RenderTransitionSteps(s, effect, [&](int, const Raster& picture) {
            ++steps;
            EXPECT_TRUE(picture.empty());
        });
    // Every effect still reports all nine steps on an empty canvas: 9 calls per effect.
    EXPECT_EQ(steps, 9 * kTransitionEffectCount);
}

// The sample dialog: eleven steps from the first picture to the second, whatever the
// step picture held before (here another size, then another run's last step).
TEST(RenderTransitionSample, ElevenStepsFromFirstToSecondPicture) {
    // Both pictures must be the same size: the 108-row second picture at the end of this test
    // throws.
    const Raster first = Coded(150, 109, Pic::A), second = Coded(150, 109, Pic::B);
    TransitionScratch s;
    // This 7 x 3 mix picture, marked G, tests that the sample overwrites the step picture whatever
    // its size or content.
    s.mixBitmap = Coded(7, 3, Pic::G);
    for (int effect = 0; effect < kTransitionEffectCount; ++effect) {
        std::vector<int> seen;
        RenderTransitionSample(s, first, second, effect, [&](int k, const Raster& picture) {
            seen.push_back(k);
            if (k == 0) {
                EXPECT_TRUE(SamePixelBytes(picture, first)) << TransitionEffectName(effect);
            }
            // The random effects are not required to have reached every pixel of the second
            // picture by step 10, so only the other effects are compared there.
            if (k == 10 && effect != int(E::RandomPoints) && effect != int(E::RandomBoxes)) {
                EXPECT_TRUE(SamePixelBytes(picture, second)) << TransitionEffectName(effect);
            }
        });
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // The sample puts its own background into backBitmap, whose corner pixel has blue and
        // green bytes of 0xFF, not the kBackground of the tests above.
        EXPECT_EQ(Decode(s.backBitmap, 149, 108), (Src{Pic::Other, 0xFF, 0xFF}));
    }
    // A height of 108 against 109 rows is enough to throw ArgumentError. The empty callback is
    // never reached.
    EXPECT_THROW(RenderTransitionSample(s, first, Coded(150, 108, Pic::B), 0, {}), ArgumentError);
}

} // namespace
