// Lossy LZW: the rewritten indices stay within the bound of their own colour, holes stay
// holes, areas keep their mean colour, the data gets smaller, and giflib decodes our
// encoder's data back to exactly the rewritten indices.
#include "core/stream.h"
#include "gif/lossy_lzw.h"
#include "lzw/lzw_encoder.h"
#include "tests/gif/giflib_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kv;

namespace {

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> palette;
    int transparent = -1;
};

// A palette of 64 greys a step of 4 apart: a smooth diagonal ramp with noise of +-3
// steps, every pixel mapped to its nearest grey (what a colour reduction leaves).
IndexedImage NoisyRamp() {
    IndexedImage im{96, 64, {}, {}, -1};
    for (int i = 0; i < 64; ++i) im.palette.push_back(MakeRgb(std::uint8_t(4 * i), std::uint8_t(4 * i), std::uint8_t(4 * i)));
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            im.indices.push_back(std::uint8_t(std::clamp((x + y) * 63 / (im.width + im.height) + noise(rng), 0, 63)));
    return im;
}

// Coloured blocks with noise, and holes (entry 0 transparent) in a checkered band.
IndexedImage BlocksWithHoles() {
    IndexedImage im{80, 60, {}, {}, 0};
    im.palette.push_back(kBlack); // the transparent entry
    for (int r = 0; r < 5; ++r)
        for (int g = 0; g < 5; ++g)
            for (int b = 0; b < 5; ++b)
                im.palette.push_back(MakeRgb(std::uint8_t(r * 60), std::uint8_t(g * 60), std::uint8_t(b * 60)));
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> jitter(0, 1);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            if (y >= 20 && y < 30 && (x / 4 + y / 4) % 2 == 0) {
                im.indices.push_back(0);
                continue;
            }
            const int r = std::min(4, x / 20 + jitter(rng)), g = std::min(4, y / 15 + jitter(rng)), b = 2;
            im.indices.push_back(std::uint8_t(1 + r * 25 + g * 5 + b));
        }
    return im;
}

int Bits(std::size_t colours) {
    int b = 1;
    while ((std::size_t(1) << b) < colours) ++b;
    return b;
}

std::vector<std::uint8_t> Encode(const IndexedImage& im) {
    MemoryStream s;
    LzwEncoder().encode(s, Bits(im.palette.size()), int(im.palette.size()), im.indices.data(), false, im.height, im.width);
    return s.data();
}

int Dist2(Rgb a, Rgb b) {
    const int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
    return dr * dr + dg * dg + db * db;
}

double MeanRed(const IndexedImage& im) {
    double sum = 0;
    int n = 0;
    for (std::uint8_t i : im.indices)
        if (int(i) != im.transparent) sum += RedOf(im.palette[i]), ++n;
    return sum / n;
}

struct LossyCase {
    const char* name;
    IndexedImage (*make)();
    int maxError;
    double mostBytes; // of the lossless data
};

class LossyLzw : public testing::TestWithParam<LossyCase> {};

} // namespace

TEST_P(LossyLzw, StaysWithinTheBoundKeepsHolesAndTheMeanAndShrinksTheData) {
    const LossyCase& c = GetParam();
    const IndexedImage original = c.make();
    IndexedImage lossy = original;
    ApplyLossyLzw(lossy.indices.data(), lossy.width, lossy.height, lossy.palette, lossy.transparent,
                  Bits(lossy.palette.size()), c.maxError);
    for (std::size_t k = 0; k < original.indices.size(); ++k) {
        const int was = original.indices[k], now = lossy.indices[k];
        if (was == original.transparent) {
            ASSERT_EQ(now, was) << "pixel " << k;
            continue;
        }
        ASSERT_NE(now, original.transparent) << "pixel " << k;
        ASSERT_LE(Dist2(original.palette[std::size_t(was)], original.palette[std::size_t(now)]), c.maxError * c.maxError)
            << "pixel " << k;
    }
    EXPECT_NEAR(MeanRed(lossy), MeanRed(original), 1.5);
    const std::vector<std::uint8_t> before = Encode(original), after = Encode(lossy);
    EXPECT_LE(double(after.size()), c.mostBytes * double(before.size())) << before.size() << " -> " << after.size();

    // giflib reads our encoder's data of the rewritten indices back exactly.
    const test::OracleGif gif = test::GiflibDecode(
        test::WrapImageBlock(lossy.width, lossy.height, Bits(lossy.palette.size()), false, after));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.images.size(), 1u);
    EXPECT_EQ(gif.images[0].pixels, lossy.indices);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LossyLzw,
                         testing::Values(LossyCase{"NoisyRampOneStep", NoisyRamp, 7, 0.95},
                                         LossyCase{"NoisyRampLargeBound", NoisyRamp, 14, 0.75},
                                         LossyCase{"BlocksWithHoles", BlocksWithHoles, 62, 0.9}),
                         [](const testing::TestParamInfo<LossyCase>& i) { return std::string(i.param.name); });

TEST(LossyLzwNone, ABoundOfZeroOrBelowOneStepOfThePaletteChangesNothing) {
    for (int bound : {0, 6}) { // one step of the ramp is 4 in each channel: 6.9 apart
        const IndexedImage original = NoisyRamp();
        IndexedImage same = original;
        ApplyLossyLzw(same.indices.data(), same.width, same.height, same.palette, -1, 6, bound);
        EXPECT_EQ(same.indices, original.indices) << bound;
    }
}
