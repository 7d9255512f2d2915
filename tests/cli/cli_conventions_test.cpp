// kelvora-cli's conventions, shared by every subcommand: exit codes, help, one-line
// errors naming the file, atomic outputs.
#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {
// Runs the CLI with args. With out, stderr is merged into stdout and captured; without it, both
// are discarded. The result is test::run's exit status.
int Cli(const std::string& args, std::string* out = nullptr) {
    return test::run(std::string(KV_CLI) + " " + args + (out ? " 2>&1" : " >/dev/null 2>&1"), out);
}
} // namespace

// name becomes the suffix of the generated test's name.
struct ExitCase {
    const char* name;
    const char* args;
    int code;
};

class CliExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CliExitCodes, AsDocumented) { EXPECT_EQ(Cli(GetParam().args), GetParam().code) << GetParam().args; }

// Exit code 0 means help or success. Code 2 means a usage error: no command, an unknown command or
// option, a missing or empty file name, or an extra argument. Code 1 means a failure at run time,
// such as a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliExitCodes,
    ::testing::Values(ExitCase{"NoCommand", "", 2}, ExitCase{"UnknownCommand", "frobnicate", 2},
                      ExitCase{"TopHelp", "--help", 0}, ExitCase{"InfoHelp", "info --help", 0},
                      ExitCase{"ConvertHelp", "convert --help", 0}, ExitCase{"InfoNoFile", "info", 2},
                      ExitCase{"InfoUnknownOption", "info --bogus x.bmp", 2},
                      ExitCase{"InfoMissingFile", "info /nonexistent/x.bmp", 1},
                      ExitCase{"ConvertOneArg", "convert a.bmp", 2}, ExitCase{"InfoEmptyName", "info ''", 2},
                      ExitCase{"EditEmptyName", "edit '' out.bmp flip:h", 2}, ExitCase{"Formats", "formats", 0},
                      ExitCase{"FormatsTakesNoArgument", "formats jpeg", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, EveryCommandHasHelp) {
    for (const char* c : {"info", "convert", "export", "gif", "avi", "import-gif", "edit", "transition", "frames", "formats"})
        EXPECT_EQ(Cli(std::string(c) + " --help"), 0) << c;
}

// The merged output must name the file and hold exactly one newline.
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
    // info prints width x height and bit depth: "5x3 24" for the 5 x 3 pattern saved as a 24-bit
    // BMP.
    EXPECT_EQ(out, "5x3 24\n");
    ASSERT_EQ(Cli("convert " + test::Quote(t / "in.bmp") + " " + test::Quote(t / "out.bmp")), 0);
    // A BMP converted to BMP must come out byte for byte the same.
    EXPECT_EQ(test::ReadAll(t / "out.bmp"), test::ReadAll(t / "in.bmp"));
}

TEST(Cli, FailedConvertLeavesTheExistingOutput) {
    test::TempDir t;
    // "BM" followed by three bytes: a file that starts like a BMP but is refused.
    test::WriteAll(t / "bad.bmp", {'B', 'M', 1, 2, 3});
    test::WriteAll(t / "out.bmp", {'o', 'l', 'd'});
    EXPECT_EQ(Cli("convert " + test::Quote(t / "bad.bmp") + " " + test::Quote(t / "out.bmp")), 1);
    EXPECT_EQ(test::ReadAll(t / "out.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(t.path())) ++files;
    EXPECT_EQ(files, 2); // no temporary file left behind
}

// Every command that loads pictures reads GIF and LZW-compressed TIFF: the LZW routines
// are there from start-up, whatever the command.
TEST(Cli, EveryLoadingCommandReadsLzwPictures) {
    test::TempDir t;
    KV_REQUIRE_TOOL("convert");
    SaveBitmapFile(t / "pattern.bmp", test::MakePattern(8, 6));
    ASSERT_EQ(test::run("convert " + test::Quote(t / "pattern.bmp") + " " + test::Quote(t / "p.gif")), 0);
    ASSERT_EQ(test::run("convert " + test::Quote(t / "pattern.bmp") + " -compress LZW " + test::Quote(t / "p.tif")), 0);
    // Each picture is passed twice, so gif and avi get two frames and transition gets its two
    // pictures; "steps" is transition's output.
    for (const char* in : {"p.gif", "p.tif"}) {
        const std::string pic = test::Quote(t / in);
        std::string out;
        EXPECT_EQ(Cli("gif -o " + test::Quote(t / "a.gif") + " " + pic + " " + pic, &out), 0) << in << ": " << out;
        EXPECT_EQ(Cli("avi -o " + test::Quote(t / "a.avi") + " " + pic + " " + pic, &out), 0) << in << ": " << out;
        EXPECT_EQ(Cli("edit " + pic + " " + test::Quote(t / "e.bmp") + " flip:h", &out), 0) << in << ": " << out;
        EXPECT_EQ(Cli("transition --effect " + std::string("CrossDissolve") + " " + pic + " " + pic + " " +
                          test::Quote(t / "steps"),
                      &out),
                  0)
            << in << ": " << out;
    }
}

// A load error names the file once, at the start of the message, whatever the command.
TEST(Cli, LoadErrorsNameTheFileOnce) {
    test::TempDir t;
    test::WriteAll(t / "bad.bmp", {'B', 'M', 1, 2, 3});
    const std::string bad = test::Quote(t / "bad.bmp");
    // Four commands, each of which loads the damaged picture in its own way.
    for (const std::string args : {"info " + bad, "convert " + bad + " " + test::Quote(t / "o.bmp"),
                                   "edit " + bad + " " + test::Quote(t / "o.bmp") + " flip:h",
                                   "avi -o " + test::Quote(t / "o.avi") + " " + bad}) {
        std::string out;
        EXPECT_EQ(Cli(args, &out), 1) << args;
        // The message must start with the file name, followed by the load error.
        EXPECT_NE(out.find("bad.bmp: Invalid BMP file"), std::string::npos) << out;
        std::size_t names = 0;
        // Every occurrence is counted by searching again one character past the last match.
        for (std::size_t at = out.find("bad.bmp"); at != std::string::npos; at = out.find("bad.bmp", at + 1)) ++names;
        EXPECT_EQ(names, 1u) << out;
    }
}

TEST(Cli, GifStopsAtADamagedPictureWhereverItIs) {
    // Later pictures load while the first frames are already being saved: a damaged one
    // anywhere still ends the command with its load error and leaves no GIF behind.
    test::TempDir t;
    SaveBitmapFile(t / "good.bmp", test::MakePattern(9, 7));
    test::WriteAll(t / "bad.bmp", {'B', 'M', 1, 2, 3});
    const std::string good = test::Quote(t / "good.bmp"), bad = test::Quote(t / "bad.bmp");
    const std::string out = test::Quote(t / "out.gif");
    // The damaged picture comes first, in the middle, last, and in a reversed order with
    // "--backward". No GIF may remain after any of them.
    for (const std::string pictures : {bad + " " + good + " " + good, good + " " + bad + " " + good,
                                       good + " " + good + " " + good + " " + bad,
                                       "--backward " + good + " " + bad + " " + good}) {
        std::string text;
        EXPECT_EQ(Cli("gif -o " + out + " " + pictures, &text), 1) << pictures;
        EXPECT_NE(text.find("bad.bmp: Invalid BMP file"), std::string::npos) << text;
        EXPECT_FALSE(std::filesystem::exists(t / "out.gif")) << pictures;
    }
    // Three good pictures succeed, so the failures above come from the damaged picture, not from
    // the output path.
    ASSERT_EQ(Cli("gif -o " + out + " " + good + " " + good + " " + good), 0);
}
