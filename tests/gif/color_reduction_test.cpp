// ReduceToPalette, BuildOctreePalette and FastColorLookup: hand-worked Floyd-Steinberg
// values, the octree's palette order and the system-colour cells.
#include "palette/color_reduction.h"
#include "gif/gif_exception.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace kv {
namespace {

Raster Flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Raster bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bmp.scanLine(y) + 3 * x;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return bmp;
}

std::vector<int> Indices(const Raster& b) {
    std::vector<int> v;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) v.push_back(b.scanLine(y)[x]);
    return v;
}

const GifPalette kBlackWhite = {{0, 0, 0}, {255, 255, 255}};

struct FsCase {
    const char* name;
    int width, height, grey;
    std::vector<int> indices;
};
class FloydSteinbergExact : public ::testing::TestWithParam<FsCase> {};

// Floyd-Steinberg over black and white, row after row into one index buffer.
std::vector<int> DitherToBlackWhite(const Raster& source) {
    FastColorLookup lookup(kBlackWhite);
    std::vector<std::uint8_t> indices(std::size_t(source.width()) * std::size_t(source.height()));
    std::vector<int> errors;
    DitherFloydSteinberg(source, lookup, indices.data(), std::size_t(source.width()), errors);
    return {indices.begin(), indices.end()};
}

// Worked by hand with the errors kept times 16 and the serpentine slots.
TEST_P(FloydSteinbergExact, MatchesHandWorkedIndices) {
    const auto& c = GetParam();
    EXPECT_EQ(DitherToBlackWhite(Flat(c.width, c.height, c.grey, c.grey, c.grey)), c.indices);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloydSteinbergExact,
    ::testing::Values(
        // Row 0: 100 -> black (e 100), 100+44=144 -> white (e -111), 100-48=52 -> black.
        // Row 1 right to left from slot 4: 100 -> black, 100+53=153 -> white, 100-62=38 -> black.
        FsCase{"ThreeByTwoGrey100", 3, 2, 100, {0, 1, 0, 0, 1, 0}},
        // One pixel wide: row 0 uses slot 0, row 1 slot 2 (empty: 120 stays black), row 2
        // slot 0 again: 120 + (360 + 8) / 16 = 143 -> white.
        FsCase{"OnePixelWideAlternatesSlots", 1, 3, 120, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Colours ordered as the octree walks them: bits interleaved red, green, blue from the top.
std::uint32_t TreeOrder(const PaletteEntry& e) {
    std::uint32_t k = 0;
    for (int bit = 7; bit >= 0; --bit)
        k = (k << 3) | (((e.r >> bit) & 1) << 2) | (((e.g >> bit) & 1) << 1) | ((e.b >> bit) & 1);
    return k;
}

TEST(OctreePalette, FewColoursAreKeptExactlyInTreeOrder) {
    Raster bmp(20, 10);
    std::vector<PaletteEntry> colours;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const int i = (x * 7 + y * 13) % 150; // 150 distinct colours
            const PaletteEntry e{std::uint8_t(i * 37 % 256), std::uint8_t(i * 11 % 256), std::uint8_t(255 - i)};
            std::uint8_t* p = bmp.scanLine(y) + 3 * x;
            p[0] = e.b, p[1] = e.g, p[2] = e.r;
            colours.push_back(e);
        }
    std::sort(colours.begin(), colours.end(), [](auto& a, auto& b) { return TreeOrder(a) < TreeOrder(b); });
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    ASSERT_GT(colours.size(), 100u);
    ASSERT_LE(colours.size(), 236u);
    auto pal = BuildOctreePalette(bmp, 256, 8, true);
    ASSERT_EQ(pal.size(), 256u);
    for (std::size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(pal[10 + i], colours[i]) << i;
    const auto& sys = DefaultSystemPalette();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pal[std::size_t(i)], sys[std::size_t(i)]);
        EXPECT_EQ(pal[std::size_t(246 + i)], sys[std::size_t(10 + i)]);
    }
}

TEST(OctreePalette, ManyColoursAreReducedTo236) {
    auto bmp = test::MakePattern(200, 150, 3);
    auto pal = BuildOctreePalette(bmp, 256, 8, true);
    ASSERT_EQ(pal.size(), 256u);
    std::set<std::uint32_t> distinct;
    for (std::size_t i = 10; i < 246; ++i) distinct.insert(pal[i].r | (pal[i].g << 8) | (pal[i].b << 16));
    EXPECT_GT(distinct.size(), 200u);
    auto seven = BuildOctreePalette(bmp, 16, 8, false);
    EXPECT_EQ(seven.size(), 16u);
}

// A palette smaller than the system colours holds just the first of them (it used to
// write the lower ten past its end).
TEST(OctreePalette, FewerColoursThanSystemColoursKeepTheFirstSystemColours) {
    const GifPalette& sys = DefaultSystemPalette();
    for (int colours : {1, 5, 10, 19}) {
        const GifPalette pal = BuildOctreePalette(Flat(4, 4, 200, 30, 90), colours, 8, true);
        ASSERT_EQ(int(pal.size()), colours);
        for (int i = 0; i < colours; ++i) EXPECT_EQ(pal[std::size_t(i)], i < 10 ? sys[std::size_t(i)] : PaletteEntry{}) << i;
    }
}

TEST(ReduceToPalette, ColourInASystemCellMapsToTheSystemColour) {
    // (6,6,6) shares black's 5-5-5 cell: the octree holds it at entry 10 but black wins the
    // cell; the diffused error (6 + 50/16 = 9) then reaches a cell where entry 10 is nearest.
    auto out = ReduceToPalette(Flat(16, 4, 6, 6, 6), ReductionMethod::Octree);
    EXPECT_EQ(RedOf(out.palette()[10]), 6);
    EXPECT_EQ(Indices(out)[1], 10);
    auto idx = Indices(out);
    EXPECT_EQ(idx[0], 0);
    EXPECT_NE(std::find(idx.begin(), idx.end(), 10), idx.end());
    for (int i : idx) EXPECT_TRUE(i == 0 || i == 10) << i;
}

TEST(ReduceToPalette, OctreeColourTakesTheCellOfALateSystemColour) {
    // White is entry 255, but the octree's exact white at entry 10 comes first in its cell.
    auto out = ReduceToPalette(Flat(5, 5, 255, 255, 255), ReductionMethod::Octree);
    for (int i : Indices(out)) EXPECT_EQ(i, 10);
}

TEST(ReduceToPalette, SingleColourImageUsesEntry10) {
    auto out = ReduceToPalette(Flat(7, 3, 90, 30, 200), ReductionMethod::Octree);
    EXPECT_EQ(out.palette().size(), 256u);
    EXPECT_EQ(out.palette()[10], MakeRgb(90, 30, 200));
    for (int i : Indices(out)) EXPECT_EQ(i, 10);
}

TEST(ReduceToPalette, NoneCopiesAndAnEmptyPictureIsRefused) {
    auto src = Flat(4, 4, 1, 2, 3);
    auto copy = ReduceToPalette(src, ReductionMethod::None);
    EXPECT_EQ(copy.pixelFormat(), PixelFormat::Bgr24);
    EXPECT_TRUE(copy.samePixels(src));
    try {
        ReduceToPalette(Raster(0, 3), ReductionMethod::Octree);
        FAIL();
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
}

// The error diffusion keeps the mean: grey 100 over black and white is about 100/255 white.
TEST(FloydSteinberg, KeepsTheMeanOfAFlatGrey) {
    const auto idx = DitherToBlackWhite(Flat(64, 64, 100, 100, 100));
    const double white = double(std::count(idx.begin(), idx.end(), 1)) / double(idx.size());
    EXPECT_NEAR(white, 100.0 / 255.0, 0.03);
}

TEST(FastColorLookup, CachesTheFirstAnswerOfACell) {
    GifPalette pal = {{0, 0, 0}, {6, 6, 6}, {100, 100, 100}};
    FastColorLookup lookup(pal);
    EXPECT_EQ(lookup.indexOf(3, 3, 3), 0); // cell of black: entry 0 holds it, not the nearer 1
    EXPECT_EQ(lookup.answer(3, 3, 3) & 0xFFFFFF, 0u); // with entry 0's colour
    EXPECT_EQ(lookup.indexOf(60, 60, 60), 2); // empty cell: searched, nearest is entry 2
    EXPECT_EQ(lookup.indexOf(63, 63, 63), 2); // same cell: the cached answer
}

// The nearest-colour search against the plain loop over the palette (smallest sum of
// channel differences, the lowest index on ties), over palettes of every size class the
// search handles in blocks, with duplicate and equidistant entries.
struct NearestCase {
    const char* name;
    GifPalette palette;
};
class NearestColour : public ::testing::TestWithParam<NearestCase> {};

int BruteNearest(const GifPalette& pal, int r, int g, int b) {
    int best = 0, bestDist = 0x30000;
    for (int i = 0; i < int(pal.size()); ++i) {
        const int d = std::abs(r - pal[i].r) + std::abs(g - pal[i].g) + std::abs(b - pal[i].b);
        if (d < bestDist) bestDist = d, best = i;
    }
    return best;
}

GifPalette RandomPalette(int n, unsigned seed, int levels) {
    GifPalette p;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const auto v = [&](int shift) { return std::uint8_t(((seed >> shift) % unsigned(levels)) * (255 / (levels - 1))); };
        p.push_back({v(4), v(12), v(20)});
    }
    return p;
}

TEST_P(NearestColour, AgreesWithThePlainLoop) {
    const GifPalette& pal = GetParam().palette;
    FastColorLookup lookup(pal);
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) ASSERT_EQ(lookup.nearest(r, g, b), BruteNearest(pal, r, g, b)) << r << "," << g << "," << b;
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, NearestColour,
    ::testing::Values(NearestCase{"OneEntry", {{200, 10, 99}}},
                      // 0 and 2 lie at the same distance from every grey between them.
                      NearestCase{"TiesGoToTheLowerIndex", {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {30, 30, 30}}},
                      NearestCase{"SevenEntries", RandomPalette(7, 1, 256)},
                      NearestCase{"EightEntries", RandomPalette(8, 2, 256)},
                      NearestCase{"NineEntries", RandomPalette(9, 3, 256)},
                      // Few levels per channel: many duplicates and equal distances.
                      NearestCase{"CoarseWithDuplicates", RandomPalette(100, 4, 3)},
                      NearestCase{"Octree236", RandomPalette(236, 5, 256)},
                      NearestCase{"Full256", RandomPalette(256, 6, 256)}),
    [](const auto& info) { return std::string(info.param.name); });

// Fingerprints of the octree reduction on three kinds of picture, taken from the
// straightforward implementation: the reduction's speed work (answer cache layout, error
// rows, octree walk) must not change a single index.
// Pictures built from integers only (no libm), so they are the same on every machine.
Raster FingerprintPicture(int kind, int w, int h) {
    Raster bmp(w, h);
    std::uint32_t seed = 12345u + std::uint32_t(kind);
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24);
    };
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bmp.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            int r, g, b;
            if (kind == 0) { // smooth gradients with grain: many octree folds, few zero errors
                r = 40 + 180 * x / w + (noise() % 9) - 4;
                g = 20 + 200 * y / h + (noise() % 9) - 4;
                b = 60 + 120 * (x + y) / (w + h) + (noise() % 9) - 4;
            } else if (kind == 1) { // noise: every cell of the answer cache, constant folding
                r = noise(), g = noise(), b = noise();
            } else { // flat bands: long runs and exact palette hits
                r = g = (x / 16 * 40) & 255;
                b = (y / 8 * 24) & 255;
            }
            p[2] = std::uint8_t(std::clamp(r, 0, 255));
            p[1] = std::uint8_t(std::clamp(g, 0, 255));
            p[0] = std::uint8_t(std::clamp(b, 0, 255));
        }
    }
    return bmp;
}

// FNV-1a over the indices and the colour table.
std::uint64_t ReductionFingerprint(int kind) {
    const Raster out = ReduceToPalette(FingerprintPicture(kind, 211, 97), ReductionMethod::Octree);
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            hash ^= static_cast<const std::uint8_t*>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    for (int y = 0; y < out.height(); ++y) mix(out.scanLine(y), std::size_t(out.width()));
    for (auto c : out.palette()) mix(&c, sizeof c);
    return hash;
}

struct FingerprintCase {
    int kind;
    std::uint64_t expected;
};
class ReductionFingerprints : public ::testing::TestWithParam<FingerprintCase> {};

TEST_P(ReductionFingerprints, StayByteIdentical) {
    const FingerprintCase& c = GetParam();
    EXPECT_EQ(ReductionFingerprint(c.kind), c.expected) << "picture kind " << c.kind;
}

const FingerprintCase kFingerprints[] = {
    {0, 0xe4e34bec993b5157ull},
    {1, 0x00b2e3e795982259ull},
    {2, 0xa1a2299379a99f57ull}};
INSTANTIATE_TEST_SUITE_P(Kinds, ReductionFingerprints, ::testing::ValuesIn(kFingerprints));

} // namespace
} // namespace kv
