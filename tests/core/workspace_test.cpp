// The workspace folder: names, the rename protocol, the lock, and removal.
#include "formats/bmp/bmp_writer.h"
#include "core/file_ops.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {
// Lists a folder's entries by file name and sorts them, so a test can compare a whole folder with
// a fixed vector whatever order the directory iterator yields.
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
    ASSERT_TRUE(w.open());
    struct stat st {};
    ASSERT_EQ(::stat((t / "kvltemp").c_str(), &st), 0);
    // Only the permission bits are compared: 0700 gives the owner read, write and search, and
    // gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A frame is written first, so close must remove a folder that still holds a file, not just an
    // empty one.
    w.writeFrame(FrameKind::Captured, 0, test::MakePattern(3, 2));
    w.close();
    EXPECT_FALSE(fs::exists(t / "kvltemp"));
}

TEST(Workspace, SecondInstanceIsRefusedUntilTheFirstCloses) {
    test::TempDir t;
    Workspace a(t / "kvltemp", BmpFrameFiles()), b(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(a.open());
    // While `a` holds the folder, opening it through `b` must fail at once rather than wait.
    EXPECT_FALSE(b.open());
    a.close();
    // A refused open leaves `b` usable: the same object opens once `a` has closed.
    EXPECT_TRUE(b.open());
    b.close();
}

TEST(Workspace, LeftoversOfACrashedRunAreCleared) {
    test::TempDir t;
    fs::create_directories(t / "kvltemp");
    fs::permissions(t / "kvltemp", fs::perms::owner_all, fs::perm_options::replace); // as our runs leave it
    test::WriteAll(t / "kvltemp" / "cf0.kvl", {1, 2, 3});
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.open());
    // The stale cf0.kvl is gone: open empties a folder that already exists rather than failing on
    // it.
    EXPECT_TRUE(Names(t / "kvltemp").empty());
    w.close();
}

TEST(Workspace, FrameNamesAndReadProtocol) {
    test::TempDir t;
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.open());
    // Stored names join a kind prefix, the frame number and .kvl, so Animation 17 gives gf17.kvl.
    // Working names use the frame-file format's extension, so Captured 0 gives cf0.bmp with
    // BmpFrameFiles.
    EXPECT_EQ(w.storedName(FrameKind::Animation, 17).filename(), "gf17.kvl");
    EXPECT_EQ(w.workingName(FrameKind::Captured, 0).filename(), "cf0.bmp");
    // A frame that was never written reads as an empty optional, not as a throw.
    EXPECT_FALSE(w.readFrame(FrameKind::Captured, 5).has_value());

    const Raster pic = test::MakePattern(7, 5);
    w.writeFrame(FrameKind::Captured, 5, pic);
    // After writeFrame only the stored name exists; no working-name copy stays beside it.
    EXPECT_EQ(Names(w.root()), std::vector<std::string>{"cf5.kvl"});
    fs::path seen;
    // With a loader given, readFrame renames the file to its working name, passes that path to the
    // loader, and renames it back after the loader returns. The loader's 1x1 result is not checked
    // against the file.
    auto r = w.readFrame(FrameKind::Captured, 5, [&](const fs::path& p) {
        seen = p;
        EXPECT_EQ(Names(w.root()), std::vector<std::string>{"cf5.bmp"}); // working name while reading
        return Raster(1, 1);
    });
    EXPECT_EQ(seen.filename(), "cf5.bmp");
    EXPECT_EQ(Names(w.root()), std::vector<std::string>{"cf5.kvl"});
    // Without a loader, readFrame decodes the file itself, and samePixels shows the 7x5 pattern
    // survives the round trip exactly.
    ASSERT_TRUE(w.readFrame(FrameKind::Captured, 5)->samePixels(pic));

    // A failing load still renames the file back.
    EXPECT_THROW(w.readFrame(FrameKind::Captured, 5, [](const fs::path&) -> Raster { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // The loader threw, yet the file carries its stored name again, so the rename back also runs
    // when an exception leaves readFrame.
    EXPECT_EQ(Names(w.root()), std::vector<std::string>{"cf5.kvl"});
    w.close();
}

TEST(Workspace, RewriteReplacesCopyAndRenameNeverOverwrite) {
    test::TempDir t;
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.open());
    w.writeFrame(FrameKind::Animation, 0, test::MakePattern(4, 4, 1));
    w.writeFrame(FrameKind::Animation, 1, test::MakePattern(4, 4, 2));
    // The exact bytes of frame 1 are kept so that later steps can show the file untouched.
    const auto one = test::ReadAll(w.storedName(FrameKind::Animation, 1));
    // copyFrame onto a number that already has a stored file returns false and leaves that file's
    // bytes alone. Onto a free number it returns true and makes a byte-for-byte copy.
    EXPECT_FALSE(w.copyFrame(FrameKind::Animation, 0, 1));
    EXPECT_EQ(test::ReadAll(w.storedName(FrameKind::Animation, 1)), one);
    EXPECT_TRUE(w.copyFrame(FrameKind::Animation, 0, 2));
    EXPECT_EQ(test::ReadAll(w.storedName(FrameKind::Animation, 2)), test::ReadAll(w.storedName(FrameKind::Animation, 0)));

    // Writing a new frame onto an existing stored name leaves the old file.
    w.writeFrame(FrameKind::Animation, 1, test::MakePattern(4, 4, 9));
    EXPECT_EQ(test::ReadAll(w.storedName(FrameKind::Animation, 1)), one);

    const Raster edited = test::MakePattern(2, 2, 5);
    // rewriteFrame hands its callback a path to write into. Unlike writeFrame, the new content
    // replaces the stored frame 1, and no working-name file is left afterwards.
    w.rewriteFrame(FrameKind::Animation, 1, [&](const fs::path& p) { SaveBitmapFile(p, edited); });
    EXPECT_TRUE(w.readFrame(FrameKind::Animation, 1)->samePixels(edited));
    EXPECT_FALSE(fs::exists(w.workingName(FrameKind::Animation, 1)));
    w.close();
}

TEST(Workspace, RemovalDeletesReadOnlyFilesAndLinksWithoutFollowingThem) {
    test::TempDir t;
    fs::create_directories(t / "outside");
    test::WriteAll(t / "outside" / "keep.txt", {'k'});
    Workspace w(t / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(w.open());
    w.writeFrame(FrameKind::Captured, 0, test::MakePattern(3, 3));
    ::chmod(w.storedName(FrameKind::Captured, 0).c_str(), 0400);
    // The link points at a folder outside the workspace. Removal must delete the link itself and
    // not descend into its target, which the keep.txt check confirms.
    fs::create_directory_symlink(t / "outside", w.root() / "link");
    fs::create_directories(w.root() / "sub");
    test::WriteAll(w.root() / "sub" / "x", {1});
    std::vector<std::string> failures;
    int beeps = 0;
    // The first callback receives each path that could not be removed. The second is expected to
    // run exactly once in this run, where nothing fails.
    w.close([&](const std::string& p) { failures.push_back(p); }, [&] { ++beeps; });
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(fs::exists(t / "kvltemp"));
    EXPECT_TRUE(fs::exists(t / "outside" / "keep.txt"));
}

TEST(SaveFileAtomically, FailedWriteKeepsTheOldFile) {
    test::TempDir t;
    test::WriteAll(t / "out.gif", {'o', 'l', 'd'});
    // The writer gets a temporary path. When it throws, the exception reaches the caller, the
    // target keeps its old bytes, and the temporary file is gone.
    EXPECT_THROW(SaveFileAtomically(t / "out.gif",
                                    [](const fs::path& tmp) {
                                        test::WriteAll(tmp, {'n'});
                                        throw std::runtime_error("disk full");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(test::ReadAll(t / "out.gif"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Names(t.path()), std::vector<std::string>{"out.gif"});
    // On success the temporary file's content replaces the target.
    SaveFileAtomically(t / "out.gif", [](const fs::path& tmp) { test::WriteAll(tmp, {'n'}); });
    EXPECT_EQ(test::ReadAll(t / "out.gif"), (std::vector<std::uint8_t>{'n'}));
}

// Overwriting keeps the file's permission bits, and a target that is a link is written
// through to the file it names; the link stays a link.
TEST(SaveFileAtomically, KeepsModeAndWritesThroughLinks) {
    test::TempDir t;
    test::WriteAll(t / "real.gif", {'o'});
    ::chmod((t / "real.gif").c_str(), 0640);
    // The link's target is relative, so it resolves to real.gif in the same folder.
    fs::create_symlink("real.gif", t / "link.gif");
    SaveFileAtomically(t / "link.gif", [](const fs::path& tmp) { test::WriteAll(tmp, {'n', 'e', 'w'}); });
    EXPECT_TRUE(fs::is_symlink(t / "link.gif"));
    EXPECT_EQ(test::ReadAll(t / "real.gif"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    struct stat st {};
    ASSERT_EQ(::stat((t / "real.gif").c_str(), &st), 0);
    // The 07777 mask also covers the setuid, setgid and sticky bits, so every mode bit must match.
    // The check is repeated after a direct save to real.gif.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    SaveFileAtomically(t / "real.gif", [](const fs::path& tmp) { test::WriteAll(tmp, {'2'}); });
    ASSERT_EQ(::stat((t / "real.gif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Only a temporary file named as a save names it, whose process has ended and which no
// one holds locked, is a leftover; every other file stays, whatever it is called.
TEST(SaveFileAtomically, RemovesOnlyTheLeftoversOfEndedSaves) {
    test::TempDir t;
    // The child exits at once and is reaped, which gives a process id whose process has ended.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(ended), mine = std::to_string(::getpid());
    // A leftover is named dot, target name, ".kvsave-", process id, "-" and six characters. Each
    // kept name breaks one of these parts, and a leftover for another target (.b.png) is removed
    // all the same.
    const std::vector<std::string> leftovers = {".a.png.kvsave-" + gone + "-Ab12Cd", ".b.png.kvsave-" + gone + "-zzzzzz"};
    const std::vector<std::string> kept = {
        ".a.png.kvsave-" + mine + "-Ab12Cd",   // its process runs
        ".c.png.kvsave-" + gone + "-locked",   // held locked (by a process of another namespace)
        ".a.png.Ab12Cd",                       // a temporary file of another program, or the user's
        "a.png.kvsave-" + gone + "-Ab12Cd",    // not hidden
        ".a.png.kvsave-" + gone + "-Ab12C",    // five random characters
        ".a.png.kvsave-x" + gone + "-Ab12Cd",  // no process id
        "a.png"};
    for (const auto& n : leftovers) test::WriteAll(t / n, {1});
    for (const auto& n : kept) test::WriteAll(t / n, {1});
    // The link matches the pattern with an ended process id, yet it must stay.
    fs::create_symlink(t / "a.png", t / (".d.png.kvsave-" + gone + "-linked")); // a link is never ours
    // The exclusive flock is held through the save. The file matches the pattern and its process
    // has ended, so only the lock keeps it.
    const int holder = ::open((t / (".c.png.kvsave-" + gone + "-locked")).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // The save of a.png is what triggers the sweep of leftovers in its folder.
    SaveFileAtomically(t / "a.png", [](const fs::path& temp) { test::WriteAll(temp, {2}); });
    ::close(holder);

    std::vector<std::string> expected = kept;
    expected.push_back(".d.png.kvsave-" + gone + "-linked");
    std::sort(expected.begin(), expected.end());
    // Both leftovers and the save's own temporary file are gone. Everything kept, the link, and
    // a.png with its new byte remain.
    EXPECT_EQ(Names(t.path()), expected);
    EXPECT_EQ(test::ReadAll(t / "a.png"), std::vector<std::uint8_t>{2});
}
