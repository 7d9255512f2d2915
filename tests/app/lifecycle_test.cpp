// The kelvora program as a process: the workspace appears at start-up, one instance
// holds it, and SIGTERM closes the window the normal way so the folder is removed,
// read-only files and links included, without following a link out of it.
#include "tests/support/test_support.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts kelvora offscreen with its cache under `cache`; returns the child's pid.
pid_t StartKelvora(const fs::path& cache, const fs::path& log) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        FILE* f = std::freopen(log.c_str(), "w", stderr);
        (void)f;
        ::execl(KV_APP, KV_APP, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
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
    kv::test::WriteAll(root / "gf7.kvl", {1});
    const pid_t pid = StartKelvora(t / "cache", t / "log.txt");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root) && !fs::exists(root / "gf7.kvl"); }));
    std::this_thread::sleep_for(500ms); // let the window finish starting
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_FALSE(fs::exists(root));
}
