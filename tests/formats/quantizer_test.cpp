// The colour quantizer against hand-worked cases: box splitting's cuts and its
// round(mean) x 8 entries, NeuQuant's set-up for several picture sizes, the grey
// identity palette.
#include "palette/quantizer.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

Raster FromColours(const std::vector<Rgb>& pixels, int width) {
    const int height = int(pixels.size()) / width;
    Raster b(width, height);
    for (int i = 0; i < int(pixels.size()); ++i) {
        std::uint8_t* p = b.scanLine(i / width) + 3 * (i % width);
        p[0] = BlueOf(pixels[i]);
        p[1] = GreenOf(pixels[i]);
        p[2] = RedOf(pixels[i]);
    }
    return b;
}

// Red levels (5-bit) 0, 0, 10, 20. Whole box: N 4, mean 7.5. Red cut searched over
// 4..20: positions 4..9 score 2/2 x 7.5^2 = 56.25, position 10 scores
// 3/1 x (7.5 - 10/4)^2 = 75 and wins; at 20 every pixel is below, so the search stops.
// Halves {0, 0, 10} and {20}. Green and blue hold one level and cannot be cut.
TEST(BoxSplit, CutsWhereTheScoreIsHighest) {
    const Raster b = FromColours({MakeRgb(0, 0, 0), MakeRgb(0, 0, 0), MakeRgb(80, 0, 0), MakeRgb(160, 0, 0)}, 4);
    const ColorQuantizer two(b, 2);
    EXPECT_EQ(two.method(), ColorQuantizer::Method::BoxSplit);
    ASSERT_EQ(two.palette().size(), 2u);
    // round(10 / 3) x 8 = 24, and 20 x 8 = 160.
    EXPECT_EQ(two.palette()[0], MakeRgb(24, 0, 0));
    EXPECT_EQ(two.palette()[1], MakeRgb(160, 0, 0));
    EXPECT_EQ(two.boxes()[0].lo[0], 0);
    EXPECT_EQ(two.boxes()[0].hi[0], 11);
    EXPECT_EQ(two.boxes()[1].lo[0], 20);
    EXPECT_EQ(two.index(80, 0, 0), 0);
    EXPECT_EQ(two.index(160, 0, 0), 1);

    // The third box comes from splitting {0, 0, 10} (error 16.67 > 0): mean 3.33, search
    // 2..7, cut after 2; the new half {10} is appended.
    const ColorQuantizer three(b, 3);
    ASSERT_EQ(three.palette().size(), 3u);
    EXPECT_EQ(three.palette()[0], MakeRgb(0, 0, 0));
    EXPECT_EQ(three.palette()[1], MakeRgb(160, 0, 0));
    EXPECT_EQ(three.palette()[2], MakeRgb(80, 0, 0));
    EXPECT_EQ(three.index(80, 0, 0), 2);
}

// The first box is the whole cube, not the occupied range. Red levels 0, 15, 16: mean
// 31/3, so the cut is searched over 5..21 (over the occupied 0..16 it would be 5..14).
// Positions 5..14 score 1/2 x 10.33^2 = 53.4; 15 scores 2/1 x (10.33 - 5)^2 = 56.9 and
// wins, so {0, 15} and {16} come first; {0, 15} then splits after 4 into {0} and {15}.
TEST(BoxSplit, TheFirstBoxSpansTheWholeCube) {
    const Raster b = FromColours({MakeRgb(0, 0, 0), MakeRgb(120, 0, 0), MakeRgb(128, 0, 0)}, 3);
    const ColorQuantizer two(b, 2);
    ASSERT_EQ(two.palette().size(), 2u);
    EXPECT_EQ(two.palette()[0], MakeRgb(64, 0, 0)); // round(7.5) x 8
    EXPECT_EQ(two.palette()[1], MakeRgb(128, 0, 0));
    const ColorQuantizer q(b, 16);
    ASSERT_EQ(q.palette().size(), 3u);
    EXPECT_EQ(q.palette()[0], MakeRgb(0, 0, 0));
    EXPECT_EQ(q.palette()[1], MakeRgb(128, 0, 0));
    EXPECT_EQ(q.palette()[2], MakeRgb(120, 0, 0));
    EXPECT_EQ(q.index(120, 0, 0), 2);
    EXPECT_EQ(q.index(128, 0, 0), 1);
}

// Entries are round(mean) x 8, not the mean colour: white (level 31) becomes 248.
TEST(BoxSplit, StopsWhenEveryBoxIsOneColour) {
    const Raster b = FromColours({kBlack, kBlack, kBlack, kWhite}, 2);
    const ColorQuantizer q(b, 16);
    ASSERT_EQ(q.palette().size(), 2u);
    EXPECT_EQ(q.palette()[0], MakeRgb(0, 0, 0));
    EXPECT_EQ(q.palette()[1], MakeRgb(248, 248, 248));
    EXPECT_EQ(q.index(255, 255, 255), 1);
}

struct SetupCase {
    const char* name;
    std::int64_t pixels;
    int netsize;
    int sampleFactor, sampleStep, initialRadius, alphaDec;
};

class NeuQuantSetups : public ::testing::TestWithParam<SetupCase> {};

TEST_P(NeuQuantSetups, MatchesTheHandWorkedValues) {
    const SetupCase& c = GetParam();
    const NeuQuantSetup s = NeuQuantSetupFor(c.pixels, c.netsize);
    EXPECT_EQ(s.sampleFactor, c.sampleFactor);
    EXPECT_EQ(s.sampleStep, c.sampleStep);
    EXPECT_EQ(s.initialRadius, c.initialRadius);
    EXPECT_EQ(s.initialAlpha, 1024);
    EXPECT_EQ(s.alphaDecrement, c.alphaDec);
}

// Factor: 1 below 2000 pixels, else round((p - 2000) x 13 / 148000 + 2) in 1..30.
// Step: first of 499, 491, 487, 503 not dividing 3p.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NeuQuantSetups,
    ::testing::Values(
        SetupCase{"small_picture_samples_everything", 1000, 256, 1, 499, 32, 30},
        SetupCase{"at_2000_pixels_factor_2", 2000, 256, 2, 499, 32, 30},
        // 3 x 4990 = 14970 = 30 x 499, so 491 is taken; factor 2.26 -> 2.
        SetupCase{"499_divides_three_times_pixels", 4990, 256, 2, 491, 32, 30},
        // 3 x 498 x 491 x 5 pixels is divisible by 499 and 491: step 487.
        SetupCase{"499_and_491_divide", 499 * 491 * 5, 256, 30, 487, 32, 39},
        // (76000 - 2000) x 13 / 148000 + 2 = 8.5, a tie rounded to the even 8.
        SetupCase{"tie_rounds_to_even", 76000, 256, 8, 499, 32, 32},
        SetupCase{"factor_15", 150000, 256, 15, 499, 32, 34},
        SetupCase{"factor_clamped_to_30", 1000000, 256, 30, 499, 32, 39},
        SetupCase{"network_of_128_neurons", 1000, 128, 1, 499, 16, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NeuQuant, LearnsTheColoursOfAFewColourPicture) {
    // Four flat quarters; every colour must find a neuron close to it.
    const Rgb colours[4] = {MakeRgb(200, 30, 30), MakeRgb(30, 200, 30), MakeRgb(30, 30, 200), MakeRgb(240, 240, 240)};
    Raster b(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgb c = colours[(y / 32) * 2 + x / 32];
            std::uint8_t* p = b.scanLine(y) + 3 * x;
            p[0] = BlueOf(c), p[1] = GreenOf(c), p[2] = RedOf(c);
        }
    for (int n : {128, 256}) {
        const ColorQuantizer q(b, n);
        EXPECT_EQ(q.method(), ColorQuantizer::Method::NeuQuant);
        ASSERT_EQ(q.palette().size(), std::size_t(n));
        for (Rgb c : colours) {
            const Rgb e = q.palette()[q.index(RedOf(c), GreenOf(c), BlueOf(c))];
            const int d = std::abs(RedOf(e) - RedOf(c)) + std::abs(GreenOf(e) - GreenOf(c)) +
                          std::abs(BlueOf(e) - BlueOf(c));
            EXPECT_LE(d, 12) << "n " << n << " colour " << std::hex << c << " got " << e;
        }
    }
}

TEST(NeuQuant, TinyPicturesDoNotDivideByZero) {
    const Raster b = FromColours({MakeRgb(1, 2, 3), MakeRgb(250, 10, 10), MakeRgb(10, 250, 10)}, 3);
    const ColorQuantizer q(b, 256);
    EXPECT_EQ(q.palette().size(), 256u);
}

TEST(GreyIdentity, GreyPictureAt256ColoursMapsByRed) {
    const Raster b = FromColours({MakeRgb(0, 0, 0), MakeRgb(77, 77, 77), MakeRgb(200, 200, 200), MakeRgb(255, 255, 255)}, 2);
    const ColorQuantizer q(b, 256);
    EXPECT_EQ(q.method(), ColorQuantizer::Method::GreyIdentity);
    ASSERT_EQ(q.palette().size(), 256u);
    for (int i : {0, 1, 77, 254, 255}) EXPECT_EQ(q.palette()[i], MakeRgb(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
    EXPECT_EQ(q.index(77, 77, 77), 77);
    // Fewer colours, or a single coloured pixel, leave the identity case.
    EXPECT_NE(ColorQuantizer(b, 16).method(), ColorQuantizer::Method::GreyIdentity);
    const Raster c = FromColours({MakeRgb(0, 0, 0), MakeRgb(77, 77, 78)}, 2);
    EXPECT_NE(ColorQuantizer(c, 256).method(), ColorQuantizer::Method::GreyIdentity);
}

} // namespace
} // namespace kv
