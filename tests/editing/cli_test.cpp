// `kelvora-cli edit`: operations applied in order as the library does them, the
// exit codes of usage and runtime errors, and an output that is only replaced on success.
#include "editing/editing.h"
#include "tests/editing/pixels.h"

#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::test {
namespace {

// Runs the CLI's edit subcommand through the shell. When `err` is given, stderr is merged into the
// captured output; otherwise it is discarded. The result is compared with exit codes.
int Edit(const std::string& args, std::string* err = nullptr) {
    const std::string cmd = std::string(KV_CLI) + " edit " + args + (err ? " 2>&1" : " 2>/dev/null");
    return run(cmd, err);
}

TEST(CliEdit, AppliesOperationsInOrderLikeTheLibrary) {
    TempDir dir;
    const Raster src = MakePattern(40, 30, 21);
    SaveBitmapFile(dir / "in.bmp", src);
    // Operations run left to right. This one chain covers every operation, with and without its
    // optional values.
    ASSERT_EQ(Edit(Quote(dir / "in.bmp") + " " + Quote(dir / "out.bmp") +
                   " resample:50:35:5 rotate:30:aa flip:v crop:3:4:40:30 negative contrast:20 brightness:-7"
                   " rgb:1:2:3 hsv:10:5:-5 hsl:-20:10:3 equalize resample:25:20:9 rotate:-90 flip:h"),
              0);
    // The expected picture applies the same steps through the library in the same order. Filter 5
    // maps to Lanczos3 and 9 to FastLinear, "aa" turns antialiasing on, brightness:-7 becomes the
    // offset -7 on all three channels, and rgb gives one offset per channel.
    Raster expected = src;
    Resample(expected, 50, 35, ResampleFilter::Lanczos3);
    Rotate(expected, 30, true, kWorkImageBackground);
    Flip(expected, FlipDirection::Vertical);
    CropRect(expected, 3, 4, 40, 30);
    Negative(expected);
    Contrast(expected, 20);
    AddChannelOffsets(expected, -7, -7, -7);
    AddChannelOffsets(expected, 1, 2, 3);
    AdjustHsv(expected, 10, 5, -5);
    AdjustHsl(expected, -20, 10, 3);
    EqualizeHistogram(expected);
    Resample(expected, 25, 20, ResampleFilter::FastLinear);
    Rotate(expected, -90, false, kWorkImageBackground);
    Flip(expected, FlipDirection::Horizontal);
    const Raster out = LoadBmpFile(dir / "out.bmp");
    // Output is written as 24-bit BGR.
    EXPECT_EQ(out.pixelFormat(), PixelFormat::Bgr24);
    EXPECT_TRUE(out.samePixels(expected));
}

TEST(CliEdit, AgreesWithImageMagickOnExactOperations) {
    // The test is skipped when ImageMagick's convert is not installed.
    KV_REQUIRE_TOOL("convert");
    TempDir dir;
    SaveBitmapFile(dir / "in.bmp", MakePattern(33, 21, 5));
    ASSERT_EQ(Edit(Quote(dir / "in.bmp") + " " + Quote(dir / "ours.bmp") + " flip:h rotate:90 negative crop:2:3:10:12"), 0);
    // The mapping: flip:h is -flop, and rotate:90 is -rotate -90 because ImageMagick turns
    // clockwise for positive angles. crop:2:3:10:12 becomes 10x12+2+3, and +repage drops the page
    // offset. The rgb: output is raw 8-bit triplets with no header.
    ASSERT_EQ(kv::test::run("convert " + Quote(dir / "in.bmp") + " -flop -rotate -90 -negate -crop 10x12+2+3 +repage -depth 8 rgb:" +
                  Quote(dir / "theirs.rgb")),
              0);
    const Raster ours = LoadBmpFile(dir / "ours.bmp");
    const std::vector<std::uint8_t> theirs = ReadAll(dir / "theirs.rgb");
    ASSERT_EQ(ours.width(), 10);
    ASSERT_EQ(ours.height(), 12);
    // Headerless output must be exactly 10 * 12 * 3 = 360 bytes.
    ASSERT_EQ(theirs.size(), 10u * 12 * 3);
    // `i` steps three bytes per pixel in row-major order, matching the raw RGB layout.
    for (int y = 0, i = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x, i += 3)
            ASSERT_EQ(Px(ours, x, y), (Rgb{theirs[std::size_t(i)], theirs[std::size_t(i) + 1], theirs[std::size_t(i) + 2]}))
                << x << "," << y;
}

TEST(CliEdit, PaletteInputIsWrittenAs24Bit) {
    TempDir dir;
    Raster pal(8, 4, PixelFormat::Indexed8);
    SaveBitmapFile(dir / "in.bmp", pal);
    // crop:0:0:0:0 has zero width and leaves the picture as it is, so only the conversion from
    // Indexed8 to 24-bit is exercised.
    ASSERT_EQ(Edit(Quote(dir / "in.bmp") + " " + Quote(dir / "out.bmp") + " crop:0:0:0:0"), 0);
    EXPECT_EQ(LoadBmpFile(dir / "out.bmp").pixelFormat(), PixelFormat::Bgr24);
}

struct UsageCase {
    const char* name;
    std::string ops; // after IN OUT
    // Only the PngOutput case overrides this default, to show that a .png output is rejected.
    std::string out = "out.bmp";
};

class CliEditUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CliEditUsage, ExitsWithTwoAndWritesNothing) {
    TempDir dir;
    SaveBitmapFile(dir / "in.bmp", MakePattern(8, 8));
    // Exit code 2 marks a usage error, and no output file may be created.
    EXPECT_EQ(Edit(Quote(dir / "in.bmp") + " " + Quote(dir / GetParam().out) + " " + GetParam().ops), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / GetParam().out));
}

// Each case breaks one rule: no operation, an unknown name, a resample filter of 10 or a width of
// 0, a value missing or extra, a value out of range or not a number, an unknown flip or rotate
// option, or a .png output.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliEditUsage,
    testing::Values(UsageCase{"NoOperation", ""}, UsageCase{"UnknownOperation", "sharpen"},
                    UsageCase{"FilterTen", "resample:10:10:10"}, UsageCase{"WidthZero", "resample:0:10:1"},
                    UsageCase{"MissingValue", "crop:1:2:3"}, UsageCase{"ContrastTooHigh", "contrast:101"},
                    UsageCase{"HueTooLow", "hsv:-181:0:0"}, UsageCase{"NotANumber", "brightness:abc"},
                    UsageCase{"FlipDiagonal", "flip:d"}, UsageCase{"RotateOption", "rotate:30:xx"},
                    UsageCase{"AngleTooLarge", "rotate:360"}, UsageCase{"ExtraValue", "negative:1"},
                    UsageCase{"PngOutput", "negative", "out.png"}),
    [](const testing::TestParamInfo<UsageCase>& i) { return std::string(i.param.name); });

TEST(CliEdit, MissingInputIsARuntimeErrorNamingTheFile) {
    TempDir dir;
    WriteAll(dir / "out.bmp", {1, 2, 3});
    std::string err;
    // A missing input is a runtime error with exit code 1. Its message must name the file, and the
    // existing output keeps its bytes.
    EXPECT_EQ(Edit(Quote(dir / "nothere.bmp") + " " + Quote(dir / "out.bmp") + " negative", &err), 1);
    EXPECT_NE(err.find("nothere.bmp"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(dir / "out.bmp"), (std::vector<std::uint8_t>{1, 2, 3})); // left as it was
}

TEST(CliEdit, HelpExitsZero) {
    std::string out;
    // The help text must exit 0 and spell out the resample syntax.
    EXPECT_EQ(kv::test::run(std::string(KV_CLI) + " edit --help", &out), 0);
    EXPECT_NE(out.find("resample:W:H:FILTER"), std::string::npos);
}

} // namespace
} // namespace kv::test
