// An X server of a test's own (Xvfb on a free display number) and the picture comparison
// the recording tests use against the server's own screenshots.
#pragma once
#include "tests/support/test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kv::test {

// An Xvfb on a free display number for the whole suite; -noreset keeps the root window's
// picture after the client that set it leaves.
class XServer {
public:
    XServer() {
        for (int n = 90; n < 190; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            const std::string name = ":" + std::to_string(n);
            const char* argv[] = {"Xvfb", name.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24",
                                  nullptr};
            if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
            for (int i = 0; i < 100; ++i) {
                if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                    display_ = name;
                    return;
                }
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) break; // lost the number to another server
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            stop();
        }
    }
    ~XServer() { stop(); }
    const std::string& display() const { return display_; }
    // `command` with this server as DISPLAY.
    std::string on(const std::string& command) const { return "DISPLAY=" + display_ + " " + command; }

private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string display_;
};

// The PSNR of two pictures in dB by ImageMagick's compare (1e9 for identical ones).
inline double Psnr(const std::string& a, const std::string& b) {
    std::string out;
    run("compare -metric PSNR " + a + " " + b + " null: 2>&1", &out);
    return out.rfind("inf", 0) == 0 ? 1e9 : std::atof(out.c_str());
}

} // namespace kv::test
