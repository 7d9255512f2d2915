// Helpers the tests share: temporary folders, running tools, making pictures.
#pragma once
#include "core/raster.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

// A fresh folder removed (with its content) when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs a shell command line; returns its exit status, stdout in `out` when given.
int run(const std::string& commandLine, std::string* out = nullptr);
// Whether a program is on PATH.
bool HaveTool(const std::string& name);
// Quotes a path for a shell command line.
std::string Quote(const std::filesystem::path& p);

// A 24-bit picture with distinct, deterministic pixel values (a colour ramp with noise).
Raster MakePattern(int width, int height, unsigned seed = 1);
// A 24-bit picture of one colour.
Raster MakeSolid(int width, int height, Rgb colour);
// Picture `key` of an animation: a smooth ramp with a square whose place and colour follow
// the key (content a lossy encoder keeps well, as screen recordings are).
Raster MakeAnimationFrame(int width, int height, int key);
// Whole-file helpers.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p);
void WriteAll(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes);

} // namespace kv::test
