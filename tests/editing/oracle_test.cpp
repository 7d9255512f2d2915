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

// Writes the pixels row by row from the top, three bytes each with no padding. Px turns the stored
// blue-green-red order into red, green, blue, which is the order convert expects for rgb: input.
std::vector<std::uint8_t> ToRaw(const Raster& b) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const Rgb p = Px(b, x, y);
            raw.insert(raw.end(), {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b)});
        }
    return raw;
}

// Runs `convert` with `args` on `src`; the result is expected to be outW x outH.
Raster Magick(const Raster& src, const std::string& args, int outW, int outH) {
    TempDir dir;
    WriteAll(dir / "in.rgb", ToRaw(src));
    // Raw rgb has no header, so -size and -depth must come before the input file. The test's args
    // go between input and output so that they act on the loaded picture. For example, for 37x23
    // and -flop this reads "convert -size 37x23 -depth 8 rgb:in -flop -depth 8 rgb:out".
    const std::string cmd = "convert -size " + std::to_string(src.width()) + "x" + std::to_string(src.height()) +
                            " -depth 8 rgb:" + Quote(dir / "in.rgb") + " " + args + " -depth 8 rgb:" +
                            Quote(dir / "out.rgb");
    // EXPECT rather than ASSERT, so the output is still read and the command appears in the
    // failure message.
    EXPECT_EQ(run(cmd), 0) << cmd;
    const std::vector<std::uint8_t> raw = ReadAll(dir / "out.rgb");
    Raster out(outW, outH);
    // A 37x23 result must be 37 * 23 * 3 = 2553 bytes. Any other count is reported, and out is
    // returned without its pixels being set.
    if (raw.size() != std::size_t(outW) * outH * 3) {
        ADD_FAILURE() << "convert gave " << raw.size() << " bytes for " << args;
        return out;
    }
    // i moves three bytes per pixel through all rows, in the same row-major order ToRaw wrote
    // them.
    for (int y = 0, i = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x, i += 3) SetPx(out, x, y, {raw[std::size_t(i)], raw[std::size_t(i) + 1], raw[std::size_t(i) + 2]});
    return out;
}

// A test case: name becomes the test's suffix, magick holds the convert operators, and op changes
// a picture in place with this library.
struct OracleCase {
    const char* name;
    std::string magick;
    std::function<void(Raster&)> op;
};

class MagickOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(MagickOracle, samePixels) {
    KV_REQUIRE_TOOL("convert");
    const OracleCase& c = GetParam();
    // A non-square 37x23 picture means a quarter turn must swap width and height, so a wrong axis
    // shows up as a size or pixel mismatch.
    const Raster src = MakePattern(37, 23, 12);
    Raster ours = src;
    c.op(ours);
    // The expected size comes from our own result, so a size that disagrees with convert fails the
    // byte-count check in Magick.
    const Raster theirs = Magick(src, c.magick, ours.width(), ours.height());
    EXPECT_TRUE(ours.samePixels(theirs));
}

// Our Rotate by 90 matches convert's -rotate -90, so our positive angles turn counter-clockwise.
// -450 reduces to -90, which is the same as 270 and so matches -rotate 90. CropCutAtEdge on 37x23
// from (30, 20) keeps only 7x3. The offsets 20, 150 and 255 times 257 give 5140, 38550 and 65535.
INSTANTIATE_TEST_SUITE_P(
    Exact, MagickOracle,
    testing::Values(
        OracleCase{"FlipHorizontal", "-flop", [](Raster& b) { Flip(b, FlipDirection::Horizontal); }},
        OracleCase{"FlipVertical", "-flip", [](Raster& b) { Flip(b, FlipDirection::Vertical); }},
        OracleCase{"Negative", "-negate", [](Raster& b) { Negative(b); }},
        // ImageMagick turns clockwise for positive angles.
        OracleCase{"Rotate90", "-rotate -90", [](Raster& b) { Rotate(b, 90, false, kBlack); }},
        OracleCase{"Rotate180", "-rotate 180", [](Raster& b) { Rotate(b, 180, true, kBlack); }},
        OracleCase{"Rotate270", "-rotate 90", [](Raster& b) { Rotate(b, 270, false, kBlack); }},
        OracleCase{"RotateMinus450", "-rotate 90", [](Raster& b) { Rotate(b, -450, false, kBlack); }},
        OracleCase{"CropInside", "-crop 20x10+5+7 +repage", [](Raster& b) { CropRect(b, 5, 7, 20, 10); }},
        OracleCase{"CropCutAtEdge", "-crop 100x100+30+20 +repage", [](Raster& b) { CropRect(b, 30, 20, 100, 100); }},
        // Offsets scaled to 16-bit quanta (x 257); ImageMagick clips at both ends too.
        OracleCase{"RgbOffsets", "-channel R -evaluate add 5140 -channel G -evaluate subtract 38550 "
                                 "-channel B -evaluate add 65535 +channel",
                   [](Raster& b) { AddChannelOffsets(b, 20, -150, 255); }},
        OracleCase{"FlipsAndTurnsCombined", "-flop -rotate -90 -flip",
                   [](Raster& b) {
                       // convert applies its operators left to right, so the three steps run here
                       // in the same order: flop, a counter-clockwise turn, then flip.
                       Flip(b, FlipDirection::Horizontal);
                       Rotate(b, 90, false, kBlack);
                       Flip(b, FlipDirection::Vertical);
                   }}),
    [](const testing::TestParamInfo<OracleCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace kv::test
