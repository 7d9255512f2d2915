// Each decoder reads files written by independent tools to the pixels that a tool's own
// decoder gives, and records the depth the file carries.
#include "tests/formats/formats_test_util.h"
#include "tests/formats/fixtures.h"

#include "formats/picture_loader.h"
#include "formats/lzw_hooks.h"
#include "gif/gif_lzw.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

class DecoderOracle : public ::testing::TestWithParam<TFixtureCase> {
protected:
    static void SetUpTestSuite() { InstallLzwHooks(); }
};

TEST_P(DecoderOracle, SamePixelsAsTheToolsDecoder) {
    const TFixtureCase& c = GetParam();
    const auto file = MakeFixture(c);
    ASSERT_FALSE(file.empty());
    const auto ref = OracleDecode(c);
    ASSERT_FALSE(ref.empty());
    TImageIO io;
    TBitmap ours;
    ASSERT_TRUE(io.LoadFromFile(file, ours)) << c.File;
    EXPECT_EQ(ours.PixelFormat(), TPixelFormat::pf24bit);
    const TBitmap theirs = ReadRawPnm(ref);
    const int diff = MaxDifference(ours, theirs);
    EXPECT_GE(diff, 0) << "size " << ours.Width() << "x" << ours.Height() << " vs " << theirs.Width() << "x"
                       << theirs.Height();
    EXPECT_LE(diff, c.Tolerance);
    EXPECT_EQ(io.Params.Width, kSourceWidth);
    EXPECT_EQ(io.Params.Height, kSourceHeight);
    if (c.Bits >= 0) EXPECT_EQ(io.Params.BitsPerSample, c.Bits);
    if (c.Samples >= 0) EXPECT_EQ(io.Params.SamplesPerPixel, c.Samples);
}

INSTANTIATE_TEST_SUITE_P(Files, DecoderOracle, ::testing::ValuesIn(FixtureCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kv::test
