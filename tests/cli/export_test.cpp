// kelvora-cli export: where it writes (a folder it creates, never a path out of it), the
// pictures it reads from the folder it writes into, and the JPEG it writes by default.
#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

int Cli(const std::string& args, std::string* out = nullptr) {
    return test::run(std::string(KV_CLI) + " " + args + (out ? " 2>&1" : " >/dev/null 2>&1"), out);
}

// Every file under `root`, relative to it, sorted.
std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) names.push_back(fs::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CliExport, CreatesAMissingFolder) {
    test::TempDir t;
    SaveBitmapFile(t / "in.bmp", test::MakePattern(6, 4));
    const std::string in = test::Quote(t / "in.bmp");
    std::string out;
    ASSERT_EQ(Cli("export --format png -o " + test::Quote(t / "new" / "sub") + " " + in + " " + in, &out), 0) << out;
    EXPECT_EQ(FilesUnder(t / "new"), (std::vector<std::string>{"sub/Image001.png", "sub/Image002.png"}));
}

// A name is part of a file name and -o names a folder: anything that would put the files
// elsewhere than inside the -o folder is refused before anything is written.
struct PlaceRow {
    const char* name;
    const char* arguments; // {T}: the test's folder; the command runs in {T}/cwd
};

class CliExportStaysInItsFolder : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(CliExportStaysInItsFolder, RefusesWithUsageError) {
    test::TempDir t;
    SaveBitmapFile(t / "in.bmp", test::MakePattern(6, 4));
    for (const char* folder : {"out", "out/sub", "abs", "cwd"}) fs::create_directories(t / folder);
    std::string line = "export --format png " + std::string(GetParam().arguments) + " " + test::Quote(t / "in.bmp");
    for (std::size_t at; (at = line.find("{T}")) != std::string::npos;) line.replace(at, 3, t.path().string());
    std::string out;
    EXPECT_EQ(test::run("cd " + test::Quote(t / "cwd") + " && " + KV_CLI + " " + line + " 2>&1", &out), 2) << line;
    EXPECT_EQ(FilesUnder(t.path()), std::vector<std::string>{"in.bmp"}) << line << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(Names, CliExportStaysInItsFolder,
                         ::testing::Values(PlaceRow{"ParentFolder", "-o {T}/out --name ../x"},
                                           PlaceRow{"AbsolutePath", "-o {T}/out --name {T}/abs/x"},
                                           PlaceRow{"Subfolder", "-o {T}/out --name sub/x"},
                                           PlaceRow{"Separator", "-o {T}/out --name /"},
                                           PlaceRow{"DotDot", "-o {T}/out --name .."},
                                           PlaceRow{"EmptyFolder", "-o '' --name x"},
                                           PlaceRow{"EmptyFolderNoName", "-o ''"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures read from the folder written into: a file may replace a picture only once that
// picture has been read.
class CliExportIntoItsInputs : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 1; k <= 10; ++k) {
            SaveBitmapFile(Input(k), test::MakePattern(5 + k, 3, unsigned(k)));
            original_.push_back(test::ReadAll(Input(k)));
        }
    }
    fs::path Input(int k) const { return dir_ / AnimationName(k); }
    static std::string AnimationName(int k) {
        char name[32];
        std::snprintf(name, sizeof name, "Image%03d.bmp", k);
        return name;
    }
    std::string Pictures(const std::vector<int>& order) const {
        std::string list;
        for (int k : order) list += " " + test::Quote(Input(k));
        return list;
    }

    test::TempDir dir_;
    std::vector<std::vector<std::uint8_t>> original_; // [k - 1]: Image00k.bmp as made
};

TEST_F(CliExportIntoItsInputs, RefusesToReplaceAPictureNotReadYet) {
    std::string out;
    EXPECT_EQ(Cli("export --format bmp -o " + test::Quote(dir_.path()) + Pictures({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}), &out),
              1);
    EXPECT_NE(out.find("Image001.bmp would replace picture 10"), std::string::npos) << out;
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(test::ReadAll(Input(k)), original_[std::size_t(k - 1)]) << k;
    EXPECT_EQ(FilesUnder(dir_.path()).size(), 10u);
}

// Each picture replaced by itself, or by a picture read before it: nothing is lost.
TEST_F(CliExportIntoItsInputs, ReplacesPicturesAlreadyRead) {
    std::string out;
    ASSERT_EQ(Cli("export --format bmp --threads 4 -o " + test::Quote(dir_.path()) + Pictures({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                  &out),
              0)
        << out;
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(test::ReadAll(Input(k)), original_[std::size_t(k - 1)]) << k;
    ASSERT_EQ(Cli("export --format bmp --threads 4 -o " + test::Quote(dir_.path()) + Pictures({2, 3, 4, 5, 6, 7}), &out),
              0)
        << out;
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(test::ReadAll(Input(k)), original_[std::size_t(k)]) << k;
    // Two that change places: the first file would replace the second picture unread.
    EXPECT_EQ(Cli("export --format bmp -o " + test::Quote(dir_.path()) + Pictures({2, 1}), &out), 1) << out;
    EXPECT_EQ(test::ReadAll(Input(1)), original_[1]);
    EXPECT_EQ(test::ReadAll(Input(2)), original_[2]);
}

// The JPEG colour space the dialog opens with: YCbCr, three components, as every viewer
// shows them.
TEST(CliExport, JpegDefaultIsYCbCr) {
    KV_REQUIRE_TOOL("identify");
    test::TempDir t;
    SaveBitmapFile(t / "in.bmp", test::MakePattern(16, 8));
    ASSERT_EQ(Cli("export --format jpg -o " + test::Quote(t / "out") + " " + test::Quote(t / "in.bmp")), 0);
    std::string identified;
    ASSERT_EQ(test::run("identify -format '%[channels] %[jpeg:sampling-factor]' " + test::Quote(t / "out" / "Image001.jpg"),
                        &identified),
              0);
    EXPECT_EQ(identified, "srgb 2x2,1x1,1x1"); // RGB would be 1x1 throughout, CMYK and YCCK "cmyk"
}

} // namespace
