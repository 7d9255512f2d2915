// Captions drawn with Qt's text rendering in the DejaVu font of fonts-dejavu-core: a
// caption changes pixels only inside its band, and the band holds both light text and
// its dark outline, so it reads on any picture.
#include "timeline/caption.h"

#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace kv {
namespace {

// Grey 128 has luma 128, which lies between the thresholds of 40 and 230. Untouched background
// therefore counts as neither light nor dark.
constexpr Rgb kGrey = MakeRgb(128, 128, 128);

// The caption tests need the font the package installs; CI has it, or fails.
#define KV_REQUIRE_DEJAVU()                                                                   \
    do {                                                                                      \
        PrepareTextRendering();                                                               \
        if (QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family() != "DejaVu Sans") {      \
            if (::kv::test::OnCi()) FAIL() << "DejaVu Sans is missing (fonts-dejavu-core)";   \
            GTEST_SKIP() << "DejaVu Sans is missing (apt-get install fonts-dejavu-core)";     \
        }                                                                                     \
    } while (0)

// Byte 0 is weighted as blue and byte 2 as red, with the weights scaled by 1000 for integer maths.
// The result stays within 0..255.
int Luma(const std::uint8_t* bgr) { return (bgr[0] * 114 + bgr[1] * 587 + bgr[2] * 299) / 1000; }

struct BandCase {
    const char* name;
    CaptionPosition position;
    int fromY, toY; // the band lies within these rows of the 320 x 240 picture
};

class CaptionBands : public testing::TestWithParam<BandCase> {};

// Draws on a uniform grey copy, so any changed pixel is the caption's. The test checks that the
// band lies within the case's rows and that every pixel outside it is untouched.
TEST_P(CaptionBands, OnlyTheBandChangesAndItHasContrast) {
    KV_REQUIRE_DEJAVU();
    const BandCase& c = GetParam();
    const Raster before = test::MakeSolid(320, 240, kGrey);
    Raster after = before;
    CaptionStyle style;
    style.text = QStringLiteral("Kelvora timeline");
    style.sizePx = 28;
    style.position = c.position;
    // The Point case expects its band within rows 35 to 85, around y = 60. The other cases are
    // checked against fixed rows.
    style.x = 100, style.y = 60;
    DrawCaption(after, style);
    const QRect band = CaptionBand(style, 320, 240);
    ASSERT_FALSE(band.isEmpty());
    EXPECT_GE(band.top(), c.fromY);
    EXPECT_LE(band.bottom(), c.toY);
    EXPECT_GT(band.height(), 20) << "a 28 px font";
    int changed = 0, light = 0, dark = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* a = before.scanLine(y) + 3 * x;
            const std::uint8_t* b = after.scanLine(y) + 3 * x;
            const bool same = std::equal(a, a + 3, b);
            if (!band.contains(x, y)) {
                // An ASSERT here leaves the test at the first stray pixel, so one failure is
                // reported instead of thousands.
                ASSERT_TRUE(same) << "pixel " << x << "," << y << " outside the band changed";
                continue;
            }
            changed += !same;
            light += Luma(b) >= 230;
            dark += Luma(b) <= 40;
        }
    // For a band of 300 x 34 = 10200 pixels, the checks need more than 1020 and fewer than 9180
    // changed pixels, and more than 340 each of light and dark. The upper bound catches a band
    // that is simply painted over.
    const int area = band.width() * band.height();
    EXPECT_GT(changed, area / 10) << "the text covers part of its band";
    EXPECT_LT(changed, area * 9 / 10);
    EXPECT_GT(light, area / 30) << "white letters";
    EXPECT_GT(dark, area / 30) << "their black outline";
}

// The name lambda gives tests such as
// Positions/CaptionBands.OnlyTheBandChangesAndItHasContrast/Top.
INSTANTIATE_TEST_SUITE_P(Positions, CaptionBands,
                         testing::Values(BandCase{"Top", CaptionPosition::Top, 0, 80},
                                         BandCase{"Center", CaptionPosition::Center, 90, 150},
                                         BandCase{"Bottom", CaptionPosition::Bottom, 160, 239},
                                         BandCase{"Point", CaptionPosition::Point, 35, 85}),
                         [](const auto& info) { return std::string(info.param.name); });

// Red text without outline on navy. The band is rebuilt from the same text, family, size and
// colour with the outline off and Center position, where the title frame is expected to draw.
TEST(Caption, TitleFrameIsTextOnItsBackground) {
    KV_REQUIRE_DEJAVU();
    CaptionStyle style;
    style.text = QStringLiteral("The end");
    style.color = MakeRgb(255, 0, 0);
    style.outline = false;
    const Raster title = MakeTitleFrame(200, 100, kNavy, style);
    const QRect band = CaptionBand({style.text, style.fontFamily, style.sizePx, style.color, false, kBlack,
                                    CaptionPosition::Center},
                                   200, 100);
    int red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const Rgb c = title.pixelColor(x, y);
            // Outside the band the title frame must be exactly its background colour.
            if (!band.contains(x, y)) ASSERT_EQ(c, kNavy) << x << "," << y;
            red += c == MakeRgb(255, 0, 0);
        }
    // Only pixels that a glyph fully covers are pure red, since antialiased edges mix with navy.
    // More than 100 of them show the text kept its colour.
    EXPECT_GT(red, 100);
}

TEST(Caption, EmptyTextChangesNothing) {
    KV_REQUIRE_DEJAVU();
    const Raster before = test::MakePattern(64, 48);
    Raster after = before;
    // Relies on a default CaptionStyle having empty text. samePixels compares the whole picture.
    DrawCaption(after, CaptionStyle{});
    EXPECT_TRUE(after.samePixels(before));
}

} // namespace
} // namespace kv
