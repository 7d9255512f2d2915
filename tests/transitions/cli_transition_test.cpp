// kelvora-cli transition: the step files it writes, read back through ImageMagick, and
// its errors.
#include "tests/transitions/transition_fixtures.h"

#include "formats/bmp/bmp_writer.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

using namespace kv;
using namespace kv::test;

namespace {

const std::string kCli = KV_CLI;

// The picture's pixels as red, green, blue bytes, top row first, decoded by ImageMagick.
std::vector<std::uint8_t> DecodeRgb(const std::filesystem::path& bmp, const TempDir& dir) {
    const std::filesystem::path raw = dir / "decoded.rgb";
    std::filesystem::remove(raw);
    EXPECT_EQ(kv::test::run("convert " + Quote(bmp) + " -depth 8 rgb:" + Quote(raw)), 0) << bmp;
    return ReadAll(raw);
}

std::string StepFile(int k) { return "step" + std::to_string(k) + ".bmp"; }

class CliTransition : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_TOOL("convert");
    }
    TempDir dir;
};

// Black to white: every byte of step k is 25.5 k rounded to the even neighbour.
TEST_F(CliTransition, CrossDissolveStepsAreTheRoundedBlend) {
    SaveBitmapFile(dir / "a.bmp", Filled(5, 3, 0, 0, 0));
    SaveBitmapFile(dir / "b.bmp", Filled(5, 3, 255, 255, 255));
    ASSERT_EQ(kv::test::run(kCli + " transition --effect CrossDissolve " + Quote(dir / "a.bmp") + " " + Quote(dir / "b.bmp") +
                  " " + Quote(dir / "out")),
              0);
    const int expected[10] = {0, 26, 51, 76, 102, 128, 153, 178, 204, 230};
    for (int k = 1; k <= 9; ++k) {
        const auto rgb = DecodeRgb(dir / "out" / StepFile(k), dir);
        ASSERT_EQ(rgb.size(), 5u * 3 * 3) << "step " << k;
        for (std::uint8_t v : rgb) ASSERT_EQ(v, expected[k]) << "step " << k;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / StepFile(0)));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / StepFile(10)));
}

// A larger canvas: both ends sit at (0, 0) on the background colour; the wipe shows
// k columns of the second end (red 2 x 2 block at the top left, background elsewhere).
TEST_F(CliTransition, SizeAndBackgroundComposeTheEndsOnTheCanvas) {
    SaveBitmapFile(dir / "a.bmp", Filled(3, 3, 0, 255, 0));  // green
    SaveBitmapFile(dir / "b.bmp", Filled(2, 2, 0, 0, 255));  // red
    ASSERT_EQ(kv::test::run(kCli + " transition --effect LeftRight --background 0000ff --size 10x4 " + Quote(dir / "a.bmp") +
                  " " + Quote(dir / "b.bmp") + " " + Quote(dir / "out")),
              0);
    for (int k : {1, 3, 9}) {
        const auto rgb = DecodeRgb(dir / "out" / StepFile(k), dir);
        ASSERT_EQ(rgb.size(), 10u * 4 * 3);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x) {
                const std::uint8_t* p = &rgb[std::size_t(y * 10 + x) * 3];
                std::array<int, 3> want = {0, 0, 255}; // background blue
                if (x < k) {
                    if (x < 2 && y < 2) want = {255, 0, 0};
                } else if (x < 3 && y < 3) {
                    want = {0, 255, 0};
                }
                ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), want) << "step " << k << " " << x << "," << y;
            }
    }
}

// Each run starts the random sequence from 0, so two runs write the same files.
TEST_F(CliTransition, RandomEffectIsTheSameEveryRun) {
    SaveBitmapFile(dir / "a.bmp", Filled(40, 30, 10, 20, 30));
    SaveBitmapFile(dir / "b.bmp", Filled(40, 30, 200, 100, 50));
    for (const char* out : {"one", "two"})
        ASSERT_EQ(kv::test::run(kCli + " transition --effect randomboxes " + Quote(dir / "a.bmp") + " " + Quote(dir / "b.bmp") +
                      " " + Quote(dir / out)),
                  0);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(ReadAll(dir / "one" / StepFile(k)), ReadAll(dir / "two" / StepFile(k))) << k;
    EXPECT_NE(ReadAll(dir / "one" / StepFile(5)), ReadAll(dir / "one" / StepFile(9)));
}

TEST_F(CliTransition, UsageAndRuntimeErrors) {
    SaveBitmapFile(dir / "a.bmp", Filled(4, 4, 1, 2, 3));
    const std::string a = Quote(dir / "a.bmp"), out = Quote(dir / "out");
    std::string text;
    EXPECT_EQ(kv::test::run(kCli + " transition --help", &text), 0);
    EXPECT_NE(text.find("CenterZoom2"), std::string::npos);
    EXPECT_EQ(kv::test::run(kCli + " transition --effect Spiral " + a + " " + a + " " + out + " 2>/dev/null"), 2);
    EXPECT_EQ(kv::test::run(kCli + " transition " + a + " " + a + " " + out + " 2>/dev/null"), 2);
    EXPECT_EQ(kv::test::run(kCli + " transition --effect UpDown " + a + " " + a + " 2>/dev/null"), 2);
    EXPECT_EQ(kv::test::run(kCli + " transition --effect UpDown --size 0x5 " + a + " " + a + " " + out + " 2>/dev/null"), 2);
    // A missing end picture: exit 1, one line naming the file.
    const std::filesystem::path missing = dir / "missing.bmp";
    text.clear();
    EXPECT_EQ(kv::test::run(kCli + " transition --effect UpDown " + a + " " + Quote(missing) + " " + out + " 2>&1", &text), 1);
    EXPECT_NE(text.find(missing.string()), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / StepFile(1)));
    // A damaged end picture.
    WriteAll(dir / "bad.bmp", {'B', 'M', 1, 2, 3});
    text.clear();
    EXPECT_EQ(kv::test::run(kCli + " transition --effect UpDown " + a + " " + Quote(dir / "bad.bmp") + " " + out + " 2>&1", &text), 1);
    EXPECT_NE(text.find("bad.bmp"), std::string::npos) << text;
}

} // namespace
