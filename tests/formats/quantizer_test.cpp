// The colour quantizer against hand-worked cases: box splitting's cuts and its
// round(mean) x 8 entries, NeuQuant's set-up for several picture sizes, the grey
// identity palette.
#include "palette/quantizer.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TBitmap FromColours(const std::vector<TColor>& pixels, int width) {
    const int height = int(pixels.size()) / width;
    TBitmap b(width, height);
    for (int i = 0; i < int(pixels.size()); ++i) {
        std::uint8_t* p = b.ScanLine(i / width) + 3 * (i % width);
        p[0] = GetBValue(pixels[i]);
        p[1] = GetGValue(pixels[i]);
        p[2] = GetRValue(pixels[i]);
    }
    return b;
}

// Red levels (5-bit) 0, 0, 10, 20. Whole box: N 4, mean 7.5. Red cut searched over
// 4..20: positions 4..9 score 2/2 x 7.5^2 = 56.25, position 10 scores
// 3/1 x (7.5 - 10/4)^2 = 75 and wins; at 20 every pixel is below, so the search stops.
// Halves {0, 0, 10} and {20}. Green and blue hold one level and cannot be cut.
TEST(BoxSplit, CutsWhereTheScoreIsHighest) {
    const TBitmap b = FromColours({RGB(0, 0, 0), RGB(0, 0, 0), RGB(80, 0, 0), RGB(160, 0, 0)}, 4);
    const TColorQuantizer two(b, 2);
    EXPECT_EQ(two.Method(), TColorQuantizer::TMethod::BoxSplit);
    ASSERT_EQ(two.Palette().size(), 2u);
    // round(10 / 3) x 8 = 24, and 20 x 8 = 160.
    EXPECT_EQ(two.Palette()[0], RGB(24, 0, 0));
    EXPECT_EQ(two.Palette()[1], RGB(160, 0, 0));
    EXPECT_EQ(two.Boxes()[0].Lo[0], 0);
    EXPECT_EQ(two.Boxes()[0].Hi[0], 11);
    EXPECT_EQ(two.Boxes()[1].Lo[0], 20);
    EXPECT_EQ(two.Index(80, 0, 0), 0);
    EXPECT_EQ(two.Index(160, 0, 0), 1);

    // The third box comes from splitting {0, 0, 10} (error 16.67 > 0): mean 3.33, search
    // 2..7, cut after 2; the new half {10} is appended.
    const TColorQuantizer three(b, 3);
    ASSERT_EQ(three.Palette().size(), 3u);
    EXPECT_EQ(three.Palette()[0], RGB(0, 0, 0));
    EXPECT_EQ(three.Palette()[1], RGB(160, 0, 0));
    EXPECT_EQ(three.Palette()[2], RGB(80, 0, 0));
    EXPECT_EQ(three.Index(80, 0, 0), 2);
}

// Entries are round(mean) x 8, not the mean colour: white (level 31) becomes 248.
TEST(BoxSplit, StopsWhenEveryBoxIsOneColour) {
    const TBitmap b = FromColours({clBlack, clBlack, clBlack, clWhite}, 2);
    const TColorQuantizer q(b, 16);
    ASSERT_EQ(q.Palette().size(), 2u);
    EXPECT_EQ(q.Palette()[0], RGB(0, 0, 0));
    EXPECT_EQ(q.Palette()[1], RGB(248, 248, 248));
    EXPECT_EQ(q.Index(255, 255, 255), 1);
}

struct TSetupCase {
    const char* Name;
    std::int64_t Pixels;
    int Netsize;
    int SampleFactor, SampleStep, InitialRadius, AlphaDec;
};

class NeuQuantSetup : public ::testing::TestWithParam<TSetupCase> {};

TEST_P(NeuQuantSetup, MatchesTheHandWorkedValues) {
    const TSetupCase& c = GetParam();
    const TNeuQuantSetup s = NeuQuantSetupFor(c.Pixels, c.Netsize);
    EXPECT_EQ(s.SampleFactor, c.SampleFactor);
    EXPECT_EQ(s.SampleStep, c.SampleStep);
    EXPECT_EQ(s.InitialRadius, c.InitialRadius);
    EXPECT_EQ(s.InitialAlpha, 1024);
    EXPECT_EQ(s.AlphaDecrement, c.AlphaDec);
}

// Factor: 1 below 2000 pixels, else round((p - 2000) x 13 / 148000 + 2) in 1..30.
// Step: first of 499, 491, 487, 503 not dividing 3p.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NeuQuantSetup,
    ::testing::Values(
        TSetupCase{"small_picture_samples_everything", 1000, 256, 1, 499, 32, 30},
        TSetupCase{"at_2000_pixels_factor_2", 2000, 256, 2, 499, 32, 30},
        // 3 x 4990 = 14970 = 30 x 499, so 491 is taken; factor 2.26 -> 2.
        TSetupCase{"499_divides_three_times_pixels", 4990, 256, 2, 491, 32, 30},
        // 3 x 498 x 491 x 5 pixels is divisible by 499 and 491: step 487.
        TSetupCase{"499_and_491_divide", 499 * 491 * 5, 256, 30, 487, 32, 39},
        // (76000 - 2000) x 13 / 148000 + 2 = 8.5, a tie rounded to the even 8.
        TSetupCase{"tie_rounds_to_even", 76000, 256, 8, 499, 32, 32},
        TSetupCase{"factor_15", 150000, 256, 15, 499, 32, 34},
        TSetupCase{"factor_clamped_to_30", 1000000, 256, 30, 499, 32, 39},
        TSetupCase{"network_of_128_neurons", 1000, 128, 1, 499, 16, 30}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NeuQuant, LearnsTheColoursOfAFewColourPicture) {
    // Four flat quarters; every colour must find a neuron close to it.
    const TColor colours[4] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(240, 240, 240)};
    TBitmap b(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const TColor c = colours[(y / 32) * 2 + x / 32];
            std::uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    for (int n : {128, 256}) {
        const TColorQuantizer q(b, n);
        EXPECT_EQ(q.Method(), TColorQuantizer::TMethod::NeuQuant);
        ASSERT_EQ(q.Palette().size(), std::size_t(n));
        for (TColor c : colours) {
            const TColor e = q.Palette()[q.Index(GetRValue(c), GetGValue(c), GetBValue(c))];
            const int d = std::abs(GetRValue(e) - GetRValue(c)) + std::abs(GetGValue(e) - GetGValue(c)) +
                          std::abs(GetBValue(e) - GetBValue(c));
            EXPECT_LE(d, 12) << "n " << n << " colour " << std::hex << c << " got " << e;
        }
    }
}

TEST(NeuQuant, TinyPicturesDoNotDivideByZero) {
    const TBitmap b = FromColours({RGB(1, 2, 3), RGB(250, 10, 10), RGB(10, 250, 10)}, 3);
    const TColorQuantizer q(b, 256);
    EXPECT_EQ(q.Palette().size(), 256u);
}

TEST(GreyIdentity, GreyPictureAt256ColoursMapsByRed) {
    const TBitmap b = FromColours({RGB(0, 0, 0), RGB(77, 77, 77), RGB(200, 200, 200), RGB(255, 255, 255)}, 2);
    const TColorQuantizer q(b, 256);
    EXPECT_EQ(q.Method(), TColorQuantizer::TMethod::GreyIdentity);
    ASSERT_EQ(q.Palette().size(), 256u);
    for (int i : {0, 1, 77, 254, 255}) EXPECT_EQ(q.Palette()[i], RGB(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
    EXPECT_EQ(q.Index(77, 77, 77), 77);
    // Fewer colours, or a single coloured pixel, leave the identity case.
    EXPECT_NE(TColorQuantizer(b, 16).Method(), TColorQuantizer::TMethod::GreyIdentity);
    const TBitmap c = FromColours({RGB(0, 0, 0), RGB(77, 77, 78)}, 2);
    EXPECT_NE(TColorQuantizer(c, 256).Method(), TColorQuantizer::TMethod::GreyIdentity);
}

} // namespace
} // namespace kv
