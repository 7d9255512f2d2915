// The workspace folder: names, the rename protocol, the lock, and removal.
#include "formats/bmp/bmp_writer.h"
#include "core/file_ops.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}
} // namespace

TEST(Workspace, OpenCreatesPrivateFolderAndCloseRemovesIt) {
    test::TempDir t;
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.Open());
    struct stat st {};
    ASSERT_EQ(::stat((t / "kvltemp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    w.WriteFrame(FrameKind::Captured, 0, test::MakePattern(3, 2));
    w.Close();
    EXPECT_FALSE(fs::exists(t / "kvltemp"));
}

TEST(Workspace, SecondInstanceIsRefusedUntilTheFirstCloses) {
    test::TempDir t;
    Workspace a(t / "kvltemp", BmpFrameFiles()), b(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(a.Open());
    EXPECT_FALSE(b.Open());
    a.Close();
    EXPECT_TRUE(b.Open());
    b.Close();
}

TEST(Workspace, LeftoversOfACrashedRunAreCleared) {
    test::TempDir t;
    fs::create_directories(t / "kvltemp");
    fs::permissions(t / "kvltemp", fs::perms::owner_all, fs::perm_options::replace); // as our runs leave it
    test::WriteAll(t / "kvltemp" / "cf0.kvl", {1, 2, 3});
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.Open());
    EXPECT_TRUE(Names(t / "kvltemp").empty());
    w.Close();
}

TEST(Workspace, FrameNamesAndReadProtocol) {
    test::TempDir t;
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.StoredName(FrameKind::Animation, 17).filename(), "gf17.kvl");
    EXPECT_EQ(w.WorkingName(FrameKind::Captured, 0).filename(), "cf0.bmp");
    EXPECT_FALSE(w.ReadFrame(FrameKind::Captured, 5).has_value());

    const TBitmap pic = test::MakePattern(7, 5);
    w.WriteFrame(FrameKind::Captured, 5, pic);
    EXPECT_EQ(Names(w.Root()), std::vector<std::string>{"cf5.kvl"});
    fs::path seen;
    auto r = w.ReadFrame(FrameKind::Captured, 5, [&](const fs::path& p) {
        seen = p;
        EXPECT_EQ(Names(w.Root()), std::vector<std::string>{"cf5.bmp"}); // working name while reading
        return TBitmap(1, 1);
    });
    EXPECT_EQ(seen.filename(), "cf5.bmp");
    EXPECT_EQ(Names(w.Root()), std::vector<std::string>{"cf5.kvl"});
    ASSERT_TRUE(w.ReadFrame(FrameKind::Captured, 5)->SamePixels(pic));

    // A failing load still renames the file back.
    EXPECT_THROW(w.ReadFrame(FrameKind::Captured, 5, [](const fs::path&) -> TBitmap { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(Names(w.Root()), std::vector<std::string>{"cf5.kvl"});
    w.Close();
}

TEST(Workspace, RewriteReplacesCopyAndRenameNeverOverwrite) {
    test::TempDir t;
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.Open());
    w.WriteFrame(FrameKind::Animation, 0, test::MakePattern(4, 4, 1));
    w.WriteFrame(FrameKind::Animation, 1, test::MakePattern(4, 4, 2));
    const auto one = test::ReadAll(w.StoredName(FrameKind::Animation, 1));
    EXPECT_FALSE(w.CopyFrame(FrameKind::Animation, 0, 1));
    EXPECT_EQ(test::ReadAll(w.StoredName(FrameKind::Animation, 1)), one);
    EXPECT_TRUE(w.CopyFrame(FrameKind::Animation, 0, 2));
    EXPECT_EQ(test::ReadAll(w.StoredName(FrameKind::Animation, 2)), test::ReadAll(w.StoredName(FrameKind::Animation, 0)));

    // Writing a new frame onto an existing stored name leaves the old file.
    w.WriteFrame(FrameKind::Animation, 1, test::MakePattern(4, 4, 9));
    EXPECT_EQ(test::ReadAll(w.StoredName(FrameKind::Animation, 1)), one);

    const TBitmap edited = test::MakePattern(2, 2, 5);
    w.RewriteFrame(FrameKind::Animation, 1, [&](const fs::path& p) { SaveBitmapFile(p, edited); });
    EXPECT_TRUE(w.ReadFrame(FrameKind::Animation, 1)->SamePixels(edited));
    EXPECT_FALSE(fs::exists(w.WorkingName(FrameKind::Animation, 1)));
    w.Close();
}

TEST(Workspace, RemovalDeletesReadOnlyFilesAndLinksWithoutFollowingThem) {
    test::TempDir t;
    fs::create_directories(t / "outside");
    test::WriteAll(t / "outside" / "keep.txt", {'k'});
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.Open());
    w.WriteFrame(FrameKind::Captured, 0, test::MakePattern(3, 3));
    ::chmod(w.StoredName(FrameKind::Captured, 0).c_str(), 0400);
    fs::create_directory_symlink(t / "outside", w.Root() / "link");
    fs::create_directories(w.Root() / "sub");
    test::WriteAll(w.Root() / "sub" / "x", {1});
    std::vector<std::string> failures;
    int beeps = 0;
    w.Close([&](const std::string& p) { failures.push_back(p); }, [&] { ++beeps; });
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(fs::exists(t / "kvltemp"));
    EXPECT_TRUE(fs::exists(t / "outside" / "keep.txt"));
}

TEST(SaveFileAtomically, FailedWriteKeepsTheOldFile) {
    test::TempDir t;
    test::WriteAll(t / "out.gif", {'o', 'l', 'd'});
    EXPECT_THROW(SaveFileAtomically(t / "out.gif",
                                    [](const fs::path& tmp) {
                                        test::WriteAll(tmp, {'n'});
                                        throw std::runtime_error("disk full");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(test::ReadAll(t / "out.gif"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Names(t.Path()), std::vector<std::string>{"out.gif"});
    SaveFileAtomically(t / "out.gif", [](const fs::path& tmp) { test::WriteAll(tmp, {'n'}); });
    EXPECT_EQ(test::ReadAll(t / "out.gif"), (std::vector<std::uint8_t>{'n'}));
}

// Overwriting keeps the file's permission bits, and a target that is a link is written
// through to the file it names; the link stays a link.
TEST(SaveFileAtomically, KeepsModeAndWritesThroughLinks) {
    test::TempDir t;
    test::WriteAll(t / "real.gif", {'o'});
    ::chmod((t / "real.gif").c_str(), 0640);
    fs::create_symlink("real.gif", t / "link.gif");
    SaveFileAtomically(t / "link.gif", [](const fs::path& tmp) { test::WriteAll(tmp, {'n', 'e', 'w'}); });
    EXPECT_TRUE(fs::is_symlink(t / "link.gif"));
    EXPECT_EQ(test::ReadAll(t / "real.gif"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    struct stat st {};
    ASSERT_EQ(::stat((t / "real.gif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    SaveFileAtomically(t / "real.gif", [](const fs::path& tmp) { test::WriteAll(tmp, {'2'}); });
    ASSERT_EQ(::stat((t / "real.gif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
