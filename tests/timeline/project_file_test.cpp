// Project files: what is written opens again with the same pictures (pixels compared),
// delays, offsets, canvas and transitions; a damaged or hostile file gives a clear error;
// a failed save leaves the old file. Hostile archives are made here with libzip itself.
#include "timeline/project_file.h"

#include "core/errors.h"
#include "core/limits.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kv {
namespace {

// Wraps an already made raster, so get() returns it without loading. This differs from the loader
// form in FailedSaveLeavesTheOldFile.
std::shared_ptr<LazyPicture> Ready(Raster r) { return std::make_shared<LazyPicture>(std::make_shared<const Raster>(std::move(r))); }

// Entries 1 and 3 share one picture object, so the file should hold three distinct pictures for
// four entries. Offsets are negative and positive, the last delay is 655350, and the transition
// follows entry 1.
Project SampleProject() {
    Project p;
    p.canvas = {40, 30, MakeRgb(10, 20, 30), true};
    const auto shared = Ready(test::MakePattern(17, 9, 3));
    p.entries.push_back({Ready(test::MakePattern(40, 30, 1)), 100, 0, 0});
    p.entries.push_back({shared, 250, -5, 7});
    p.entries.push_back({Ready(test::MakeSolid(3, 2, kNavy)), 20, 3, -2});
    p.entries.push_back({shared, 655350, 0, 0});
    p.transitions.push_back({1, "Fade"});
    return p;
}

// Pictures are compared by pixels, not pointers, because opening builds new objects. The size
// ASSERTs stop the loops from indexing past the shorter list.
void ExpectSameProject(const Project& got, const Project& want) {
    EXPECT_EQ(got.canvas.width, want.canvas.width);
    EXPECT_EQ(got.canvas.height, want.canvas.height);
    EXPECT_EQ(got.canvas.background, want.canvas.background);
    EXPECT_EQ(got.canvas.stretch, want.canvas.stretch);
    ASSERT_EQ(got.entries.size(), want.entries.size());
    for (std::size_t i = 0; i < got.entries.size(); ++i) {
        EXPECT_TRUE(got.entries[i].picture->get()->samePixels(*want.entries[i].picture->get())) << "entry " << i;
        EXPECT_EQ(got.entries[i].delayMs, want.entries[i].delayMs) << "entry " << i;
        EXPECT_EQ(got.entries[i].offX, want.entries[i].offX) << "entry " << i;
        EXPECT_EQ(got.entries[i].offY, want.entries[i].offY) << "entry " << i;
    }
    ASSERT_EQ(got.transitions.size(), want.transitions.size());
    for (std::size_t i = 0; i < got.transitions.size(); ++i) {
        EXPECT_EQ(got.transitions[i].after, want.transitions[i].after);
        EXPECT_EQ(got.transitions[i].effect, want.transitions[i].effect);
    }
}

// Opens both by path and from bytes, so both entry points must read what SaveProject writes.
TEST(ProjectFile, ReopensWithTheSameFramesDelaysAndCanvas) {
    test::TempDir t;
    const Project p = SampleProject();
    SaveProject(t / "work.kelvora", p);
    ExpectSameProject(OpenProject(t / "work.kelvora"), p);
    ExpectSameProject(OpenProjectBytes(test::ReadAll(t / "work.kelvora")), p);
    // An ordinary zip, one PNG per distinct picture, that unzip checks and lists.
    KV_REQUIRE_TOOL("unzip");
    std::string names;
    // names collects the output of both commands. unzip -tq prints one summary line and unzip -Z1
    // prints one member name per line.
    ASSERT_EQ(test::run("unzip -tq " + test::Quote(t / "work.kelvora") + " && unzip -Z1 " + test::Quote(t / "work.kelvora"),
                        &names),
              0)
        << names;
    EXPECT_NE(names.find("project.json"), std::string::npos);
    // Three PNGs for four entries confirm that the shared picture is stored once.
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 5) << names; // a line of unzip -t, 3 PNGs, the list
}

// Each member as the test wants it in the archive.
struct Member {
    std::string name;
    std::string data;
    bool symlink = false;
};

// Builds an archive with libzip in a temporary folder and returns its bytes. The file goes when t
// is destroyed.
std::vector<std::uint8_t> MakeZip(const std::vector<Member>& members) {
    test::TempDir t;
    const std::string path = (t / "z.zip").string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // EXPECT, not ASSERT: Google Test's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_NE(z, nullptr);
    for (const Member& m : members) {
        // With freep 0 the source neither copies nor frees the buffer, so each member's data must
        // outlive zip_close. That holds because members outlives this call.
        zip_source_t* s = zip_source_buffer(z, m.data.data(), m.data.size(), 0);
        // ZIP_FL_ENC_RAW adds the name without encoding conversion, so names such as ../f.png or
        // ..\f.png reach the archive as written.
        const zip_int64_t i = zip_file_add(z, m.name.c_str(), s, ZIP_FL_ENC_RAW);
        EXPECT_GE(i, 0) << m.name;
        // The upper 16 bits of the external attributes hold the Unix mode. S_IFLNK | 0777 marks
        // the member as a symbolic link whose data is its target path.
        if (m.symlink) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    EXPECT_EQ(zip_close(z), 0);
    return test::ReadAll(path);
}

// Gets PNG bytes exactly as SaveProject writes them: save a one-entry project, open it, then
// extract frames/000001.png with unzip -p. If extraction fails, png stays empty.
std::string PngOf(const Raster& r) {
    test::TempDir t;
    Project p;
    p.entries.push_back({Ready(r), 100, 0, 0});
    SaveProject(t / "one.kelvora", p);
    // Opening first means a saved file that does not read back throws here. The result is unused.
    const Project back = OpenProject(t / "one.kelvora");
    (void)back;
    std::string png;
    test::run("unzip -p " + test::Quote(t / "one.kelvora") + " frames/000001.png", &png);
    return png;
}

// Wraps the given entries in a valid version 1 list with an 8 x 8 canvas. extra lands after the
// entries array inside the outer object, for example ,"transitions":[...].
std::string List(const std::string& entries, const std::string& extra = "") {
    return R"({"format":"kelvora-project","version":1,"canvas":{"width":8,"height":8},"entries":[)" + entries + "]" +
           extra + "}";
}

struct HostileCase {
    std::string name;
    std::vector<Member> members;
    std::string error; // a part of the message
};

class HostileProjects : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileProjects, AreRefusedWithAClearError) {
    const HostileCase& c = GetParam();
    // An empty member list stands for five bytes that start like a zip local header but are no
    // archive.
    const std::vector<std::uint8_t> bytes =
        c.members.empty() ? std::vector<std::uint8_t>{'P', 'K', 3, 4, 'x'} : MakeZip(c.members);
    try {
        OpenProjectBytes(bytes, "hostile.kelvora");
        FAIL() << "opened";
    } catch (const LoadError& e) {
        // Every message must start its detail with the name passed to OpenProjectBytes and ": ",
        // then hold the case's fragment.
        EXPECT_NE(std::string(e.what()).find("hostile.kelvora: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
}

// One valid entry naming f.png with delay 100, shared by several cases below.
const std::string kFrame = R"({"frame":"f.png","delay":100})";

// An f.png holding just "x" suffices where the fault is in the list, because pictures are decoded
// only on first use. ListBomb is one byte over the list limit, and HugeCanvas asks for width
// 10001.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileProjects,
    testing::Values(
        HostileCase{"NotAZip", {}, "not a project file"},
        HostileCase{"NoList", {{"f.png", "x"}}, "\"project.json\" is missing"},
        HostileCase{"ListNotJson", {{"project.json", "{\"format\":"}}, "the project list is damaged"},
        HostileCase{"OtherFormat", {{"project.json", R"({"format":"zip"})"}}, "not a Kelvora project"},
        HostileCase{"NewerVersion", {{"project.json", R"({"format":"kelvora-project","version":2})"}}, "version 2"},
        HostileCase{"ParentPath", {{"project.json", List(R"({"frame":"../f.png"})")}, {"../f.png", "x"}},
                    "is not a name inside the project"},
        HostileCase{"AbsolutePath", {{"project.json", List(R"({"frame":"/etc/passwd"})")}}, "is not a name inside"},
        HostileCase{"DotInPath", {{"project.json", List(R"({"frame":"a/./f.png"})")}}, "is not a name inside"},
        HostileCase{"Backslash", {{"project.json", List(R"({"frame":"..\\f.png"})")}}, "is not a name inside"},
        HostileCase{"Symlink", {{"project.json", List(kFrame)}, {"f.png", "/etc/passwd", true}}, "is a link"},
        HostileCase{"MissingFrame", {{"project.json", List(kFrame)}}, "\"f.png\" is missing"},
        HostileCase{"ZeroDelay", {{"project.json", List(R"({"frame":"f.png","delay":0})")}, {"f.png", "x"}},
                    "\"delay\" must be a whole number"},
        HostileCase{"TextOffset", {{"project.json", List(R"({"frame":"f.png","x":"1"})")}, {"f.png", "x"}},
                    "\"x\" must be a whole number"},
        HostileCase{"HugeCanvas",
                    {{"project.json", R"({"format":"kelvora-project","version":1,"canvas":{"width":10001}})"}},
                    "\"width\" must be a whole number"},
        HostileCase{"TransitionOutside",
                    {{"project.json", List(kFrame, R"(,"transitions":[{"after":5,"effect":"Fade"}])")},
                     {"f.png", "x"}},
                    "transition 1"},
        HostileCase{"ListBomb", {{"project.json", std::string(kMaxProjectListBytes + 1, ' ')}},
                    "larger than a project member may be"},
        HostileCase{"TooManyEntries",
                    {{"project.json",
                      [] {
                          // The initial kFrame plus one per loop pass gives kMaxProjectEntries + 1
                          // entries, all naming the one f.png. With a limit of 2 the list would be
                          // kFrame,kFrame,kFrame.
                          std::string e = kFrame;
                          for (int i = 0; i < kMaxProjectEntries; ++i) e += "," + kFrame;
                          return List(e);
                      }()},
                     {"f.png", "x"}},
                    "more entries than a project may"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// A member whose headers claim far more than deflate can make of its stored bytes (both
// headers agree, so the archive looks consistent) is refused before it is inflated.
TEST(ProjectFile, ClaimedExpansionBeyondDeflateIsRefused) {
    // 4000 spaces compress to a small stored size, so a claimed size 2000 times larger is well
    // beyond what deflate can yield (its ratio tops out near 1032 to 1).
    std::vector<std::uint8_t> zip = MakeZip({{"project.json", List("") + std::string(4000, ' ')}});
    // Finds the first copy of the 4-byte signature. It reads the little-endian compressed size
    // from the 4 bytes before sizeOffset and writes 2000 times that as the uncompressed size:
    // stored 40 gives claimed 80000.
    auto patch = [&](const char* signature, std::size_t sizeOffset) {
        const std::string sig(signature, 4);
        const auto at = std::search(zip.begin(), zip.end(), sig.begin(), sig.end());
        ASSERT_NE(at, zip.end());
        const std::size_t pos = std::size_t(at - zip.begin()) + sizeOffset;
        // The highest byte is widened to 32 unsigned bits before the 24-bit shift, so it does not
        // land in an int's sign bit.
        const std::uint32_t stored = zip[pos - 4] | zip[pos - 3] << 8 | zip[pos - 2] << 16 | std::uint32_t(zip[pos - 1]) << 24;
        const std::uint32_t claimed = stored * 2000;
        for (int k = 0; k < 4; ++k) zip[pos + std::size_t(k)] = std::uint8_t(claimed >> (8 * k));
    };
    patch("PK\x03\x04", 22); // local header: compressed size at 18, uncompressed at 22
    patch("PK\x01\x02", 24); // central directory: compressed size at 20, uncompressed at 24
    try {
        OpenProjectBytes(zip, "bomb.kelvora");
        FAIL() << "opened";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("expands more than compressed data can"), std::string::npos) << e.what();
    }
}

// Opening reads the list only: a damaged picture is found when it is first used, with
// the member named, and the other pictures still load.
TEST(ProjectFile, PicturesAreDecodedOnFirstUse) {
    // PngOf extracts with unzip, so it must be present.
    KV_REQUIRE_TOOL("unzip");
    const std::string png = PngOf(test::MakePattern(6, 5));
    ASSERT_FALSE(png.empty());
    // The second member is the first half of a valid PNG under a folder name. Opening still
    // succeeds because only project.json is read.
    const Project p = OpenProjectBytes(
        MakeZip({{"project.json", List(kFrame + R"(,{"frame":"bad/g.png","delay":30})")},
                 {"f.png", png},
                 {"bad/g.png", png.substr(0, png.size() / 2)}}),
        "lazy.kelvora");
    ASSERT_EQ(p.entries.size(), 2u);
    // Entry 0 decodes and matches its pixels although entry 1's member is damaged.
    EXPECT_TRUE(p.entries[0].picture->get()->samePixels(test::MakePattern(6, 5)));
    try {
        p.entries[1].picture->get();
        FAIL() << "a half PNG decoded";
    } catch (const LoadError& e) {
        // The message names both the archive and the member in quotes.
        EXPECT_NE(std::string(e.what()).find("lazy.kelvora: \"bad/g.png\""), std::string::npos) << e.what();
    }
}

// A byte of a stored frame changed after writing: libzip's CRC check names the member.
TEST(ProjectFile, ChangedBytesAreFoundByTheChecksum) {
    test::TempDir t;
    SaveProject(t / "p.kelvora", SampleProject());
    std::vector<std::uint8_t> bytes = test::ReadAll(t / "p.kelvora");
    // The first IDAT found is taken as part of the first picture member. XOR 0x55 always changes
    // that byte, whatever its value.
    const std::string sig = "IDAT";
    auto at = std::search(bytes.begin(), bytes.end(), sig.begin(), sig.end());
    ASSERT_NE(at, bytes.end());
    at[20] ^= 0x55;
    // Opening succeeds; the mismatch must surface as a LoadError only when entry 0 is decoded.
    const Project p = OpenProjectBytes(bytes, "p.kelvora");
    EXPECT_THROW(p.entries[0].picture->get(), LoadError);
}

// A save that fails half way (a picture that cannot be read) leaves the old file and no
// temporary file.
TEST(ProjectFile, FailedSaveLeavesTheOldFile) {
    // The extra entry's loader throws when saving reads it. SaveProject must turn this into a
    // WriteError that keeps the loader's message.
    test::TempDir t;
    SaveProject(t / "p.kelvora", SampleProject());
    const std::vector<std::uint8_t> before = test::ReadAll(t / "p.kelvora");
    Project broken = SampleProject();
    broken.entries.push_back({std::make_shared<LazyPicture>([]() -> Raster { throw LoadError("gone.png: vanished"); }),
                              100, 0, 0});
    try {
        SaveProject(t / "p.kelvora", broken);
        FAIL() << "saved";
    } catch (const WriteError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.png: vanished"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadAll(t / "p.kelvora"), before);
    // Counting non-directories finds exactly one file, p.kelvora, so no temporary file was left
    // beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) files += !e.is_directory();
    EXPECT_EQ(files, 1);
}

} // namespace
} // namespace kv
