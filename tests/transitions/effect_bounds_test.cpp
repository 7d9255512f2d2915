// Every effect at every step on odd canvas sizes: nothing is written outside the step
// picture (built with AddressSanitizer, with a guard value in the row padding), step 0
// gives the first picture and step 10 the second (the random dissolves excepted).
#include "tests/transitions/transition_fixtures.h"

#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "transitions/random.h"
#include "transitions/transition_step.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

using namespace kv;
using namespace kv::test;
using E = TransitionEffect;

namespace {

constexpr std::uint8_t kGuard = 0xA5;

struct Size {
    int W, H;
};

bool IsRandom(int effect) { return effect == int(E::RandomPoints) || effect == int(E::RandomBoxes); }

// The padding bytes of every row still hold the guard value.
::testing::AssertionResult PaddingIntact(const Raster& b) {
    for (int y = 0; y < b.height(); ++y)
        for (std::size_t i = 3 * std::size_t(b.width()); i < b.rowStride(); ++i)
            if (b.scanLine(y)[i] != kGuard)
                return ::testing::AssertionFailure() << "padding byte " << i << " of row " << y << " changed";
    return ::testing::AssertionSuccess();
}

class EveryEffect : public ::testing::TestWithParam<std::tuple<int, Size>> {};

TEST_P(EveryEffect, StaysInsideTheCanvasAndEndsOnTheSecondPicture) {
    const int effect = std::get<0>(GetParam());
    const auto [W, H] = std::get<1>(GetParam());
    const Raster A = Coded(W, H, Pic::A, kGuard), B = Coded(W, H, Pic::B, kGuard), G = Coded(W, H, Pic::G, kGuard);
    // Whatever an earlier command left in the step picture.
    Raster M = Coded(W, H, Pic::Other, kGuard);
    std::int32_t placed = 0;
    for (int k = 0; k <= 10; ++k) {
        TransitionStep(effect, k, 10, W, H, A, B, G, M, placed);
        ASSERT_TRUE(PaddingIntact(M)) << "step " << k;
        if (k == 0) {
            ASSERT_TRUE(SamePixelBytes(M, A)) << "step 0 is not the first picture";
        }
    }
    if (!IsRandom(effect)) {
        EXPECT_TRUE(SamePixelBytes(M, B)) << "step 10 is not the second picture";
        return;
    }
    // The random dissolves leave every pixel as it was in one picture or the other.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Src s = Decode(M, x, y);
            ASSERT_TRUE(s == (Src{Pic::A, x, y}) || s == (Src{Pic::B, x, y})) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    OddSizes, EveryEffect,
    ::testing::Combine(::testing::Range(0, kTransitionEffectCount),
                       ::testing::Values(Size{1, 1}, Size{7, 3}, Size{101, 51}, Size{2, 9}, Size{9, 2}, Size{8, 8},
                                         Size{13, 5}, Size{1, 64}, Size{64, 1}, Size{0, 3}, Size{3, 0}, Size{0, 0})),
    [](const auto& info) {
        const Size s = std::get<1>(info.param);
        return std::string(TransitionEffectName(std::get<0>(info.param))) + "_" + std::to_string(s.W) + "x" +
               std::to_string(s.H);
    });

// A running count left from another run (or a bad one) must not drive the random
// dissolves off the canvas.
TEST(RandomDissolves, StrayRunningCountStaysInside) {
    for (auto [W, H] : {Size{0, 4}, Size{4, 0}, Size{3, 5}}) {
        const Raster A = Coded(W, H, Pic::A, kGuard), B = Coded(W, H, Pic::B, kGuard), G = Coded(W, H, Pic::G, kGuard);
        Raster M = A;
        for (int effect : {int(E::RandomPoints), int(E::RandomBoxes)}) {
            std::int32_t placed = -50;
            TransitionStep(effect, 3, 10, W, H, A, B, G, M, placed);
            EXPECT_TRUE(PaddingIntact(M));
            placed = INT32_MAX;
            TransitionStep(effect, 9, 10, W, H, A, B, G, M, placed);
        }
    }
}

// The whole run of the generator, with the end frames hanging off every side.
TEST(Generator, RunsEveryEffectWithFramesOffTheCanvas) {
    const Raster big = Coded(40, 30, Pic::A), small = Coded(3, 2, Pic::B);
    TransitionScratch s;
    for (int effect = 0; effect < kTransitionEffectCount; ++effect)
        for (auto [W, H] : {Size{1, 1}, Size{7, 3}, Size{101, 51}}) {
            ComposeTransitionEnds(s, W, H, kWhite, {&big, -17, -3}, {&small, W - 1, H - 1});
            RenderTransitionSteps(s, effect, [&](int, const Raster& picture) {
                ASSERT_EQ(picture.width(), W);
                ASSERT_EQ(picture.height(), H);
            });
            ComposeTransitionEnds(s, W, H, kWhite, {&small, INT_MIN, INT_MAX}, {nullptr, 0, 0});
            RenderTransitionSteps(s, effect, {});
            RenderTransitionSample(s, Coded(W, H, Pic::A, kGuard), Coded(W, H, Pic::B, kGuard), effect,
                                   [&](int, const Raster& picture) { ASSERT_EQ(picture.width(), W); });
        }
}

} // namespace
