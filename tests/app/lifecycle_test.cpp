// The kelvora program as a process: the workspace appears at start-up, one instance
// holds it, and SIGTERM closes the window the normal way so the folder is removed,
// read-only files and links included, without following a link out of it.
#include "tests/support/test_support.h"

#include <chrono>
#include <functional>
#include <csignal>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts kelvora (`app`) offscreen with its cache under `cache` (as user `uid` when not
// -1); returns the child's pid.
pid_t StartKelvora(const fs::path& cache, const fs::path& log, uid_t uid = uid_t(-1), const fs::path& app = KV_APP) {
    pid_t pid = ::fork();
    if (pid == 0) {

        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        // Remembered settings beside it, not in the user's own configuration.
        ::setenv("XDG_CONFIG_HOME", (cache.parent_path() / "config").c_str(), 1);
        FILE* f = std::freopen(log.c_str(), "w", stderr);
        (void)f;
        if (uid != uid_t(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
        ::execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Whether user `uid` may run `program` (every folder on its way must let that user in).
bool RunnableBy(uid_t uid, const fs::path& program) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return cond();
}

int WaitExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 400; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(50ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

} // namespace

TEST(Lifecycle, SigtermRemovesTheWorkspaceButNotWhatLinksPointTo) {
    kv::test::TempDir t;
    const fs::path root = t / "cache" / "kelvora" / "kvltemp";
    fs::create_directories(t / "outside");
    kv::test::WriteAll(t / "outside" / "keep.txt", {'k'});

    const pid_t pid = StartKelvora(t / "cache", t / "log1.txt");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root); })) << "workspace never appeared";
    struct stat st {};
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second instance is refused while the first holds the workspace.
    const pid_t second = StartKelvora(t / "cache", t / "log2.txt");
    EXPECT_EQ(WaitExit(second), 1);
    EXPECT_NE(kv::test::ReadAll(t / "log2.txt").size(), 0u);

    kv::test::WriteAll(root / "cf0.kvl", {'B', 'M'});
    ::chmod((root / "cf0.kvl").c_str(), 0400);
    fs::create_directory_symlink(t / "outside", root / "link");

    std::this_thread::sleep_for(500ms); // let the window finish starting
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(t / "outside" / "keep.txt"));
}

TEST(Lifecycle, LeftoversOfACrashAreClearedAtStartUp) {
    kv::test::TempDir t;
    const fs::path root = t / "cache" / "kelvora" / "kvltemp";
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace); // as our own runs leave it
    kv::test::WriteAll(root / "gf7.kvl", {1});
    const pid_t pid = StartKelvora(t / "cache", t / "log.txt");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root) && !fs::exists(root / "gf7.kvl"); }));
    std::this_thread::sleep_for(500ms); // let the window finish starting
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_FALSE(fs::exists(root));
}

// A folder in the workspace's place that is not ours, or a cache folder we cannot use, is
// refused with a message naming it, and left as it was.
struct Refusal {
    const char* name;
    std::function<void(const fs::path& cache, const fs::path& root)> prepare;
    const char* message; // part of the message on stderr
    bool needsRoot;      // giving a folder to another user needs root
};

class WorkspaceRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(WorkspaceRefusals, NamesTheFolderAndLeavesIt) {
    const Refusal& r = GetParam();
    if (r.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    kv::test::TempDir t;
    const fs::path cache = t / "cache" / "kelvora", root = cache / "kvltemp";
    fs::create_directories(t / "cache");
    r.prepare(cache, root);
    const pid_t pid = StartKelvora(t / "cache", t / "log.txt");
    EXPECT_EQ(WaitExit(pid), 1);
    const auto bytes = kv::test::ReadAll(t / "log.txt");
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find(r.message), std::string::npos) << log;
    EXPECT_EQ(log.find("already running"), std::string::npos) << log;
    if (fs::is_directory(root)) EXPECT_TRUE(fs::exists(root / "gf1.kvl")) << "a folder not ours is left alone";
    std::error_code ec;
    fs::permissions(cache, fs::perms::owner_all, fs::perm_options::add, ec); // let the TempDir go
}

void OwnFolderWithFile(const fs::path& root, fs::perms mode) {
    fs::create_directories(root);
    kv::test::WriteAll(root / "gf1.kvl", {1});
    fs::permissions(root, mode, fs::perm_options::replace);
}

INSTANTIATE_TEST_SUITE_P(
    Start, WorkspaceRefusals,
    ::testing::Values(
        Refusal{"ForeignOwner",
                 [](const fs::path&, const fs::path& root) {
                     OwnFolderWithFile(root, fs::perms::owner_all);
                     ASSERT_EQ(::chown(root.c_str(), 12345, 12345), 0);
                 },
                 "kvltemp\" belongs to another user", true},
        Refusal{"WrongMode",
                 [](const fs::path&, const fs::path& root) {
                     OwnFolderWithFile(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
                 },
                 "kvltemp\" has permissions 0755 instead of 0700", false},
        Refusal{"CacheFolderIsAFile",
                 [](const fs::path& cache, const fs::path&) { kv::test::WriteAll(cache, {'x'}); },
                 "kelvora\" cannot be used: it is not a folder", false},
        Refusal{"ReadOnlyCacheFolder",
                 [](const fs::path& cache, const fs::path&) {
                     fs::create_directories(cache);
                     fs::permissions(cache, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
                 },
                 "kelvora\" is read-only", false}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGTERM ends the program even when files of the workspace cannot be deleted: closing
// asks nothing and reports them in one line.
TEST(Lifecycle, SigtermWithUndeletableFilesStillEnds) {
    kv::test::TempDir t;
    const fs::path cache = t / "cache", root = cache / "kelvora" / "kvltemp";
    // Root may delete anything: the program then runs as another user, and the files it
    // cannot delete belong to root.
    const bool asRoot = ::geteuid() == 0;
    const uid_t runAs = asRoot ? 65534 : uid_t(-1);
    fs::create_directories(cache);
    fs::path app = KV_APP;
    if (asRoot) {
        ::chmod(t.path().c_str(), 0755);
        ASSERT_EQ(::chown(cache.c_str(), runAs, runAs), 0);
        // The build may sit where only root can enter (root's home, a mkdtemp folder):
        // the other user runs a copy of the program from the test's own folder.
        app = t / "kelvora";
        fs::copy_file(KV_APP, app);
        fs::permissions(app, fs::perms(0755), fs::perm_options::replace);
        if (!RunnableBy(runAs, app))
            GTEST_SKIP() << "user " << runAs << " cannot enter " << t.path()
                         << " (the temporary folder), so the program cannot run as another user";
    }
    const pid_t pid = StartKelvora(cache, t / "log.txt", runAs, app);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root); })) << "workspace never appeared";
    const fs::path locked = root / "locked";
    fs::create_directory(locked);
    for (const char* n : {"a.kvl", "b.kvl", "c.kvl"}) kv::test::WriteAll(locked / n, {1});
    if (!asRoot) fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);

    std::this_thread::sleep_for(500ms); // let the window finish starting
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid), 0);
    const auto bytes = kv::test::ReadAll(t / "log.txt");
    const std::string log(bytes.begin(), bytes.end());
    std::size_t reports = 0;
    for (std::size_t at = log.find("Could NOT delete"); at != std::string::npos; at = log.find("Could NOT delete", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << log;
    EXPECT_NE(log.find("and 2 other files"), std::string::npos) << log;
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace);
}
