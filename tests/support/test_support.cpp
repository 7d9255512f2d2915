// Helpers the tests share: temporary folders, running tools, making pictures.
#include "tests/support/test_support.h"

#include "core/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace kv::test {

// mkdtemp replaces the six trailing X characters in place with a unique suffix and creates the
// folder with owner-only access. A failure throws, so a TempDir never exists without its folder.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner permissions are restored first, so a test that made the folder read-only or unlistable
    // does not stop remove_all. Both calls report into ec instead of throwing from the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

int run(const std::string& commandLine, std::string* out) {
    FILE* p = ::popen(commandLine.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n;
    // The command's stdout is read to the end even when out is null, so the child cannot block on
    // a full pipe while pclose waits for it.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        if (out) out->append(buf, n);
    int st = ::pclose(p);
    // Only a normal exit gives its status. Death by a signal maps to -1, the same value as a
    // failed popen.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The name goes into the command line unquoted, so it must be a plain word.
bool HaveTool(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

std::string Quote(const std::filesystem::path& p) {
    std::string s = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so a'b turns into 'a'\''b'
    // and the shell sees one word.
    for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

Raster MakePattern(int width, int height, unsigned seed) {
    Raster b(width, height);
    // The seed is scrambled into the start value of a linear congruential generator that steps
    // once per pixel. Its top byte is the noise in channel 2.
    unsigned s = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int x = 0; x < width; ++x) {
            s = s * 1103515245u + 12345u;
            // Dividing by max(1, width - 1) lets the last column reach 255 and keeps width 1 from
            // dividing by zero. For width 17, x = 8 gives 8 * 255 / 16 = 127.
            row[3 * x] = std::uint8_t(x * 255 / std::max(1, width - 1));
            row[3 * x + 1] = std::uint8_t(y * 255 / std::max(1, height - 1));
            row[3 * x + 2] = std::uint8_t(s >> 24);
        }
    }
    return b;
}

Raster MakeSolid(int width, int height, Rgb colour) {
    // Fills through the canvas brush in an explicitly named Bgr24 format, instead of writing bytes
    // as MakePattern does.
    Raster b(width, height, PixelFormat::Bgr24);
    b.canvas().brush.color = colour;
    b.canvas().fillRect(0, 0, width, height);
    return b;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) { return ReadFileBytes(p); }

void WriteAll(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Raster MakeAnimationFrame(int width, int height, int key) {
    Raster r(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = r.scanLine(y) + x * 3;
            // Multiplies before dividing: for width 320, x = 160 gives 40 + 150 * 160 / 320 = 115.
            // Channel 2 of the background rises by 20 per key.
            p[0] = std::uint8_t(40 + 150 * x / width);
            p[1] = std::uint8_t(60 + 120 * y / height);
            p[2] = std::uint8_t(100 + 20 * key);
        }
    // On even places: 4:2:0 chroma keeps the square's colour edges.
    const int side = std::max(4, height / 3) & ~1;
    // On 320 x 240, side is 80. Key 3 gives left = 24 % 240 = 24 and top = 18 % 160 = 18, and the
    // modulo wraps the square back as key grows. % binds tighter than &, so the low bit is cleared
    // after the modulo.
    const int left = (key * 8) % std::max(2, width - side) & ~1, top = (key * 6) % std::max(2, height - side) & ~1;
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x) {
            std::uint8_t* p = r.scanLine(y) + x * 3;
            // The square's colour follows the key too: key 2 gives 60, 20 and 150 in channels 0 to
            // 2.
            p[0] = std::uint8_t(30 * key);
            p[1] = 20;
            p[2] = std::uint8_t(230 - 40 * key);
        }
    return r;
}

} // namespace kv::test
