// What kelvora-cli leaves behind when it is killed half way (its temporary files and
// workspace, removed by the next run, and never a user's file), and the GIFs it refuses
// to write because import-gif could not read them back.
#include "core/limits.h"
#include "formats/bmp/bmp_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How many of `names` start with `prefix`.
long CountStartingWith(const std::vector<std::string>& names, const std::string& prefix) {
    return std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

struct KillRow {
    const char* name;
    int width, height, pictures; // the pictures p0.bmp, p1.bmp, ... in the test's folder
    const char* arguments;       // {T} is the test's folder, {P} the pictures
    const char* target;          // the file whose temporary file the kill leaves
    bool workspace;              // whether the command has a workspace to leave
};

class KilledRun : public ::testing::TestWithParam<KillRow> {};

// The command is killed by the file-size limit while it writes its output (the frames of
// the workspace fit under the limit, the output does not). The next run removes what it
// left, and nothing that is not its own: a file named like an old temporary file, one
// whose process still runs (pid 1), and a folder named like a workspace without its lock.
TEST_P(KilledRun, LeavesNothingForTheNextRun) {
    const KillRow& row = GetParam();
    test::TempDir t;
    fs::create_directory(t / "tmp");
    std::string pictures;
    for (int i = 0; i < row.pictures; ++i) {
        const fs::path p = t / ("p" + std::to_string(i) + ".bmp");
        SaveBitmapFile(p, test::MakePattern(row.width, row.height, unsigned(i + 1)));
        pictures += " " + test::Quote(p);
    }
    const std::string decoys[] = {"." + std::string(row.target) + ".a1B2c3",
                                  "." + std::string(row.target) + ".kvsave-1-a1B2c3"};
    for (const std::string& d : decoys) test::WriteAll(t / d, {'u', 's', 'e', 'r'});
    fs::create_directory(t / "tmp" / "kelvora-cli-a1B2c3");

    std::string line = std::string(KV_CLI) + " " + row.arguments;
    for (std::size_t at; (at = line.find("{P}")) != std::string::npos;) line.replace(at, 3, pictures);
    for (std::size_t at; (at = line.find("{T}")) != std::string::npos;) line.replace(at, 3, t.path().string());
    const std::string env = "TMPDIR=" + test::Quote(t / "tmp") + " ";
    // 64 blocks of 512 bytes (1024 for shells that count so): 32 to 64 KB.
    EXPECT_NE(test::run("ulimit -c 0; ulimit -f 64; " + env + "exec " + line + " >/dev/null 2>&1"), 0);
    ASSERT_EQ(CountStartingWith(Names(t.path()), "." + std::string(row.target) + ".kvsave-"), 2) << "not killed as meant";
    if (row.workspace) {
        ASSERT_EQ(Names(t / "tmp").size(), 2u) << "no workspace left";
    }

    std::string out;
    ASSERT_EQ(test::run(env + line + " 2>&1", &out), 0) << out;
    std::vector<std::string> expected = {decoys[0], decoys[1], row.target};
    for (int i = 0; i < row.pictures; ++i) expected.push_back("p" + std::to_string(i) + ".bmp");
    expected.push_back("tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(t.path()), expected);
    EXPECT_EQ(Names(t / "tmp"), std::vector<std::string>{"kelvora-cli-a1B2c3"});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, KilledRun,
    ::testing::Values(KillRow{"Convert", 200, 200, 1, "convert {P} {T}/out.bmp", "out.bmp", false},
                      KillRow{"Gif", 64, 64, 40, "gif -o {T}/out.gif {P}", "out.gif", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The export's files are written beside each other in its folder; a kill leaves the
// temporary file of the one being written there.
TEST(KilledRun, ExportLeavesNothingForTheNextRun) {
    test::TempDir t;
    SaveBitmapFile(t / "p.bmp", test::MakePattern(200, 200));
    const std::string line =
        std::string(KV_CLI) + " export --format bmp --threads 1 -o " + test::Quote(t / "out") + " " + test::Quote(t / "p.bmp");
    EXPECT_NE(test::run("ulimit -c 0; ulimit -f 64; exec " + line + " >/dev/null 2>&1"), 0);
    ASSERT_EQ(CountStartingWith(Names(t / "out"), ".Image001.bmp.kvsave-"), 1) << "not killed as meant";
    ASSERT_EQ(test::run(line + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(Names(t / "out"), std::vector<std::string>{"Image001.bmp"});
}

// A GIF of more images than the reader takes back is refused before any work, with the
// limit in the message; one at the limit is written and read back.
struct CountRow {
    const char* name;
    int pictures;
    const char* options;
    int images; // what the GIF would hold
};

class GifImageLimit : public ::testing::TestWithParam<CountRow> {};

TEST_P(GifImageLimit, RefusedWhenImportGifCouldNotReadIt) {
    const CountRow& row = GetParam();
    test::TempDir t;
    SaveBitmapFile(t / "p.bmp", test::MakePattern(1, 1));
    std::string line = "cd " + test::Quote(t.path()) + " && " + KV_CLI + " gif " + row.options + " -o out.gif";
    for (int i = 0; i < row.pictures; ++i) line += " p.bmp"; // short: the whole line is one argument of sh
    std::string out;
    EXPECT_EQ(test::run(line + " 2>&1", &out), 2);
    EXPECT_NE(out.find("at most " + std::to_string(kMaxGifImages) + " images"), std::string::npos) << out;
    EXPECT_NE(out.find("would make " + std::to_string(row.images)), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(t / "out.gif"));
}

INSTANTIATE_TEST_SUITE_P(Counts, GifImageLimit,
                         ::testing::Values(CountRow{"OnePictureTooMany", kMaxGifImages + 1, "", kMaxGifImages + 1},
                                           CountRow{"TransitionsPassTheLimit", 501, "--transition CrossDissolve", 5001},
                                           CountRow{"Estimate", kMaxGifImages + 1, "--estimate", kMaxGifImages + 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifImageLimit, AtTheLimitImportGifReadsItBack) {
    test::TempDir t;
    SaveBitmapFile(t / "p.bmp", test::MakePattern(1, 1));
    std::string line = "cd " + test::Quote(t.path()) + " && " + KV_CLI + " gif --delay 40 -o out.gif";
    for (int i = 0; i < kMaxGifImages; ++i) line += " p.bmp";
    std::string out;
    ASSERT_EQ(test::run(line + " 2>&1", &out), 0) << out;
    ASSERT_EQ(test::run(std::string(KV_CLI) + " import-gif " + test::Quote(t / "out.gif") + " " +
                            test::Quote(t / "frames") + " 2>&1",
                        &out),
              0)
        << out.substr(0, 200);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kMaxGifImages);
}

} // namespace
