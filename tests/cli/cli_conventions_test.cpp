// kelvora-cli's conventions, shared by every subcommand: exit codes, help, one-line
// errors naming the file, atomic outputs.
#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {
int Cli(const std::string& args, std::string* out = nullptr) {
    return test::run(std::string(KV_CLI) + " " + args + (out ? " 2>&1" : " >/dev/null 2>&1"), out);
}
} // namespace

struct ExitCase {
    const char* name;
    const char* args;
    int code;
};

class CliExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CliExitCodes, AsDocumented) { EXPECT_EQ(Cli(GetParam().args), GetParam().code) << GetParam().args; }

INSTANTIATE_TEST_SUITE_P(
    Cli, CliExitCodes,
    ::testing::Values(ExitCase{"NoCommand", "", 2}, ExitCase{"UnknownCommand", "frobnicate", 2},
                      ExitCase{"TopHelp", "--help", 0}, ExitCase{"InfoHelp", "info --help", 0},
                      ExitCase{"ConvertHelp", "convert --help", 0}, ExitCase{"InfoNoFile", "info", 2},
                      ExitCase{"InfoUnknownOption", "info --bogus x.bmp", 2},
                      ExitCase{"InfoMissingFile", "info /nonexistent/x.bmp", 1},
                      ExitCase{"ConvertOneArg", "convert a.bmp", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, EveryCommandHasHelp) {
    for (const char* c : {"info", "convert", "gif", "import-gif", "edit", "transition", "frames"})
        EXPECT_EQ(Cli(std::string(c) + " --help"), 0) << c;
}

TEST(Cli, RuntimeErrorIsOneLineNamingTheFile) {
    std::string out;
    EXPECT_EQ(Cli("info /nonexistent/picture.bmp", &out), 1);
    EXPECT_NE(out.find("/nonexistent/picture.bmp"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(Cli, InfoAndConvertOfABmp) {
    test::TempDir t;
    const Raster pic = test::MakePattern(5, 3);
    SaveBitmapFile(t / "in.bmp", pic);
    std::string out;
    ASSERT_EQ(test::run(std::string(KV_CLI) + " info " + test::Quote(t / "in.bmp"), &out), 0);
    EXPECT_EQ(out, "5x3 24\n");
    ASSERT_EQ(Cli("convert " + test::Quote(t / "in.bmp") + " " + test::Quote(t / "out.bmp")), 0);
    EXPECT_EQ(test::ReadAll(t / "out.bmp"), test::ReadAll(t / "in.bmp"));
}

TEST(Cli, FailedConvertLeavesTheExistingOutput) {
    test::TempDir t;
    test::WriteAll(t / "bad.bmp", {'B', 'M', 1, 2, 3});
    test::WriteAll(t / "out.bmp", {'o', 'l', 'd'});
    EXPECT_EQ(Cli("convert " + test::Quote(t / "bad.bmp") + " " + test::Quote(t / "out.bmp")), 1);
    EXPECT_EQ(test::ReadAll(t / "out.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(t.path())) ++files;
    EXPECT_EQ(files, 2); // no temporary file left behind
}
