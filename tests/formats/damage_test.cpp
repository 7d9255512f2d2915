// Damaged input: every truncation of every fixture and headers announcing absurd sizes
// end in a load error or a partial picture, never a crash and never an allocation the
// file could not fill. Library errors arrive as load errors carrying the library's text.
#include "tests/formats/formats_test_util.h"
#include "tests/formats/fixtures.h"

#include "core/errors.h"
#include "formats/picture_loader.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Largest single allocation made through operator new while watching is on.
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
} // namespace

void* operator new(std::size_t n) {
    if (gWatching.load(std::memory_order_relaxed) && n > gLargest.load(std::memory_order_relaxed)) gLargest = n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that the operator new above allocates with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace kv::test {
namespace {

// What a load of damaged bytes may do: succeed (a partial picture), load nothing (PCX),
// or throw LoadError. Anything else fails the test. Returns the error text, if any.
std::string LoadDamaged(const std::string& name, const std::uint8_t* data, std::size_t size) {
    PictureLoader io;
    Raster out;
    try {
        io.loadFromMemory(name, data, size, out);
    } catch (const LoadError& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << name << " truncated to " << size << " bytes threw a non-load error: " << e.what();
    }
    return {};
}

class Damage : public ::testing::TestWithParam<FixtureCase> {
protected:
};

TEST_P(Damage, EveryTruncationLoadsOrFailsCleanly) {
    const FixtureCase& c = GetParam();
    const auto file = MakeFixture(c);
    ASSERT_FALSE(file.empty());
    const std::vector<std::uint8_t> bytes = ReadAll(file);
    // A 23 x 15 picture at 24 bits is about 1 KB; nothing damaged may ask for much more
    // than the formats' own limits allow for a file this small.
    const std::size_t limit = std::max<std::size_t>(8u << 20, bytes.size() * 4096);
    gLargest = 0;
    gWatching = true;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        LoadDamaged(c.File, cut.data(), cut.size());
    }
    // Every byte flipped in turn, then a few hundred files with several random bytes
    // changed (a fixed seed, so a failure repeats).
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::vector<std::uint8_t> bad = bytes;
        bad[i] ^= 0xA5;
        LoadDamaged(c.File, bad.data(), bad.size());
    }
    unsigned seed = 2026;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300 && !bytes.empty(); ++round) {
        std::vector<std::uint8_t> bad = bytes;
        for (int k = 0; k < 4; ++k) bad[next() % bad.size()] = std::uint8_t(next());
        LoadDamaged(c.File, bad.data(), bad.size());
    }
    gWatching = false;
    EXPECT_LE(gLargest.load(), limit);
}

INSTANTIATE_TEST_SUITE_P(Files, Damage, ::testing::ValuesIn(FixtureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::uint8_t> Le(std::initializer_list<std::pair<std::uint32_t, int>> fields) {
    std::vector<std::uint8_t> out;
    for (auto [v, n] : fields)
        for (int i = 0; i < n; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    return out;
}

struct HugeCase {
    const char* name;
    const char* File;
    std::vector<std::uint8_t> (*Bytes)();
};

// Headers of each format announcing 60000 x 60000 pixels over a handful of data bytes.
const HugeCase kHuge[] = {
    {"tga", "h.tga", [] { auto v = Le({{0, 2}, {2, 1}, {0, 4}, {0, 1}, {0, 4}, {60000, 2}, {60000, 2}, {24, 1}, {0x20, 1}}); v.resize(200, 7); return v; }},
    {"tga_rle", "h.tga", [] { auto v = Le({{0, 2}, {10, 1}, {0, 4}, {0, 1}, {0, 4}, {60000, 2}, {60000, 2}, {24, 1}, {0x20, 1}}); v.resize(200, 0xFF); return v; }},
    {"pcx", "h.pcx", [] { std::vector<std::uint8_t> v(128, 0); v[0] = 10; v[1] = 5; v[2] = 1; v[3] = 8; v[8] = 0x5F; v[9] = 0xEA; v[10] = 0x5F; v[11] = 0xEA; v[65] = 3; v[66] = 0x60; v[67] = 0xEA; v.resize(400, 0xFF); return v; }},
    {"pnm", "h.ppm", [] { std::string s = "P6\n60000 60000\n255\n"; std::vector<std::uint8_t> v(s.begin(), s.end()); v.resize(300, 1); return v; }},
    {"pbm_plain", "h.pbm", [] { std::string s = "P1\n60000 60000\n0 1 0 1"; return std::vector<std::uint8_t>(s.begin(), s.end()); }},
    {"bmp", "h.bmp", [] { auto v = Le({{0x4D42, 2}, {300, 4}, {0, 4}, {54, 4}, {40, 4}, {60000, 4}, {60000, 4}, {1, 2}, {24, 2}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}}); v.resize(300, 3); return v; }},
    {"tiff", "h.tif", [] {
         // II, 42, IFD at 8: width, length, bps 8, compression LZW, photometric 1, strip at 200 of 50 bytes.
         auto v = Le({{0x4949, 2}, {42, 2}, {8, 4}, {7, 2}});
         auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
             auto e = Le({{std::uint32_t(tag), 2}, {std::uint32_t(type), 2}, {count, 4}, {value, 4}});
             v.insert(v.end(), e.begin(), e.end());
         };
         entry(256, 4, 1, 60000); entry(257, 4, 1, 60000); entry(258, 3, 1, 8); entry(259, 3, 1, 5);
         entry(262, 3, 1, 1); entry(273, 4, 1, 200); entry(279, 4, 1, 50);
         v.resize(250, 0x80);
         return v; }},
    {"tiff_g4", "h.tif", [] {
         auto v = Le({{0x4949, 2}, {42, 2}, {8, 4}, {7, 2}});
         auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
             auto e = Le({{std::uint32_t(tag), 2}, {std::uint32_t(type), 2}, {count, 4}, {value, 4}});
             v.insert(v.end(), e.begin(), e.end());
         };
         entry(256, 4, 1, 60000); entry(257, 4, 1, 60000); entry(258, 3, 1, 1); entry(259, 3, 1, 4);
         entry(262, 3, 1, 0); entry(273, 4, 1, 200); entry(279, 4, 1, 50);
         v.resize(250, 0xFF);
         return v; }},
    {"gif", "h.gif", [] { auto v = Le({{0x38464947, 4}, {0x6139, 2}, {60000, 2}, {60000, 2}, {0x80, 1}, {0, 2}}); v.resize(13 + 6, 0); v.push_back(0x2C); auto d = Le({{0, 4}, {60000, 2}, {60000, 2}, {0, 1}, {2, 1}, {2, 1}, {0x4C, 1}, {0x01, 1}, {0, 1}}); v.insert(v.end(), d.begin(), d.end()); return v; }},
    {"ico", "h.ico", [] { auto v = Le({{0, 2}, {1, 2}, {1, 2}, {0, 4}, {1, 2}, {32, 2}, {200, 4}, {22, 4}, {40, 4}, {60000, 4}, {120000, 4}, {1, 2}, {32, 2}}); v.resize(222, 9); return v; }},
    {"wmf", "h.wmf", [] { auto v = Le({{0x9AC6CDD7, 4}, {0, 2}, {0, 2}, {0, 2}, {30000, 2}, {30000, 2}, {1, 2}, {0, 4}, {0, 2}, {1, 2}, {9, 2}, {0x300, 2}, {20, 4}, {0, 2}, {3, 4}, {0, 2}, {3, 4}, {0, 2}}); return v; }},
};

class HugeHeader : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeHeader, IsRefusedBeforeAllocating) {
    const auto bytes = GetParam().Bytes();
    gLargest = 0;
    gWatching = true;
    PictureLoader io;
    Raster out;
    bool refused = false;
    try {
        refused = !io.loadFromMemory(GetParam().File, bytes.data(), bytes.size(), out);
    } catch (const LoadError&) {
        refused = true;
    }
    gWatching = false;
    EXPECT_TRUE(refused);
    EXPECT_LE(gLargest.load(), std::size_t(1) << 20);
}

INSTANTIATE_TEST_SUITE_P(Formats, HugeHeader, ::testing::ValuesIn(kHuge),
                         [](const auto& info) { return std::string(info.param.name); });

// A JPEG 2000 code stream whose size fields claim 60000 x 60000 over a few hundred bytes.
TEST(HugeHeader, Jpeg2000SizeFields) {
    std::vector<std::uint8_t> j2k;
    for (const auto& c : FixtureCases())
        if (std::string(c.name) == "j2k_rgb_lossy") j2k = ReadAll(MakeFixture(c));
    ASSERT_GT(j2k.size(), 40u);
    ASSERT_EQ(j2k[2], 0xFF);
    ASSERT_EQ(j2k[3], 0x51); // SIZ right after SOC
    for (std::size_t at : {8u, 12u, 24u, 28u}) { // Xsiz, Ysiz, XTsiz, YTsiz, big-endian
        j2k[at] = 0, j2k[at + 1] = 0, j2k[at + 2] = 0xEA, j2k[at + 3] = 0x60;
    }
    gLargest = 0;
    gWatching = true;
    const std::string e = LoadDamaged("x.j2k", j2k.data(), j2k.size());
    gWatching = false;
    EXPECT_FALSE(e.empty());
    EXPECT_LE(gLargest.load(), std::size_t(1) << 20);
}

// The libraries' own texts reach the error.
TEST(LibraryErrors, CarryTheLibrarysMessage) {
    auto bytesOf = [](const char* name) {
        for (const auto& c : FixtureCases())
            if (std::string(name) == c.name) return ReadAll(MakeFixture(c));
        return std::vector<std::uint8_t>{};
    };
    // JPEG: the header cut inside the quantization tables.
    auto jpg = bytesOf("jpeg_rgb");
    jpg.resize(40);
    EXPECT_NE(LoadDamaged("x.jpg", jpg.data(), jpg.size()).find("JPEG datastream contains no image"), std::string::npos);
    // PNG: a damaged IHDR checksum.
    auto png = bytesOf("png_rgb8");
    png[29] ^= 0xFF;
    EXPECT_NE(LoadDamaged("x.png", png.data(), png.size()).find("IHDR: CRC error"), std::string::npos);
    // OpenJPEG: a code stream cut inside its main header.
    auto j2k = bytesOf("j2k_rgb_lossy");
    j2k.resize(30);
    const std::string e = LoadDamaged("x.j2k", j2k.data(), j2k.size());
    EXPECT_NE(e.find("Invalid JPEG 2000 file: "), std::string::npos);
    EXPECT_GT(e.size(), std::string("Invalid JPEG 2000 file: ").size() + 5) << e;
}

} // namespace
} // namespace kv::test
