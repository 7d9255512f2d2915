// A run killed while it captures frames: the next start offers them back ("Yes" restores
// the very files into the strip in their order, "No" clears them), through the main window
// in a process of its own (tests/app/crash_probe.cpp).
#include "tests/support/test_support.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Probe {
public:
    Probe(const fs::path& cache, const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            // Remembered settings beside it, not in the user's own configuration.
            ::setenv("XDG_CONFIG_HOME", (cache.parent_path() / "config").c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(KV_PROBE)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(KV_PROBE, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        in_ = ::fdopen(out[0], "r");
    }
    ~Probe() {
        Kill();
        if (in_) std::fclose(in_);
    }
    // The next line the probe prints ("" at its end).
    std::string Line() {
        char buf[4096];
        if (!in_ || !std::fgets(buf, sizeof buf, in_)) return {};
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // The value of the next line starting with `key` + ":".
    std::string value(const std::string& key) {
        for (std::string s = Line(); !s.empty(); s = Line())
            if (s.rfind(key + ":", 0) == 0) return s.substr(key.size() + 1);
        return "<none>";
    }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
};

std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::vector<std::uint8_t> bytes = kv::test::ReadAll(e.path());
        files[e.path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

std::string StoredNumbers(const std::map<std::string, std::string>& files) {
    std::vector<int> numbers;
    for (const auto& [name, bytes] : files)
        if (name.rfind("cf", 0) == 0 && name.size() > 6 && name.substr(name.size() - 4) == ".kvl")
            numbers.push_back(std::stoi(name.substr(2, name.size() - 6)));
    std::sort(numbers.begin(), numbers.end());
    std::string s;
    for (int n : numbers) s += (s.empty() ? "" : ",") + std::to_string(n);
    return s;
}

class CrashRestore : public ::testing::TestWithParam<bool> {};

TEST_P(CrashRestore, KilledDuringCaptureOffersTheFramesBack) {
    const bool restore = GetParam();
    kv::test::TempDir t;
    const fs::path root = t / "cache" / "kelvora" / "kvltemp";
    const fs::path video = t / "clip.avi";
    ASSERT_EQ(kv::test::run("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=64x48:r=25:d=2 -c:v mpeg4 " +
                            kv::test::Quote(video)),
              0);

    std::map<std::string, std::string> before;
    {
        Probe first(t / "cache", {"yes", video.string()});
        EXPECT_EQ(first.value("asked"), "") << "a clean start asks nothing";
        for (int i = 0; i < 6; ++i) ASSERT_NE(first.value("captured"), "<none>");
        first.Kill(); // in the middle of the capture loop
        before = Files(root);
    }
    const std::string numbers = StoredNumbers(before);
    const int count = int(std::count(numbers.begin(), numbers.end(), ',')) + 1;
    ASSERT_GE(count, 6);

    Probe second(t / "cache", {restore ? "yes" : "no"});
    EXPECT_EQ(second.value("asked"),
              "Kelvora did not close normally. Restore the " + std::to_string(count) + " captured frames?");
    if (restore) {
        EXPECT_EQ(second.value("strip"), numbers);
        const int last = std::stoi(numbers.substr(numbers.rfind(',') + 1));
        EXPECT_EQ(second.value("next"), std::to_string(last + 1));
        // The same files, byte for byte; a half-written working file of the killed capture is gone.
        std::map<std::string, std::string> stored;
        for (const auto& [name, bytes] : before)
            if (name.size() > 4 && name.substr(name.size() - 4) == ".kvl") stored[name] = bytes;
        EXPECT_EQ(Files(root), stored);
    } else {
        EXPECT_EQ(second.value("strip"), "");
        EXPECT_TRUE(Files(root).empty());
    }
    second.Kill();

    // Either way the frames are offered once only: after "No" nothing is left, after
    // "Yes" the restored frames belong to the run that was killed again just now.
    Probe third(t / "cache", {"no"});
    EXPECT_EQ(third.value("asked").empty(), !restore);
}

// A run killed with 10 captured frames and an animation list of 133 frames: the next start
// offers both, the list with its order, offsets, canvas and delay; "No" to both clears them.
TEST_P(CrashRestore, KilledWithAnAnimationListOffersItBack) {
    const bool restore = GetParam();
    kv::test::TempDir t;
    const fs::path root = t / "cache" / "kelvora" / "kvltemp";
    std::string list, canvas;
    {
        Probe first(t / "cache", {"yes", "--list"});
        EXPECT_EQ(first.value("list"), "") << "a clean start has no list";
        list = first.value("list");
        canvas = first.value("canvas");
        first.Kill();
    }
    ASSERT_EQ(std::count(list.begin(), list.end(), '@'), 133) << list;
    ASSERT_NE(canvas.find("x64 "), std::string::npos) << canvas;
    ASSERT_NE(canvas.find("delay 250"), std::string::npos) << canvas;
    ASSERT_NE(list.find("@11,-3"), std::string::npos) << list;

    Probe second(t / "cache", {restore ? "yes" : "no"});
    EXPECT_EQ(second.value("asked"), "Kelvora did not close normally. Restore the 10 captured frames?|"
                                     "Restore the animation of 133 frames?");
    EXPECT_EQ(second.value("strip"), restore ? "0,1,2,3,4,5,6,7,8,9" : "");
    EXPECT_EQ(second.value("list"), restore ? list : "");
    if (restore) EXPECT_EQ(second.value("canvas"), canvas);
    std::size_t animationFiles = 0;
    for (const auto& e : fs::directory_iterator(root)) animationFiles += e.path().filename().string().rfind("gf", 0) == 0;
    EXPECT_EQ(animationFiles, restore ? 133u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Answer, CrashRestore, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

} // namespace
