// Helpers for the picture-loading tests.
#include "tests/formats/formats_test_util.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kv::test {

namespace {
void WriteFile(const std::filesystem::path& p, const std::string& header, const std::vector<std::uint8_t>& body) {
    std::ofstream f(p, std::ios::binary);
    f << header;
    f.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}
} // namespace

// P6 stores red, green, blue, so each pixel's blue-green-red bytes are reversed. Rows carry no
// padding.
void WritePpm(const std::filesystem::path& p, const Raster& b) {
    std::vector<std::uint8_t> body;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint8_t* s = b.scanLine(y) + 3 * x;
            body.insert(body.end(), {s[2], s[1], s[0]});
        }
    WriteFile(p, "P6\n" + std::to_string(b.width()) + " " + std::to_string(b.height()) + "\n255\n", body);
}

void WritePgm(const std::filesystem::path& p, const Raster& b) {
    std::vector<std::uint8_t> body;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) body.push_back(b.scanLine(y)[3 * x + 1]);
    WriteFile(p, "P5\n" + std::to_string(b.width()) + " " + std::to_string(b.height()) + "\n255\n", body);
}

void WritePbm(const std::filesystem::path& p, const Raster& b) {
    // Rows are padded to whole bytes: 3 bytes for 23 pixels.
    const int rowBytes = (b.width() + 7) / 8;
    std::vector<std::uint8_t> body(std::size_t(rowBytes) * b.height(), 0);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.scanLine(y)[3 * x + 1] < 128) body[std::size_t(y) * rowBytes + x / 8] |= std::uint8_t(0x80 >> (x & 7));
    // P4 has no maxval line, unlike P5 and P6.
    WriteFile(p, "P4\n" + std::to_string(b.width()) + " " + std::to_string(b.height()) + "\n", body);
}

Raster ReadRawPnm(const std::filesystem::path& p) {
    const std::vector<std::uint8_t> d = ReadAll(p);
    std::size_t pos = 0;
    // Skips whitespace and '#' comments up to the end of the line, then reads one token of
    // non-space bytes.
    auto token = [&] {
        while (pos < d.size() && (std::isspace(d[pos]) || d[pos] == '#')) {
            if (d[pos] == '#')
                while (pos < d.size() && d[pos] != '\n') ++pos;
            else
                ++pos;
        }
        std::string t;
        while (pos < d.size() && !std::isspace(d[pos])) t += char(d[pos++]);
        return t;
    };
    const std::string magic = token();
    const int w = std::stoi(token()), h = std::stoi(token()), maxval = std::stoi(token());
    // Exactly one whitespace byte separates maxval from the samples. Skipping more could swallow a
    // sample whose value looks like whitespace.
    ++pos;
    if ((magic != "P6" && magic != "P5") || maxval != 255) throw std::runtime_error("unexpected PNM from tool: " + magic);
    const int ch = magic == "P6" ? 3 : 1;
    // The length is checked before indexing, so a truncated file throws instead of reading past
    // the buffer.
    if (d.size() < pos + std::size_t(w) * h * ch) throw std::runtime_error("short PNM from tool");
    Raster b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = &d[pos + (std::size_t(y) * w + x) * ch];
            std::uint8_t* t = b.scanLine(y) + 3 * x;
            t[2] = s[0];
            // A P5 sample is copied into all three channels.
            t[1] = s[ch == 3 ? 1 : 0];
            t[0] = s[ch == 3 ? 2 : 0];
        }
    return b;
}

bool Sh(const std::string& command) {
    std::string out;
    // stderr is merged into the captured output, so a failing command's messages appear in the
    // test log.
    const int rc = run(command + " 2>&1", &out);
    EXPECT_EQ(rc, 0) << command << "\n" << out;
    return rc == 0;
}

int MaxDifference(const Raster& a, const Raster& b) {
    // Sizes are compared first. -1 can never be a real difference, and the oracle test prints both
    // sizes when it sees it.
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    // Both sides go through As24 so that pixels compare as three bytes each, whatever format was
    // loaded.
    const Raster x = As24(a), y = As24(b);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int i = 0; i < 3 * x.width(); ++i) worst = std::max(worst, std::abs(int(x.scanLine(r)[i]) - int(y.scanLine(r)[i])));
    return worst;
}

Raster As24(const Raster& b) {
    Raster c;
    c.assign(&b);
    c.setPixelFormat(PixelFormat::Bgr24);
    return c;
}

} // namespace kv::test
