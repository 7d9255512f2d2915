// ImageMagick as an independent oracle for the operations it does exactly: flips,
// negate, quarter turns, crops and channel offsets. Pictures are exchanged as raw RGB.
#include "editing/editing.h"
#include "tests/editing/pixels.h"

#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kv::test {
namespace {

std::vector<std::uint8_t> ToRaw(const TBitmap& b) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const Rgb p = Px(b, x, y);
            raw.insert(raw.end(), {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b)});
        }
    return raw;
}

// Runs `convert` with `args` on `src`; the result is expected to be outW x outH.
TBitmap Magick(const TBitmap& src, const std::string& args, int outW, int outH) {
    TempDir dir;
    WriteAll(dir / "in.rgb", ToRaw(src));
    const std::string cmd = "convert -size " + std::to_string(src.Width()) + "x" + std::to_string(src.Height()) +
                            " -depth 8 rgb:" + Quote(dir / "in.rgb") + " " + args + " -depth 8 rgb:" +
                            Quote(dir / "out.rgb");
    EXPECT_EQ(Run(cmd), 0) << cmd;
    const std::vector<std::uint8_t> raw = ReadAll(dir / "out.rgb");
    TBitmap out(outW, outH);
    if (raw.size() != std::size_t(outW) * outH * 3) {
        ADD_FAILURE() << "convert gave " << raw.size() << " bytes for " << args;
        return out;
    }
    for (int y = 0, i = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x, i += 3) SetPx(out, x, y, {raw[std::size_t(i)], raw[std::size_t(i) + 1], raw[std::size_t(i) + 2]});
    return out;
}

struct OracleCase {
    const char* name;
    std::string magick;
    std::function<void(TBitmap&)> op;
};

class MagickOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(MagickOracle, SamePixels) {
    KV_REQUIRE_TOOL("convert");
    const OracleCase& c = GetParam();
    const TBitmap src = MakePattern(37, 23, 12);
    TBitmap ours = src;
    c.op(ours);
    const TBitmap theirs = Magick(src, c.magick, ours.Width(), ours.Height());
    EXPECT_TRUE(ours.SamePixels(theirs));
}

INSTANTIATE_TEST_SUITE_P(
    Exact, MagickOracle,
    testing::Values(
        OracleCase{"FlipHorizontal", "-flop", [](TBitmap& b) { Flip(b, TFlipDirection::Horizontal); }},
        OracleCase{"FlipVertical", "-flip", [](TBitmap& b) { Flip(b, TFlipDirection::Vertical); }},
        OracleCase{"Negative", "-negate", [](TBitmap& b) { Negative(b); }},
        // ImageMagick turns clockwise for positive angles.
        OracleCase{"Rotate90", "-rotate -90", [](TBitmap& b) { Rotate(b, 90, false, clBlack); }},
        OracleCase{"Rotate180", "-rotate 180", [](TBitmap& b) { Rotate(b, 180, true, clBlack); }},
        OracleCase{"Rotate270", "-rotate 90", [](TBitmap& b) { Rotate(b, 270, false, clBlack); }},
        OracleCase{"RotateMinus450", "-rotate 90", [](TBitmap& b) { Rotate(b, -450, false, clBlack); }},
        OracleCase{"CropInside", "-crop 20x10+5+7 +repage", [](TBitmap& b) { CropRect(b, 5, 7, 20, 10); }},
        OracleCase{"CropCutAtEdge", "-crop 100x100+30+20 +repage", [](TBitmap& b) { CropRect(b, 30, 20, 100, 100); }},
        // Offsets scaled to 16-bit quanta (x 257); ImageMagick clips at both ends too.
        OracleCase{"RgbOffsets", "-channel R -evaluate add 5140 -channel G -evaluate subtract 38550 "
                                 "-channel B -evaluate add 65535 +channel",
                   [](TBitmap& b) { IntensityRGBall(b, 20, -150, 255); }},
        OracleCase{"FlipsAndTurnsCombined", "-flop -rotate -90 -flip",
                   [](TBitmap& b) {
                       Flip(b, TFlipDirection::Horizontal);
                       Rotate(b, 90, false, clBlack);
                       Flip(b, TFlipDirection::Vertical);
                   }}),
    [](const testing::TestParamInfo<OracleCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace kv::test
