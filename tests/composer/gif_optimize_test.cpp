// The optimised Save GIF, Import as shown and the size estimate, checked against giflib
// (through the tests' giflib adapter, composed here as a viewer shows it) and FFmpeg as
// independent decoders.
#include "composer/composition.h"
#include "composer/gif_import_as_shown.h"
#include "composer/gif_optimize.h"
#include "composer/gif_save.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/bmp/frame_file.h"
#include "gif/gif_exception.h"
#include "gif/gif_animation.h"
#include "gif/gif_document.h"
#include "gif/gif_screen_renderer.h"
#include "palette/imagequant_reduction.h"
#include "tests/gif/giflib_oracle.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

using namespace kv;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 64, kH = 48;

using Rgb24 = std::vector<std::uint8_t>; // r, g, b per pixel, rows from the top

Rgb24 ToRgb(const Raster& r) {
    Rgb24 out;
    out.reserve(std::size_t(r.width()) * std::size_t(r.height()) * 3);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const Rgb c = r.pixelColor(x, y);
            out.insert(out.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
        }
    return out;
}

double Psnr(const Rgb24& a, const Rgb24& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// What a viewer shows, composed here from giflib's raw images (clear colour black).
struct Played {
    bool ok = false;
    std::vector<Rgb24> frames;
    std::vector<int> delays;
    std::vector<int> disposals;
    std::vector<bool> transparent;
    std::vector<std::array<int, 4>> places; // left, top, width, height
};

Played PlayWithGiflib(const std::vector<std::uint8_t>& file) {
    Played out;
    const test::OracleGif gif = test::GiflibDecode(file);
    if (!gif.ok) return out;
    const int w = gif.screenWidth, h = gif.screenHeight;
    Rgb24 screen(std::size_t(w) * std::size_t(h) * 3, 0), saved;
    for (const test::OracleImage& d : gif.images) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        for (const test::OracleExtension& e : d.extensions)
            if (e.function == GRAPHICS_EXT_FUNC_CODE) {
                DGifExtensionToGCB(e.bytes.size(), e.bytes.data(), &gcb);
                break;
            }
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = screen;
        const std::vector<std::uint8_t>& map = d.localMap.empty() ? gif.globalMap : d.localMap;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                const std::size_t idx = d.pixels[std::size_t(y) * std::size_t(d.width) + std::size_t(x)];
                const int sx = d.left + x, sy = d.top + y;
                if (int(idx) == gcb.TransparentColor || sx >= w || sy >= h) continue;
                std::uint8_t* p = &screen[(std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 3];
                for (std::size_t k = 0; k < 3; ++k) p[k] = idx * 3 + k < map.size() ? map[idx * 3 + k] : 0;
            }
        out.frames.push_back(screen);
        out.delays.push_back(gcb.DelayTime);
        out.disposals.push_back(gcb.DisposalMode);
        out.transparent.push_back(gcb.TransparentColor != NO_TRANSPARENT_COLOR);
        out.places.push_back({d.left, d.top, d.width, d.height});
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = d.top; y < std::min(h, d.top + d.height); ++y)
                std::memset(&screen[(std::size_t(y) * std::size_t(w) + std::size_t(d.left)) * 3], 0,
                            std::size_t(std::min(d.width, w - d.left)) * 3);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            screen = saved;
        }
    }
    out.ok = true;
    return out;
}

// Every frame FFmpeg decodes, as r, g, b, alpha bytes of the logical screen.
std::vector<std::vector<std::uint8_t>> DecodeWithFfmpeg(const fs::path& gif, int w, int h) {
    const fs::path raw = fs::path(gif).replace_extension(".rgba");
    const int rc = test::run("ffmpeg -v error -y -i " + test::Quote(gif) +
                             " -fps_mode passthrough -f rawvideo -pix_fmt rgba " + test::Quote(raw));
    std::vector<std::vector<std::uint8_t>> frames;
    if (rc != 0) return frames;
    const std::vector<std::uint8_t> all = test::ReadAll(raw);
    const std::size_t size = std::size_t(w) * std::size_t(h) * 4;
    for (std::size_t at = 0; at + size <= all.size(); at += size)
        frames.emplace_back(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + size));
    return frames;
}

// Counts the pixels where FFmpeg's frame differs from ours (24-bit screen cleared to black).
int Mismatches(const std::vector<std::uint8_t>& ffmpegRgba, const Raster& ours) {
    int bad = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const std::uint8_t* f = &ffmpegRgba[(std::size_t(y) * std::size_t(ours.width()) + std::size_t(x)) * 4];
            const Rgb c = ours.pixelColor(x, y);
            if (f[3] == 0) { // nothing drawn, or disposed of: our screen shows its clear colour (black)
                if (c != kBlack) ++bad;
                continue;
            }
            if (f[0] != RedOf(c) || f[1] != GreenOf(c) || f[2] != BlueOf(c)) ++bad;
        }
    return bad;
}

void Fill(Raster& b, int x, int y, int w, int h, Rgb c) {
    b.canvas().brush.color = c;
    b.canvas().fillRect(x, y, x + w, y + h);
}

Raster Solid(int w, int h, Rgb c) {
    Raster b(w, h, PixelFormat::Bgr24);
    Fill(b, 0, 0, w, h, c);
    return b;
}

// A desktop-like still: flat areas, a window with lines of "text".
Raster Desktop() {
    Raster b = Solid(kW, kH, MakeRgb(58, 110, 165));
    Fill(b, 6, 5, 50, 30, kWhite);
    for (int line = 0; line < 3; ++line) Fill(b, 9, 9 + 7 * line, 30 + 5 * line, 3, MakeRgb(30, 30, 30));
    return b;
}

std::vector<Raster> MovingSquare() {
    std::vector<Raster> out;
    for (int i = 0; i < 6; ++i) {
        Raster b = Desktop();
        Fill(b, 4 + 7 * i, 36, 8, 8, MakeRgb(220, 30, 30));
        out.push_back(b);
    }
    return out;
}

std::vector<Raster> FullFrameChange() {
    std::vector<Raster> out;
    for (int i = 0; i < 4; ++i) out.push_back(test::MakePattern(kW, kH, unsigned(i + 3)));
    return out;
}

std::vector<Raster> CornerChange() {
    std::vector<Raster> out;
    for (int i = 0; i < 5; ++i) {
        Raster b = Desktop();
        Fill(b, kW - 6, kH - 5, 6, 5, MakeRgb(std::uint8_t(40 * i), 200, std::uint8_t(250 - 40 * i)));
        out.push_back(b);
    }
    return out;
}

// Pictures of different sizes at different offsets, composed as Save GIF composes them.
std::vector<Raster> SizesAndOffsets() {
    const CanvasParams params{kW, kH, MakeRgb(240, 240, 200), false};
    const int sizes[][4] = {{20, 14, 3, 2}, {40, 30, 10, 12}, {12, 40, 50, 4}, {64, 10, -5, 30}};
    std::vector<Raster> out;
    unsigned seed = 7;
    for (const auto& s : sizes) {
        Raster canvas;
        ComposePicture(test::MakePattern(s[0], s[1], seed++), s[2], s[3], params, canvas);
        out.push_back(canvas);
    }
    return out;
}

std::vector<Raster> OneFrame() { return {Desktop()}; }

struct OptimizeCase {
    const char* name;
    std::vector<Raster> (*make)();
    bool expectSmaller; // a gain is expected over the plain save
};

std::vector<std::uint8_t> Encode(const std::vector<Raster>& canvases, bool optimize, int threads = 1,
                                 std::uint16_t delay = 5) {
    GifSaveOptions o;
    o.delayHundredths = delay;
    o.threads = threads;
    o.optimize = optimize;
    return EncodeAnimatedGif(canvases, o);
}

class OptimizedSave : public testing::TestWithParam<OptimizeCase> {};

} // namespace

TEST_P(OptimizedSave, PlaysLikeThePlainSaveAndAtLeastAsClose) {
    const std::vector<Raster> canvases = GetParam().make();
    const std::vector<std::uint8_t> plain = Encode(canvases, false);
    const std::vector<std::uint8_t> optimized = Encode(canvases, true);
    const Played p = PlayWithGiflib(plain), o = PlayWithGiflib(optimized);
    ASSERT_TRUE(p.ok && o.ok);
    ASSERT_EQ(o.frames.size(), canvases.size()); // no two neighbours are alike here
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        const Rgb24 source = ToRgb(canvases[i]);
        EXPECT_GE(Psnr(o.frames[i], source), Psnr(p.frames[i], source)) << "frame " << i;
        EXPECT_EQ(o.delays[i], 5);
        if (i > 0) {
            EXPECT_EQ(o.disposals[i], DISPOSE_DO_NOT);
        }
    }
    // The first image is the whole screen and hides nothing.
    EXPECT_FALSE(o.transparent[0]);
    EXPECT_EQ(o.places[0], (std::array<int, 4>{0, 0, kW, kH}));
    if (GetParam().expectSmaller) EXPECT_LT(optimized.size(), plain.size() / 2);
    else EXPECT_LE(optimized.size(), plain.size() + plain.size() / 10);

    // FFmpeg shows the same frames as the giflib composition above.
    KV_REQUIRE_TOOL("ffmpeg");
    test::TempDir dir;
    test::WriteAll(dir / "o.gif", optimized);
    const auto ff = DecodeWithFfmpeg(dir / "o.gif", kW, kH);
    ASSERT_EQ(ff.size(), o.frames.size());
    for (std::size_t i = 0; i < ff.size(); ++i)
        for (std::size_t px = 0; px < std::size_t(kW * kH); ++px)
            ASSERT_TRUE(std::equal(o.frames[i].begin() + std::ptrdiff_t(px * 3), o.frames[i].begin() + std::ptrdiff_t(px * 3 + 3),
                                   ff[i].begin() + std::ptrdiff_t(px * 4)))
                << "frame " << i << " pixel " << px;
}

INSTANTIATE_TEST_SUITE_P(Cases, OptimizedSave,
                         testing::Values(OptimizeCase{"StillBackgroundMovingSquare", MovingSquare, true},
                                         OptimizeCase{"FullFrameChangeEveryFrame", FullFrameChange, false},
                                         OptimizeCase{"ChangeOnlyInOneCorner", CornerChange, true},
                                         OptimizeCase{"FramesOfDifferentSizesWithOffsets", SizesAndOffsets, false},
                                         OptimizeCase{"OneFrame", OneFrame, false}),
                         [](const testing::TestParamInfo<OptimizeCase>& i) { return std::string(i.param.name); });

TEST(OptimizedSaveMerging, IdenticalNeighboursBecomeOneFrameWithTheSummedDelay) {
    const Raster a = Desktop(), b = MovingSquare()[2];
    const Played o = PlayWithGiflib(Encode({a, a, a, b, b}, true, 1, 7));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.delays, (std::vector<int>{21, 14}));
    const Played same = PlayWithGiflib(Encode({a, a, a, a}, true, 1, 7));
    EXPECT_EQ(same.delays, (std::vector<int>{28}));
    EXPECT_EQ(same.frames[0], ToRgb(a)); // flat colours stay exact
}

TEST(OptimizedSaveMerging, ADelayBeyondOneExtensionGoesOnInAFrameThatShowsNothingNew) {
    const Raster a = Desktop();
    const Played o = PlayWithGiflib(Encode(std::vector<Raster>(3, a), true, 1, 30000));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.delays, (std::vector<int>{60000, 30000}));
    EXPECT_EQ(o.frames[1], o.frames[0]);
}

TEST(OptimizedSaveThreads, BytesDoNotDependOnTheThreadCount) {
    std::vector<Raster> canvases = MovingSquare();
    for (const Raster& r : FullFrameChange()) canvases.push_back(r);
    canvases.push_back(canvases.back()); // a merge while reductions are in flight
    const std::vector<std::uint8_t> one = Encode(canvases, true, 1);
    for (int t : {2, 3, 8}) EXPECT_EQ(Encode(canvases, true, t), one) << t << " threads";
}

// Frames whose colours are all in the global table index into it: the first frame's
// colours, or every colour of a clip when they fit one table. A clip whose frames bring
// more colours than that is written as before, a table per frame.
TEST(OptimizedSaveGlobalTable, FramesWhoseColoursAreInTheTableCarryNoTableOfTheirOwn) {
    struct Case {
        const char* name;
        std::vector<Raster> canvases;
        std::uint16_t delay;
        bool shared;
    };
    const Raster desktop = Desktop();
    const Case cases[] = {
        {"moving square", MovingSquare(), 5, true},
        {"a hold frame past the longest delay", {desktop, desktop, desktop}, 30000, true},
        {"a new colour in a corner every frame", CornerChange(), 5, true},
        {"hundreds of new colours every frame", FullFrameChange(), 5, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = Encode(c.canvases, true, 1, c.delay);
        const test::OracleGif gif = test::GiflibDecode(file);
        ASSERT_TRUE(gif.ok) << c.name << ": " << gif.error;
        EXPECT_EQ(!gif.globalMap.empty(), c.shared) << c.name;
        EXPECT_TRUE(gif.images[0].localMap.empty() == c.shared) << c.name;
        for (std::size_t i = 1; i < gif.images.size(); ++i)
            EXPECT_EQ(gif.images[i].localMap.empty(), c.shared) << c.name << ", image " << i;
    }
    // The shared file shows what the file with a table per frame shows, and is smaller.
    const std::vector<Raster> clip = MovingSquare();
    const Played played = PlayWithGiflib(Encode(clip, true));
    ASSERT_TRUE(played.ok);
    for (std::size_t i = 0; i < clip.size(); ++i) EXPECT_EQ(played.frames[i], ToRgb(clip[i])) << "frame " << i;
}

// ---- Global table sizes ----

namespace {

// Whether the global table announced by the screen descriptor is followed by a block: its
// size field counts the entries written.
bool TableSizeFieldMatches(const std::vector<std::uint8_t>& file) {
    if (file.size() < 14 || !(file[10] & 0x80)) return true;
    const std::size_t after = 13 + 3 * (std::size_t(2) << (file[10] & 7));
    return after < file.size() && (file[after] == 0x21 || file[after] == 0x2C);
}

// gifsicle's word on `files` (each must be taken without a warning), empty when content.
std::string GifsicleComplaints(const std::vector<fs::path>& files) {
    std::string line = "gifsicle --info";
    for (const fs::path& f : files) line += " " + test::Quote(f);
    std::string said;
    const int rc = test::run(line + " 2>&1 >/dev/null", &said);
    return rc == 0 ? said : "exit " + std::to_string(rc) + ": " + said;
}

// A document with a global table of `n` colours, an image with a 256-entry local table
// before it and one on the global table after it: the optimised save's shape. Pixel k of
// the second image is global entry k mod n.
std::vector<std::uint8_t> GlobalAndLocalTables(int n, std::vector<Rgb>& global) {
    constexpr int w = 16, h = 16;
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    global.clear();
    for (int i = 0; i < n; ++i) global.push_back(MakeRgb(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)));
    doc->header.colorMap.importPalette(global);
    Raster local(w, h, PixelFormat::Indexed8), onGlobal(w, h, PixelFormat::Indexed8);
    local.palette().resize(256);
    for (int i = 0; i < 256; ++i) local.palette()[std::size_t(i)] = MakeRgb(std::uint8_t(i), std::uint8_t(i / 2), 9);
    onGlobal.palette() = {kBlack};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            local.scanLine(y)[x] = std::uint8_t(y * w + x);
            onGlobal.scanLine(y)[x] = std::uint8_t((y * w + x) % n);
        }
    doc->add(local);
    GifFrame& second = (*doc)[doc->add(onGlobal)];
    second.colorMap.clear();
    second.codeSize = std::max(2, doc->header.colorMap.bitsPerPixel());
    doc->header.screenWidth = w;
    doc->header.screenHeight = h;
    MemoryStream s;
    doc->saveToStream(s);
    return std::move(s.data());
}

} // namespace

// A global table smaller than the largest local one: the screen descriptor announces the
// global table it is followed by, for every size, and giflib, FFmpeg and gifsicle read the
// file with the colours of the global table.
TEST(OptimizedSaveGlobalTable, EveryTableSizeFrom1To256ReadsInGiflibFfmpegAndGifsicle) {
    KV_REQUIRE_TOOL("ffmpeg");
    KV_REQUIRE_TOOL("gifsicle");
    test::TempDir dir;
    std::vector<fs::path> files;
    std::vector<std::vector<Rgb>> globals(256);
    std::string list; // for FFmpeg's concat demuxer: one process decodes every file in turn
    for (int n = 1; n <= 256; ++n) {
        std::vector<Rgb>& global = globals[std::size_t(n - 1)];
        const std::vector<std::uint8_t> file = GlobalAndLocalTables(n, global);
        EXPECT_TRUE(TableSizeFieldMatches(file)) << n << " colours";
        const test::OracleGif gif = test::GiflibDecode(file);
        ASSERT_TRUE(gif.ok) << n << " colours: " << gif.error;
        EXPECT_EQ(gif.globalMap.size(), 3u << std::max(1, int(std::bit_width(unsigned(n - 1))))) << n << " colours";
        ASSERT_EQ(gif.images.size(), 2u) << n << " colours";
        files.push_back(dir / ("t" + std::to_string(n) + ".gif"));
        test::WriteAll(files.back(), file);
        list += "file '" + files.back().string() + "'\n";
    }
    EXPECT_EQ(GifsicleComplaints(files), "");
    const std::string text = list;
    test::WriteAll(dir / "list.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    std::string said;
    ASSERT_EQ(test::run("ffmpeg -v error -nostdin -y -f concat -safe 0 -i " + test::Quote(dir / "list.txt") +
                            " -fps_mode passthrough -f rawvideo -pix_fmt rgba " + test::Quote(dir / "all.rgba") + " 2>&1",
                        &said),
              0)
        << said;
    EXPECT_EQ(said.find("[gif"), std::string::npos) << said; // the demuxer and decoder say nothing
    const std::vector<std::uint8_t> all = test::ReadAll(dir / "all.rgba");
    constexpr std::size_t frameBytes = 16 * 16 * 4;
    ASSERT_EQ(all.size(), 2 * 256 * frameBytes);
    for (int n = 1; n <= 256; ++n) {
        const std::uint8_t* second = &all[(2 * std::size_t(n - 1) + 1) * frameBytes];
        for (std::size_t k = 0; k < 256; ++k) {
            const Rgb want = globals[std::size_t(n - 1)][k % std::size_t(n)];
            ASSERT_EQ(MakeRgb(second[k * 4], second[k * 4 + 1], second[k * 4 + 2]), want) << n << " colours, pixel " << k;
        }
    }
}

// Solid shapes on a flat background, four colours in all: the optimised file announces
// the global table it writes and plays in FFmpeg and gifsicle; so does the one of three
// pictures with two colours in the first.
TEST(OptimizedSaveGlobalTable, AClipOfFewColoursGivesAFileTheOutsideReadersTake) {
    KV_REQUIRE_TOOL("ffmpeg");
    KV_REQUIRE_TOOL("gifsicle");
    constexpr int w = 120, h = 90;
    std::vector<Raster> clip;
    for (int i = 0; i < 60; ++i) {
        Raster b = Solid(w, h, MakeRgb(240, 240, 240));
        Fill(b, (2 * i) % (w - 20), 10, 20, 20, MakeRgb(200, 20, 20));
        Fill(b, 10, (3 * i) % (h - 16), 16, 16, MakeRgb(20, 20, 200));
        Fill(b, w - 30, 40, 12, 30 + i % 20, MakeRgb(0, 0, 0));
        clip.push_back(b);
    }
    test::TempDir dir;
    const std::vector<std::uint8_t> file = Encode(clip, true);
    EXPECT_TRUE(TableSizeFieldMatches(file));
    test::WriteAll(dir / "shapes.gif", file);
    EXPECT_EQ(DecodeWithFfmpeg(dir / "shapes.gif", w, h).size(), clip.size());

    const std::string cli = std::string(KV_CLI) + " ";
    std::string pictures;
    for (const char* p : {"t1", "t2", "p"})
        pictures += " " + test::Quote(fs::path(KV_REGRESSIONS) / ("optimize_few_colours_" + std::string(p) + ".ppm"));
    ASSERT_EQ(test::run(cli + "gif --optimize -o " + test::Quote(dir / "three.gif") + pictures + " 2>/dev/null"), 0);
    EXPECT_TRUE(TableSizeFieldMatches(test::ReadAll(dir / "three.gif")));
    EXPECT_EQ(DecodeWithFfmpeg(dir / "three.gif", 200, 150).size(), 3u);
    std::string listed;
    ASSERT_EQ(test::run(cli + "import-gif " + test::Quote(dir / "three.gif") + " " + test::Quote(dir / "frames"), &listed), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << listed;
    EXPECT_EQ(GifsicleComplaints({dir / "shapes.gif", dir / "three.gif"}), "");
}

TEST(QualityReduction, HolesShowThroughOrTheirOwnColourAndNothingElseShowsThrough) {
    const Raster pattern = test::MakePattern(17, 9, 4);
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            const Rgb c = pattern.pixelColor(x, y);
            rgba.insert(rgba.end(), {RedOf(c), GreenOf(c), BlueOf(c), std::uint8_t((x + y) % 3 ? 255 : 0)});
        }
    const IndexedPicture p = ReduceForQuality(rgba.data(), 17, 9);
    ASSERT_GE(p.transparentIndex, 0);
    for (std::size_t i = 0; i < p.indices.size(); ++i) {
        const bool hole = rgba[i * 4 + 3] == 0;
        if (!hole) {
            EXPECT_NE(p.indices[i], p.transparentIndex) << i;
        } else if (p.indices[i] != p.transparentIndex) {
            // A hole may only take an entry that shows exactly what is behind it.
            EXPECT_EQ(p.palette[p.indices[i]], MakeRgb(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2])) << i;
        }
    }
    EXPECT_THROW(ReduceForQuality(rgba.data(), 0, 9), KelvoraError);
}

// A pointer moving one step right over a flat background: each row is background, then
// holes over the old pointer (its colour), then the new pointer. With few colours the
// reduction is exact, the palette holds only the colours used, and the holes join the
// new pointer's run, leaving no transparent entry at all.
TEST(QualityReduction, FewColoursComeBackExactAndHolesOfTheNeighboursColourJoinItsRun) {
    const std::uint8_t background[3] = {58, 110, 165}, pointer[3] = {0, 0, 0};
    constexpr int w = 12, h = 6;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* c = x < 3 ? background : pointer;
            rgba.insert(rgba.end(), {c[0], c[1], c[2], std::uint8_t(x >= 3 && x < 8 ? 0 : 255)});
        }
    const IndexedPicture p = ReduceForQuality(rgba.data(), w, h);
    EXPECT_EQ(p.palette.size(), 2u + (p.transparentIndex >= 0));
    for (std::size_t i = 0; i < p.indices.size(); ++i) {
        ASSERT_NE(p.indices[i], p.transparentIndex) << i;
        EXPECT_EQ(p.palette[p.indices[i]], MakeRgb(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2])) << i;
    }
}

// ---- Import as shown ----

namespace {

// Our screen renderer over every image of `file`.
std::vector<Raster> RenderAsShown(const fs::path& file) {
    GifDocument doc;
    doc.loadFromFile(file);
    GifScreenRenderer renderer(doc.screenWidth(), doc.screenHeight(), kBlack);
    std::vector<Raster> out;
    for (int i = 0; i < doc.count(); ++i)
        if (!doc[i].empty()) out.push_back(renderer.draw(doc[i]));
    return out;
}

void WritePngs(const fs::path& dir, const std::vector<Raster>& canvases) {
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        // PPM needs no writer of ours: the bytes are plain.
        std::vector<std::uint8_t> ppm;
        const std::string head = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
        ppm.assign(head.begin(), head.end());
        const Rgb24 rgb = ToRgb(canvases[i]);
        ppm.insert(ppm.end(), rgb.begin(), rgb.end());
        char name[32];
        std::snprintf(name, sizeof name, "f%03zu.ppm", i);
        test::WriteAll(dir / name, ppm);
    }
}

struct ShownCase {
    const char* name;
    const char* tool;   // the program that makes the file
    int (*make)(const fs::path& dir, const fs::path& gif);
};

std::vector<Raster> ShownFrames() {
    std::vector<Raster> c = MovingSquare();
    for (const Raster& r : CornerChange()) c.push_back(r);
    return c;
}

int MakeOurs(const fs::path&, const fs::path& gif) {
    test::WriteAll(gif, Encode(ShownFrames(), true));
    return 0;
}

int MakeFfmpegDiff(const fs::path& dir, const fs::path& gif) {
    WritePngs(dir, ShownFrames());
    return test::run("ffmpeg -v error -y -framerate 10 -i " + test::Quote(dir / "f%03d.ppm") +
                     " -vf \"split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle\" " +
                     test::Quote(gif));
}

int MakeGifsicle(const fs::path& dir, const fs::path& gif) {
    test::WriteAll(dir / "plain.gif", Encode(ShownFrames(), false));
    return test::run("gifsicle -O3 " + test::Quote(dir / "plain.gif") + " -o " + test::Quote(gif));
}

// Our rectangles with another disposal method on every frame but the first: a different
// animation, but one every viewer has to show alike. (FFmpeg never disposes of the first
// frame, unlike browsers, so that frame keeps its own.)
int MakeWithDisposal(const fs::path& dir, const fs::path& gif, const char* disposal) {
    test::WriteAll(dir / "ours.gif", Encode(ShownFrames(), true));
    return test::run("gifsicle " + test::Quote(dir / "ours.gif") + " \"#0\" --disposal=" + disposal +
                     " \"#1-\" -o " + test::Quote(gif));
}
int MakeDisposeToBackground(const fs::path& dir, const fs::path& gif) { return MakeWithDisposal(dir, gif, "background"); }
int MakeDisposeToPrevious(const fs::path& dir, const fs::path& gif) { return MakeWithDisposal(dir, gif, "previous"); }

class ImportAsShown : public testing::TestWithParam<ShownCase> {};

} // namespace

TEST_P(ImportAsShown, GivesFrameForFrameThePixelsFfmpegDecodes) {
    KV_REQUIRE_TOOL("ffmpeg");
    KV_REQUIRE_TOOL(GetParam().tool);
    test::TempDir dir;
    const fs::path gif = dir / "in.gif";
    ASSERT_EQ(GetParam().make(dir.path(), gif), 0);
    const std::vector<Raster> ours = RenderAsShown(gif);
    const auto ff = DecodeWithFfmpeg(gif, kW, kH);
    ASSERT_EQ(ours.size(), ff.size());
    ASSERT_EQ(ours.size(), ShownFrames().size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(Mismatches(ff[i], ours[i]), 0) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, ImportAsShown,
                         testing::Values(ShownCase{"OurOptimizedSave", "ffmpeg", MakeOurs},
                                         ShownCase{"FfmpegDiffRectangles", "ffmpeg", MakeFfmpegDiff},
                                         ShownCase{"GifsicleO3", "gifsicle", MakeGifsicle},
                                         ShownCase{"DisposalToBackground", "gifsicle", MakeDisposeToBackground},
                                         ShownCase{"DisposalToPrevious", "gifsicle", MakeDisposeToPrevious}),
                         [](const testing::TestParamInfo<ShownCase>& i) { return std::string(i.param.name); });

TEST(ImportAsShownCommand, AppendsWholeScreensAtZeroOffsetsThatSaveBackAlike) {
    test::TempDir dir;
    Workspace ws(dir.path() / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(ws.open());
    const std::vector<Raster> source = ShownFrames();
    test::WriteAll(dir / "in.gif", Encode(source, true));
    std::vector<FrameEntry> list;
    list.push_back({99, 4, 4}); // an entry already there stays first
    CanvasParams params{10, 100, kWhite, false};
    std::int32_t next = 0;
    ImportGifFileAsShown(ws, dir / "in.gif", list, params, next);
    ASSERT_EQ(int(list.size()), int(source.size()) + 1);
    EXPECT_EQ(params.width, kW);
    EXPECT_EQ(params.height, 100);
    std::vector<Raster> imported;
    for (int i = 1; i < int(list.size()); ++i) {
        EXPECT_EQ(list[std::size_t(i)].offX, 0);
        EXPECT_EQ(list[std::size_t(i)].offY, 0);
        const std::optional<Raster> f = ws.readFrame(FrameKind::Animation, list[std::size_t(i)].number);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->width(), kW);
        ASSERT_EQ(f->height(), kH);
        EXPECT_GT(Psnr(ToRgb(*f), ToRgb(source[std::size_t(i - 1)])), 35.0) << i;
        imported.push_back(*f);
    }
    // Saved again (optimised), it plays the imported frames.
    const Played again = PlayWithGiflib(Encode(imported, true));
    ASSERT_EQ(again.frames.size(), imported.size());
    for (std::size_t i = 0; i < imported.size(); ++i) EXPECT_GT(Psnr(again.frames[i], ToRgb(imported[i])), 35.0);
    ws.close();
}

TEST(ImportAsShownCommand, DamagedFilesEndWithTheReadersErrorOrKeepWhatWasReadable) {
    test::TempDir dir;
    Workspace ws(dir.path() / "kvltemp", BmpFrameFiles());
    ASSERT_TRUE(ws.open());
    const std::vector<std::uint8_t> whole = Encode(MovingSquare(), true);
    std::vector<FrameEntry> list;
    CanvasParams params;
    std::int32_t next = 0;
    test::WriteAll(dir / "not.gif", {'P', 'N', 'G', '!', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    try {
        ImportGifFileAsShown(ws, dir / "not.gif", list, params, next);
        ADD_FAILURE() << "no error";
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Invalid GIF signature");
    }
    // Cut inside the image data of every frame in turn: never more frames than stored,
    // each the whole screen.
    for (std::size_t cut = 40; cut < whole.size(); cut += whole.size() / 7) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        test::WriteAll(dir / "cut.gif", bytes);
        std::vector<FrameEntry> cutList;
        CanvasParams cutParams;
        try {
            ImportGifFileAsShown(ws, dir / "cut.gif", cutList, cutParams, next);
        } catch (const GifError&) {
        }
        EXPECT_LE(int(cutList.size()), int(MovingSquare().size())) << cut;
        for (int i = 0; i < int(cutList.size()); ++i)
            EXPECT_EQ(ws.readFrame(FrameKind::Animation, cutList[std::size_t(i)].number)->width(), kW);
    }
    ws.close();
}

// ---- Size estimate ----

// A square moving every frame; with `alternating`, a small picture in the far corner also
// changes on every other frame (a clip playing at half the rate), so that the frames
// alternate between a small change and a large one.
std::vector<Raster> MovingClip(int frames, bool alternating) {
    std::vector<Raster> canvases;
    for (int i = 0; i < frames; ++i) {
        Raster b = Desktop();
        if (alternating) {
            const Raster clip = test::MakePattern(16, 10, unsigned(100 + i / 2));
            for (int y = 0; y < clip.height(); ++y)
                std::memcpy(b.scanLine(1 + y) + 3 * (kW - 17), clip.scanLine(y), std::size_t(clip.width()) * 3);
        }
        Fill(b, (3 * i) % (kW - 8), 38, 8, 8, MakeRgb(220, 30, 30));
        canvases.push_back(b);
    }
    return canvases;
}

TEST(SizeEstimate, MatchesTheSaveOnARegularAndAnAlternatingClip) {
    for (bool alternating : {false, true})
        for (int frames : {2, 3, 24, 100}) {
            const std::vector<Raster> canvases = MovingClip(frames, alternating);
            for (bool optimize : {false, true}) {
                const std::vector<int> positions = EstimateSamplePositions(frames, optimize);
                std::vector<Raster> samples;
                for (int p : positions) samples.push_back(canvases[std::size_t(p)]);
                const double estimate = double(EstimateGifSize(frames, optimize, samples));
                const double real = double(Encode(canvases, optimize).size());
                EXPECT_NEAR(estimate / real, 1.0, 0.15)
                    << frames << " frames, " << (alternating ? "alternating, " : "") << (optimize ? "optimised" : "plain");
            }
        }
    EXPECT_EQ(EstimatedSizeText(512), "Estimated size: 512 bytes");
    EXPECT_EQ(EstimatedSizeText(36400), "Estimated size: 36 kB");
    EXPECT_EQ(EstimatedSizeText(1864000), "Estimated size: 1.9 MB");
}

// ---- kelvora-cli ----

TEST(OptimizeCli, EstimatesWithoutWritingSavesOptimizedAndImportsAsShown) {
    test::TempDir dir;
    std::string pictures;
    const std::vector<Raster> scenes = MovingSquare();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const fs::path p = dir / ("s" + std::to_string(i) + ".bmp");
        SaveBitmapFile(p, scenes[i]);
        pictures += " " + test::Quote(p);
    }
    const std::string cli = std::string(KV_CLI) + " ";
    std::string said;
    ASSERT_EQ(test::run(cli + "gif --optimize --estimate --delay 40" + pictures, &said), 0);
    const std::size_t open = said.find('(');
    ASSERT_EQ(said.rfind("Estimated size: ", 0), 0u) << said;
    ASSERT_NE(open, std::string::npos) << said;
    const double estimate = std::stod(said.substr(open + 1));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), long(scenes.size()));

    const fs::path gif = dir / "o.gif";
    ASSERT_EQ(test::run(cli + "gif --optimize --delay 40 -o " + test::Quote(gif) + pictures + " 2>/dev/null"), 0);
    EXPECT_NEAR(estimate / double(fs::file_size(gif)), 1.0, 0.15);
    const Played played = PlayWithGiflib(test::ReadAll(gif));
    ASSERT_EQ(played.frames.size(), scenes.size());
    EXPECT_EQ(played.places[1][2] < kW, true); // later frames are rectangles

    std::string listed;
    ASSERT_EQ(test::run(cli + "import-gif --as-shown " + test::Quote(gif) + " " + test::Quote(dir / "shown"), &listed), 0);
    EXPECT_EQ(listed, "frame000.bmp 0 0\nframe001.bmp 0 0\nframe002.bmp 0 0\nframe003.bmp 0 0\nframe004.bmp 0 0\n"
                      "frame005.bmp 0 0\n");
}

// ---- Quality, lossy LZW and a size limit ----

namespace {

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// The moving clip with grain over all of it, as a camera gives it.
std::vector<Raster> GrainyClip(int frames) {
    std::vector<Raster> canvases = MovingClip(frames, true);
    std::uint32_t seed = 12345;
    for (Raster& c : canvases)
        for (int y = 0; y < c.height(); ++y) {
            std::uint8_t* row = c.scanLine(y);
            for (int x = 0; x < 3 * c.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = std::uint8_t(std::clamp(int(row[x]) + int(seed >> 28) - 8, 0, 255));
            }
        }
    return canvases;
}

std::vector<std::uint8_t> EncodeAtQuality(const std::vector<Raster>& canvases, int quality, int lossy = -1) {
    GifSaveOptions o;
    o.delayHundredths = 4;
    o.threads = 1;
    o.optimize = true;
    o.quality = quality;
    o.lossy = lossy;
    return EncodeAnimatedGif(canvases, o);
}

double MeanPsnr(const Played& played, const std::vector<Raster>& canvases) {
    double sum = 0;
    for (std::size_t i = 0; i < canvases.size(); ++i) sum += Psnr(played.frames[i], ToRgb(canvases[i]));
    return sum / double(canvases.size());
}

} // namespace

// Without a quality the plain and the optimised save write the bytes they always wrote
// (the hashes of the files of the build before the quality setting came).
TEST(GifQuality, WithoutAQualityThePlainAndOptimisedFilesKeepTheirBytes) {
    const std::vector<Raster> clip = MovingClip(24, true), grain = GrainyClip(6);
    EXPECT_EQ(Fnv1a(Encode(clip, false)), 10712237537758465335ull);
    EXPECT_EQ(Fnv1a(Encode(clip, true)), 108117783732875754ull);
    EXPECT_EQ(Fnv1a(Encode(grain, false)), 7285804144450508896ull);
    EXPECT_EQ(Fnv1a(Encode(grain, true)), 9047553709212540165ull);
    // The quality the window's slider starts at is the optimised save's own settings.
    EXPECT_EQ(EncodeAtQuality(clip, kDefaultGifQuality), Encode(clip, true, 1, 4));
    EXPECT_EQ(EncodeAtQuality(grain, kDefaultGifQuality), Encode(grain, true, 1, 4));
}

// Going down in quality, the file shrinks and the frames move away from the source, but
// every frame is still there for its time in giflib's and FFmpeg's reading.
TEST(GifQuality, LowerQualitiesGiveSmallerFilesThatStillPlayEveryFrame) {
    const std::vector<Raster> clip = GrainyClip(12);
    std::size_t previousSize = SIZE_MAX;
    double previousPsnr = 1e9;
    for (int quality : {100, 80, 50, 20, 1}) {
        const std::vector<std::uint8_t> file = EncodeAtQuality(clip, quality);
        const Played played = PlayWithGiflib(file);
        ASSERT_TRUE(played.ok) << quality;
        // Merged frames carry the summed delay: the whole clip still takes 12 x 40 ms.
        int total = 0;
        for (int d : played.delays) total += d;
        EXPECT_EQ(total, 12 * 4) << quality;
        // Compare what is shown at each source frame's time.
        std::vector<Rgb24> shown;
        for (std::size_t i = 0; i < played.frames.size(); ++i)
            for (int k = 0; k < played.delays[i] / 4; ++k) shown.push_back(played.frames[i]);
        ASSERT_EQ(shown.size(), clip.size());
        Played asSource = played;
        asSource.frames = shown;
        const double psnr = MeanPsnr(asSource, clip);
        EXPECT_LT(file.size(), previousSize) << quality;
        EXPECT_LE(psnr, previousPsnr + 0.05) << quality;
        EXPECT_GT(psnr, 20.0) << quality;
        previousSize = file.size();
        previousPsnr = psnr;
        KV_REQUIRE_TOOL("ffmpeg");
        test::TempDir dir;
        test::WriteAll(dir / "q.gif", file);
        EXPECT_EQ(DecodeWithFfmpeg(dir / "q.gif", kW, kH).size(), played.frames.size()) << quality;
    }
}

TEST(GifQuality, LossyAloneShrinksTheGrainyClipAndAZeroAmountChangesNothing) {
    const std::vector<Raster> clip = GrainyClip(6);
    GifSaveOptions o;
    o.delayHundredths = 4;
    o.threads = 1;
    o.optimize = true;
    const std::vector<std::uint8_t> plain = EncodeAnimatedGif(clip, o);
    EXPECT_EQ(EncodeAtQuality(clip, 0, 0), plain);
    const std::vector<std::uint8_t> lossy = EncodeAtQuality(clip, 0, 40);
    EXPECT_LT(double(lossy.size()), 0.9 * double(plain.size()));
    const Played p = PlayWithGiflib(plain), l = PlayWithGiflib(lossy);
    ASSERT_TRUE(p.ok && l.ok);
    ASSERT_EQ(l.frames.size(), p.frames.size());
    EXPECT_GT(MeanPsnr(l, clip), MeanPsnr(p, clip) - 6.0);
}

// kelvora-cli gif --max-size: the file fits under the limit; a limit even the lowest
// quality cannot meet fails, says what would fit and writes nothing.
TEST(GifMaxSizeCli, FitsUnderTheLimitOrFailsWritingNothing) {
    test::TempDir dir;
    std::string pictures;
    const std::vector<Raster> clip = GrainyClip(10);
    for (std::size_t i = 0; i < clip.size(); ++i) {
        const fs::path p = dir / ("g" + std::to_string(i) + ".bmp");
        SaveBitmapFile(p, clip[i]);
        pictures += " " + test::Quote(p);
    }
    const std::string cli = std::string(KV_CLI) + " ";
    const fs::path whole = dir / "whole.gif", fitted = dir / "fitted.gif", none = dir / "none.gif";
    ASSERT_EQ(test::run(cli + "gif --optimize --delay 40 -o " + test::Quote(whole) + pictures + " 2>/dev/null"), 0);
    const std::uint64_t limit = fs::file_size(whole) / 2;
    ASSERT_EQ(test::run(cli + "gif --delay 40 --max-size " + std::to_string(limit) + " -o " + test::Quote(fitted) +
                        pictures + " 2>/dev/null"),
              0);
    EXPECT_LE(fs::file_size(fitted), limit);
    const Played played = PlayWithGiflib(test::ReadAll(fitted));
    ASSERT_TRUE(played.ok);
    int total = 0;
    for (int d : played.delays) total += d;
    EXPECT_EQ(total, 10 * 4);

    std::string said;
    EXPECT_EQ(test::run(cli + "gif --delay 40 --max-size 1kB -o " + test::Quote(none) + pictures + " 2>&1", &said), 1);
    EXPECT_FALSE(fs::exists(none));
    EXPECT_NE(said.find("Even the lowest quality"), std::string::npos) << said;
    EXPECT_NE(said.find("frames"), std::string::npos) << said;
    EXPECT_NE(said.find("canvas of about"), std::string::npos) << said;
    for (const char* bad : {"abc", "0", "-5MB", "10 parsecs"})
        EXPECT_EQ(test::run(cli + "gif --max-size '" + bad + "' -o " + test::Quote(none) + pictures + " 2>/dev/null"), 2)
            << bad;
    EXPECT_EQ(test::run(cli + "gif --quality 0 -o " + test::Quote(none) + pictures + " 2>/dev/null"), 2);
    EXPECT_EQ(test::run(cli + "gif --quality 50 --max-size 1MB -o " + test::Quote(none) + pictures + " 2>/dev/null"), 2);
    EXPECT_FALSE(fs::exists(none));
}

// ---- Quality levers ----

namespace {

void SetPixel(Raster& c, int x, int y, int r, int g, int b) {
    std::uint8_t* p = c.scanLine(y) + 3 * x; // blue, green, red
    p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r);
}

// Three bands of colour; the second canvas changes two thin strips to the next band's
// colour, the rows between them unchanged.
std::vector<Raster> ThreeBandsAndTwoStrips() {
    const Rgb colours[] = {MakeRgb(200, 40, 40), MakeRgb(40, 160, 60), MakeRgb(40, 60, 200)};
    Raster a(kW, kH, PixelFormat::Bgr24);
    for (int band = 0; band < 3; ++band) Fill(a, band * 22, 0, 22, kH, colours[band]);
    Raster b = a;
    for (int y : {2, 40})
        for (int band = 0; band < 3; ++band) Fill(b, band * 22, y, 22, 2, colours[(band + 1) % 3]);
    return {a, b};
}

// 192 shades (more than a quality target of 98 keeps) and a square moving over them.
std::vector<Raster> ShadesAndASquare() {
    std::vector<Raster> out;
    for (int k = 0; k < 4; ++k) {
        Raster c(kW, kH, PixelFormat::Bgr24);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) SetPixel(c, x, y, x * 4, y / 16 * 60, 100);
        Fill(c, 4 + 6 * k, 20, 6, 6, MakeRgb(250, 250, 0));
        out.push_back(c);
    }
    return out;
}

// Columns that brighten slowly, each at its own pace: at a low quality each change is
// left unsent until it adds up past the tolerance, every few frames.
std::vector<Raster> SlowFade(int frames) {
    std::vector<Raster> out;
    for (int k = 0; k < frames; ++k) {
        Raster c(kW, kH, PixelFormat::Bgr24);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int v = std::min(255, 20 + (x * 3 + y) % 90 + k * (1 + x % 5));
                SetPixel(c, x, y, v, v / 2, 255 - v);
            }
        out.push_back(c);
    }
    return out;
}

} // namespace

// A frame on the global table that uses every colour of it keeps its holes on a padding
// entry of the table: that entry must be the transparent one as written (it came out as
// entry 0, so a colour went transparent and the holes showed black).
TEST(OptimizedSaveGlobalTable, HolesOnAPaddingEntryShowThrough) {
    const std::vector<Raster> clip = ThreeBandsAndTwoStrips();
    for (int quality : {0, 65, 90}) {
        const std::vector<std::uint8_t> file = quality ? EncodeAtQuality(clip, quality) : Encode(clip, true);
        const test::OracleGif gif = test::GiflibDecode(file);
        ASSERT_TRUE(gif.ok) << quality << ": " << gif.error;
        ASSERT_EQ(gif.globalMap.size(), 4u * 3u) << quality; // three colours and a padding entry
        ASSERT_EQ(gif.images.size(), 2u);
        EXPECT_TRUE(gif.images[1].localMap.empty()) << quality;
        const Played played = PlayWithGiflib(file);
        ASSERT_TRUE(played.ok);
        for (std::size_t i = 0; i < clip.size(); ++i) EXPECT_EQ(played.frames[i], ToRgb(clip[i])) << quality << ", frame " << i;
    }
}

// Above quality 80 a frame of at most 255 colours keeps them exactly.
TEST(GifQuality, AboveEightyAFrameOfFewColoursComesBackExact) {
    const std::vector<Raster> clip = ShadesAndASquare();
    for (int quality : {90, 100}) {
        const Played played = PlayWithGiflib(EncodeAtQuality(clip, quality));
        ASSERT_TRUE(played.ok) << quality;
        ASSERT_EQ(played.frames.size(), clip.size()) << quality;
        for (std::size_t i = 0; i < clip.size(); ++i) EXPECT_EQ(played.frames[i], ToRgb(clip[i])) << quality << ", frame " << i;
    }
}

// Where changes are left unsent until they add up, the estimate's runs need a warm-up to
// see what a save sends after many frames.
TEST(SizeEstimate, AWarmUpFollowsChangesLeftUnsentUntilTheyAddUp) {
    const int frames = 40;
    const std::vector<Raster> clip = SlowFade(frames);
    GifSaveOptions o;
    o.optimize = true;
    o.quality = 50;
    const GifOptimizeSettings settings = OptimizeSettingsFor(o);
    const double real = double(EncodeAtQuality(clip, 50).size());
    const auto estimate = [&](int run, int warmUp) {
        std::vector<Raster> samples;
        for (int p : EstimateSamplePositions(frames, true, 4, run)) samples.push_back(clip[std::size_t(p)]);
        return double(EstimateGifSize(frames, true, samples, settings, run, warmUp)) / real;
    };
    const double cold = estimate(3, 0), warm = estimate(10, 7);
    EXPECT_NEAR(warm, 1.0, 0.2) << "cold " << cold;
    EXPECT_LT(std::abs(warm - 1.0), std::abs(cold - 1.0)) << "cold " << cold;
}
