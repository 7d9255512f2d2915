// Each decoder reads files written by independent tools to the pixels that a tool's own
// decoder gives, and records the depth the file carries.
#include "tests/formats/formats_test_util.h"
#include "tests/formats/fixtures.h"

#include "formats/picture_loader.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

class DecoderOracle : public ::testing::TestWithParam<FixtureCase> {
protected:
};

TEST_P(DecoderOracle, SamePixelsAsTheToolsDecoder) {
    const FixtureCase& c = GetParam();
    const auto file = MakeFixture(c);
    ASSERT_FALSE(file.empty());
    const auto ref = OracleDecode(c);
    ASSERT_FALSE(ref.empty());
    PictureLoader io;
    Raster ours;
    ASSERT_TRUE(io.loadFromFile(file, ours)) << c.File;
    EXPECT_EQ(ours.pixelFormat(), PixelFormat::Bgr24);
    const Raster theirs = ReadRawPnm(ref);
    const int diff = MaxDifference(ours, theirs);
    EXPECT_GE(diff, 0) << "size " << ours.width() << "x" << ours.height() << " vs " << theirs.width() << "x"
                       << theirs.height();
    EXPECT_LE(diff, c.Tolerance);
    EXPECT_EQ(io.params.width, kSourceWidth);
    EXPECT_EQ(io.params.height, kSourceHeight);
    if (c.bits >= 0) EXPECT_EQ(io.params.bitsPerSample, c.bits);
    if (c.Samples >= 0) EXPECT_EQ(io.params.samplesPerPixel, c.Samples);
}

INSTANTIATE_TEST_SUITE_P(Files, DecoderOracle, ::testing::ValuesIn(FixtureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv::test
