// Import of animated WebP and APNG: what Kelvora writes comes back frame for frame with its
// delays, files of img2webp and FFmpeg's APNG encoder import with their frame counts and
// delays, hand-made APNGs show their dispose and blend operations, and hostile files end
// with an error (or import) within the budgets. Built with the sanitizers by ./test.
#include "composer/animation_import.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/workspace.h"
#include "export/apng_writer.h"
#include "export/webp_animation_writer.h"
#include "formats/apng/apng_reader.h"
#include "formats/bmp/frame_file.h"
#include "formats/webp/webp_animation_reader.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Checks the import of animated WebP and APNG files into a workspace, judged by the frames and
// delays that come out. The AnimationImport fixture opens a workspace per test; Import runs
// ImportAnimationFile, reads each imported frame back from the workspace and deletes it, and
// ImportError returns the text of a LoadError. MakeApng builds APNG files chunk by chunk from
// HandApng and HandFrame, using zlib for the CRCs and the compressed data. ReadHand skips the
// workspace and feeds those bytes straight to ReadApng through an AnimationSink, so dispose and
// blend results can be compared pixel by pixel with alpha intact. Each hostile row builds a broken
// file and names either the error text it must give or the number of frames it must import.
Raster MakeFrame(int width, int height, int key) { return test::MakeAnimationFrame(width, height, key); }

// Compares the first width * 3 bytes of every row, so both rasters must be three bytes per pixel
// and b at least as large as a. A mean squared error of 1 gives 10 * log10(65025), about 48.1 dB.
double Psnr(const Raster& a, const Raster& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x) {
            const double d = double(a.scanLine(y)[x]) - b.scanLine(y)[x];
            sum += d * d;
        }
    const double mse = sum / (double(a.width()) * a.height() * 3);
    // Identical rasters have no finite PSNR, so 99 is returned instead; lossless checks compare
    // against exactly 99.0.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class AnimationImport : public ::testing::Test {
protected:
    // The workspace lives inside the fixture's temporary folder and keeps its frames as BMP files;
    // an ASSERT in SetUp stops the test before the body runs.
    void SetUp() override {
        ws_ = std::make_unique<Workspace>(dir_.path() / "kvltemp", BmpFrameFiles());
        ASSERT_TRUE(ws_->open());
    }
    // ws_ is declared after dir_, so it is closed and destroyed before the temporary folder is
    // removed.
    void TearDown() override { ws_->close(); }

    struct Imported {
        std::vector<Raster> frames;
        std::vector<int> delays;
    };
    // The list starts empty and numbering starts at 0 on every call, so the returned delays must
    // match the list one for one. Deleting each frame after reading it frees those numbers,
    // because a second import in the same test writes the same numbers again.
    Imported Import(const fs::path& file, Rgb background = kWhite) {
        std::vector<FrameEntry> list;
        CanvasParams params;
        params.background = background;
        std::int32_t next = 0;
        Imported out;
        out.delays = ImportAnimationFile(*ws_, file, list, params, next);
        EXPECT_EQ(int(out.delays.size()), int(list.size()));
        for (int i = 0; i < int(list.size()); ++i) {
            // A frame that cannot be read back fails the test, and the loop still goes on so that
            // the remaining files are deleted.
            std::optional<Raster> f = ws_->readFrame(FrameKind::Animation, list[std::size_t(i)].number);
            EXPECT_TRUE(f);
            if (f) out.frames.push_back(std::move(*f));
            ws_->deleteFrame(FrameKind::Animation, list[std::size_t(i)].number);
        }
        return out;
    }
    // The import's error text ("" when it imports).
    std::string ImportError(const fs::path& file, std::vector<FrameEntry>& list, std::int32_t& next) {
        CanvasParams params;
        try {
            ImportAnimationFile(*ws_, file, list, params, next);
        } catch (const LoadError& e) {
            return e.what();
        }
        return {};
    }
    fs::path Write(const char* name, const std::vector<std::uint8_t>& bytes) {
        const fs::path p = dir_ / name;
        test::WriteAll(p, bytes);
        return p;
    }

    test::TempDir dir_;
    std::unique_ptr<Workspace> ws_;
};

// A binary PPM, which img2webp and FFmpeg both read.
void SavePpm(const fs::path& path, const Raster& r) {
    const std::string header = "P6\n" + std::to_string(r.width()) + " " + std::to_string(r.height()) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            for (int c = 2; c >= 0; --c) bytes.push_back(r.scanLine(y)[x * 3 + c]);
    test::WriteAll(path, bytes);
}

// One frame per delay, each drawn from its index, so all frames differ from one another and a
// frame out of order would fail the comparison.
AnimationClip MakeClip(int width, int height, const std::vector<int>& delays) {
    AnimationClip clip;
    for (std::size_t i = 0; i < delays.size(); ++i) clip.frames.push_back(MakeFrame(width, height, int(i)));
    clip.delaysMs = delays;
    return clip;
}

// What Kelvora writes imports back: the same frames (exact when lossless) and delays.
struct RoundTripRow {
    const char* name;
    const char* file;
    bool lossless;
    bool apng;
};

// Combines the workspace fixture with a table row, so each row runs with a fresh workspace.
class AnimationRoundTrip : public AnimationImport, public ::testing::WithParamInterface<RoundTripRow> {};

// The odd 45 x 31 size and the irregular delays expose rounding in dimensions or timing. Quality
// 90 only matters for the lossy row, which must reach 30 dB instead of an exact match.
TEST_P(AnimationRoundTrip, SameFramesAndDelays) {
    const RoundTripRow& row = GetParam();
    const AnimationClip clip = MakeClip(45, 31, {100, 250, 40, 1000, 70});
    AnimationSaveOptions options;
    options.lossless = row.lossless;
    options.quality = 90;
    const fs::path file = Write(row.file, row.apng ? EncodeApng(clip, 0) : EncodeAnimatedWebp(clip, options));
    const Imported got = Import(file);
    ASSERT_EQ(got.frames.size(), clip.frames.size());
    EXPECT_EQ(got.delays, clip.delaysMs);
    for (std::size_t i = 0; i < got.frames.size(); ++i) {
        ASSERT_EQ(got.frames[i].width(), 45);
        ASSERT_EQ(got.frames[i].height(), 31);
        if (row.lossless) EXPECT_EQ(Psnr(got.frames[i], clip.frames[i]), 99.0) << "frame " << i;
        else EXPECT_GE(Psnr(got.frames[i], clip.frames[i]), 30.0) << "frame " << i;
    }
}

// ApngNamedGif gives APNG bytes a .gif name and still expects them to import as an APNG.
INSTANTIATE_TEST_SUITE_P(Formats, AnimationRoundTrip,
                         ::testing::Values(RoundTripRow{"WebpLossless", "k.webp", true, false},
                                           RoundTripRow{"WebpLossy", "k.webp", false, false},
                                           RoundTripRow{"Apng", "k.png", true, true},
                                           RoundTripRow{"ApngNamedGif", "k.gif", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files of other encoders: img2webp (lossless, two delays) and FFmpeg's APNG encoder
// (which stores changed rectangles with its own dispose and blend choices).
TEST_F(AnimationImport, FilesOfOtherEncoders) {
    KV_REQUIRE_TOOL("img2webp");
    KV_REQUIRE_TOOL("ffmpeg");
    std::string pictures;
    // The "-d 250" in front of the fourth picture sets its delay and that of every picture after
    // it, giving 80, 80, 80, 250, 250, 250.
    for (int i = 0; i < 6; ++i) {
        const fs::path p = dir_ / ("f" + std::to_string(i) + ".ppm");
        SavePpm(p, MakeFrame(48, 36, i));
        pictures += (i == 3 ? " -d 250 " : " ") + test::Quote(p);
    }
    ASSERT_EQ(test::run("img2webp -lossless -d 80" + pictures + " -o " + test::Quote(dir_ / "i.webp") + " >/dev/null 2>&1"), 0);
    const Imported webp = Import(dir_ / "i.webp");
    EXPECT_EQ(webp.delays, (std::vector<int>{80, 80, 80, 250, 250, 250}));
    ASSERT_EQ(webp.frames.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Psnr(webp.frames[std::size_t(i)], MakeFrame(48, 36, i)), 99.0) << i;

    // At 8 frames per second each frame lasts 1000 / 8 = 125 ms. The f%d.ppm pattern picks up f0
    // to f5, and -plays 0 makes the animation loop forever.
    ASSERT_EQ(test::run("ffmpeg -v error -framerate 8 -i " + test::Quote(dir_ / "f%d.ppm") + " -plays 0 -f apng " +
                        test::Quote(dir_ / "f.apng")), 0);
    const Imported apng = Import(dir_ / "f.apng");
    EXPECT_EQ(apng.delays, std::vector<int>(6, 125));
    ASSERT_EQ(apng.frames.size(), 6u);
    // An exact match even though FFmpeg stores only changed rectangles shows that the import
    // composes each rectangle back into a whole frame.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Psnr(apng.frames[std::size_t(i)], MakeFrame(48, 36, i)), 99.0) << i;
}

// A hand-made APNG: RGBA frames, each with its rectangle and operations.
struct HandFrame {
    // The rectangle must lie inside the canvas. The delay is delayNum / delayDen seconds, and a
    // denominator of 0 counts as 100. dispose and blend carry the raw APNG operation codes.
    int x, y, width, height;
    std::uint32_t rgba; // every pixel (0xRRGGBBAA)
    int delayNum, delayDen;
    int dispose, blend;
    int sequence = -1;  // -1: the next in order
};

// Big-endian, as PNG stores every multi-byte number.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
}

// The CRC covers the type and the data but not the length, so it is computed from start, the
// offset just after the length field.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Each row starts with filter byte 0 and then holds 4 bytes per pixel, matching the 8-bit RGBA
// that MakeApng declares in IHDR.
std::vector<std::uint8_t> Deflated(int width, int height, std::uint32_t rgba) {
    // Above 2^22 pixels only one pixel of data is compressed; a 60000 x 60000 frame would
    // otherwise need 3.6 billion pixels of raw rows.
    if (std::uint64_t(width) * std::uint64_t(height) > (1u << 22)) return Deflated(1, 1, rgba); // refused before decoding
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < width; ++x) Put32(raw, rgba);
    }
    // compressBound gives the worst-case output size, and compress sets size to the bytes it
    // actually wrote, so the buffer is cut down to that.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    z.resize(size);
    return z;
}

struct HandApng {
    std::uint32_t width, height;
    std::vector<HandFrame> frames;
    // When false, an IDAT of the whole canvas in a fixed colour comes before the first fcTL, so it
    // is the default image but not a frame.
    bool defaultIsFirst = true;      // else a default image of its own comes first, outside the animation
    std::uint32_t declaredFrames = 0; // acTL's count; 0: the real one
};

// IHDR declares bit depth 8, colour type 6 (RGBA) and no interlacing; acTL stores the frame count
// and 0 plays. fcTL and fdAT share one sequence counter, while the first frame's IDAT takes none.
// For TwoFrames: fcTL 0, IDAT, fcTL 1, fdAT 2. When the default image stands alone, the first
// frame also goes into fdAT: fcTL 0, fdAT 1, fcTL 2, fdAT 3.
std::vector<std::uint8_t> MakeApng(const HandApng& a) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, a.width);
    Put32(ihdr, a.height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    std::vector<std::uint8_t> actl;
    Put32(actl, a.declaredFrames ? a.declaredFrames : std::uint32_t(a.frames.size()));
    Put32(actl, 0);
    Chunk(out, "acTL", actl);
    if (!a.defaultIsFirst) Chunk(out, "IDAT", Deflated(int(a.width), int(a.height), 0x123456FF));
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const HandFrame& f = a.frames[i];
        std::vector<std::uint8_t> fctl;
        Put32(fctl, f.sequence >= 0 ? std::uint32_t(f.sequence) : sequence);
        // The counter moves on even when a frame's own sequence number is written, so the chunks
        // after it keep their usual numbers and only that fcTL is wrong.
        ++sequence;
        for (int v : {f.width, f.height, f.x, f.y}) Put32(fctl, std::uint32_t(v));
        // Numerator and denominator are 16-bit big-endian values, followed by one byte each for
        // dispose and blend.
        fctl.insert(fctl.end(), {std::uint8_t(f.delayNum >> 8), std::uint8_t(f.delayNum), std::uint8_t(f.delayDen >> 8),
                                 std::uint8_t(f.delayDen), std::uint8_t(f.dispose), std::uint8_t(f.blend)});
        Chunk(out, "fcTL", fctl);
        const std::vector<std::uint8_t> z = Deflated(f.width, f.height, f.rgba);
        if (i == 0 && a.defaultIsFirst) {
            Chunk(out, "IDAT", z);
        } else {
            std::vector<std::uint8_t> fdat;
            Put32(fdat, sequence++);
            fdat.insert(fdat.end(), z.begin(), z.end());
            Chunk(out, "fdAT", fdat);
        }
    }
    Chunk(out, "IEND", {});
    return out;
}

// The frames the reader hands on, as 0xRRGGBBAA per pixel.
struct Read {
    AnimationInfo info;
    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<int> delays;
};

// start must arrive before any frame, because each frame is sized from the canvas width and height
// it records. Every frame handed on covers the whole canvas. Its RGBA bytes are packed into
// 0xRRGGBBAA so a frame can be compared with a vector of colour constants.
Read ReadHand(const std::vector<std::uint8_t>& file) {
    Read r;
    AnimationSink sink;
    sink.start = [&](const AnimationInfo& info) { r.info = info; };
    sink.frame = [&](const AnimationFrame& f) {
        std::vector<std::uint32_t> px(std::size_t(r.info.width) * std::size_t(r.info.height));
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = std::uint32_t(f.rgba[i * 4]) << 24 | std::uint32_t(f.rgba[i * 4 + 1]) << 16 |
                    std::uint32_t(f.rgba[i * 4 + 2]) << 8 | f.rgba[i * 4 + 3];
        r.frames.push_back(std::move(px));
        r.delays.push_back(f.delayMs);
    };
    ReadApng(file.data(), file.size(), sink);
    return r;
}

// 4x1 canvas: dispose and blend operations as the APNG rules lay them down.
TEST(ApngOperations, DisposeAndBlend) {
    const std::uint32_t red = 0xFF0000FF, blue = 0x0000FFFF, halfGreen = 0x00FF0080, none = 0;
    HandApng a{4, 1, {}};
    a.frames = {
        {0, 0, 4, 1, red, 1, 10, 0, 0},       // 100 ms, dispose none
        {1, 0, 2, 1, blue, 0, 0, 2, 0},       // 0 ms (0/0: the denominator stands for 100), dispose previous
        {2, 0, 2, 1, halfGreen, 3, 0, 1, 1},  // 30 ms, over red; dispose to transparent
        {0, 0, 1, 1, halfGreen, 65535, 1000, 0, 0}, // source: replaces red with half green
    };
    const Read r = ReadHand(MakeApng(a));
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.delays, (std::vector<int>{100, 0, 30, 65535}));
    const std::uint32_t mix = 0x7F8000FF; // half green over opaque red
    EXPECT_EQ(r.frames[0], (std::vector<std::uint32_t>{red, red, red, red}));
    EXPECT_EQ(r.frames[1], (std::vector<std::uint32_t>{red, blue, blue, red}));
    EXPECT_EQ(r.frames[2], (std::vector<std::uint32_t>{red, red, mix, mix}));
    EXPECT_EQ(r.frames[3], (std::vector<std::uint32_t>{halfGreen, red, none, none}));
}

// A default image before the first frame control is not part of the animation.
TEST(ApngOperations, DefaultImageOutsideTheAnimationIsNotShown) {
    // The second frame uses dispose none and blend source at 1 x 1, so only pixel 0 changes and
    // the rest keep the first frame's red. The default image's colour appears in neither frame.
    HandApng a{2, 2, {{0, 0, 2, 2, 0xFF0000FF, 1, 10, 0, 0}, {0, 0, 1, 1, 0x00FF00FF, 1, 10, 0, 0}}};
    a.defaultIsFirst = false;
    const Read r = ReadHand(MakeApng(a));
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0], std::vector<std::uint32_t>(4, 0xFF0000FF));
    EXPECT_EQ(r.frames[1], (std::vector<std::uint32_t>{0x00FF00FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}));
}

// Hostile files: the error each gives (a text it contains), or "" when it imports.
struct HostileRow {
    const char* name;
    // A plain function pointer, so the capture-free lambdas in the table convert to it.
    std::vector<std::uint8_t> (*make)();
    const char* error;
    int frames; // frames imported when there is no error
};

// keep above the size leaves the bytes as they are.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> v, std::size_t keep) {
    v.resize(std::min(v.size(), keep));
    return v;
}

// The second frame is 4 x 4 at (2, 2) on an 8 x 8 canvas, so it just fits. x = 6 pushes its right
// edge to 10, and x = -2 is stored as 0xFFFFFFFE, which wraps if it is added in 32 bits.
HandApng TwoFrames() { return {8, 8, {{0, 0, 8, 8, 0xFF0000FF, 1, 10, 0, 0}, {2, 2, 4, 4, 0x0000FFFF, 1, 10, 0, 0}}}; }

std::vector<std::uint8_t> SmallWebp() {
    AnimationSaveOptions o;
    o.lossless = true;
    return EncodeAnimatedWebp(MakeClip(24, 16, {100, 200, 300}), o);
}

// Offset of the first RIFF chunk `tag` in a WebP file.
std::size_t WebpChunk(const std::vector<std::uint8_t>& v, const char* tag) {
    // Starts at 12, past the RIFF tag, the file size and the WEBP tag. Chunk sizes are
    // little-endian, and an odd size is followed by one padding byte. When the tag is not found,
    // npos is returned.
    for (std::size_t at = 12; at + 8 <= v.size();) {
        if (std::memcmp(&v[at], tag, 4) == 0) return at;
        const std::uint32_t size = v[at + 4] | v[at + 5] << 8 | v[at + 6] << 16 | std::uint32_t(v[at + 7]) << 24;
        at += 8 + size + (size & 1);
    }
    return std::string::npos;
}

// Cutting 20 bytes removes IEND (12 bytes) and the last 8 bytes of the second frame's fdAT, so one
// frame is still expected. Cutting to 20 leaves the signature and only 4 bytes of IHDR's data. The
// huge acTL count still imports the 2 frames that exist. The too-many row makes frame 0 2 x 2 so
// that it covers the canvas. The WebP rows overwrite both 24-bit VP8X canvas sizes, a byte of the
// first ANMF's X offset, and each ANMF's 24-bit duration at payload offset 12.
const HostileRow kHostile[] = {
    {"ApngTruncatedInTheSecondFrame", [] { const auto v = MakeApng(TwoFrames()); return Cut(v, v.size() - 20); }, "", 1},
    {"ApngTruncatedInTheHeader", [] { return Cut(MakeApng(TwoFrames()), 20); }, "no IHDR", 0},
    {"ApngAbsurdCanvas", [] { HandApng a = TwoFrames(); a.width = a.height = 60000; a.frames[0].width = a.frames[0].height = 60000; return MakeApng(a); }, "beyond the limit", 0},
    {"ApngFrameOutsideCanvas", [] { HandApng a = TwoFrames(); a.frames[1].x = 6; return MakeApng(a); }, "outside the canvas", 0},
    {"ApngFrameOffsetsOverflow", [] { HandApng a = TwoFrames(); a.frames[1].x = -2; return MakeApng(a); }, "outside the canvas", 0},
    {"ApngZeroDelays", [] { HandApng a = TwoFrames(); for (auto& f : a.frames) f.delayNum = 0; return MakeApng(a); }, "", 2},
    {"ApngHugeDeclaredFrameCount", [] { HandApng a = TwoFrames(); a.declaredFrames = 0xFFFFFFFF; return MakeApng(a); }, "", 2},
    {"ApngTooManyFrames", [] { HandApng a{2, 2, {}}; a.frames.assign(std::size_t(kMaxGifImages) + 1, {0, 0, 1, 1, 0xFF, 1, 10, 0, 0}); a.frames[0].width = a.frames[0].height = 2; return MakeApng(a); }, "too many frames", 0},
    {"ApngBadSequenceNumber", [] { HandApng a = TwoFrames(); a.frames[1].sequence = 7; return MakeApng(a); }, "sequence number 7 where 1 was due", 0},
    {"ApngUnknownDispose", [] { HandApng a = TwoFrames(); a.frames[1].dispose = 3; return MakeApng(a); }, "unknown dispose", 0},
    {"WebpTruncated", [] { const auto v = SmallWebp(); return Cut(v, v.size() / 2); }, "damaged or cut short", 0},
    {"WebpAbsurdCanvas", [] { auto v = SmallWebp(); const std::size_t x = WebpChunk(v, "VP8X"); for (int i : {12, 15}) { v[x + i] = 0x7F; v[x + i + 1] = 0x3E; v[x + i + 2] = 0; } return v; }, "beyond the limit", 0},
    {"WebpFrameOutsideCanvas", [] { auto v = SmallWebp(); const std::size_t a = WebpChunk(v, "ANMF"); v[a + 8] = 0x40; return v; }, "damaged or cut short", 0},
    {"WebpZeroDelays", [] { auto v = SmallWebp(); for (std::size_t a = WebpChunk(v, "ANMF"); a + 20 < v.size();) { v[a + 20] = v[a + 21] = v[a + 22] = 0; const std::uint32_t s = v[a + 4] | v[a + 5] << 8 | v[a + 6] << 16; a += 8 + s + (s & 1); } return v; }, "", 3},
};

class AnimationHostile : public AnimationImport, public ::testing::WithParamInterface<HostileRow> {};

TEST_P(AnimationHostile, EndsWithAClearErrorOrImports) {
    const HostileRow& row = GetParam();
    const fs::path file = Write("hostile.bin", row.make());
    std::vector<FrameEntry> list;
    std::int32_t next = 0;
    const std::string error = ImportError(file, list, next);
    // An empty expected text means the file must import with the row's frame count.
    if (*row.error) {
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    } else {
        EXPECT_EQ(error, "");
        EXPECT_EQ(int(list.size()), row.frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AnimationHostile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A file whose whole canvases would take more than one import may write is refused before
// any is written: 400 frames of 1 pixel on a 2000 x 2000 canvas.
TEST_F(AnimationImport, WriteBudgetRefusesBeforeWriting) {
    // A whole 2000 x 2000 canvas is 4,000,000 pixels, and 400 of them make 1.6 billion pixels,
    // while the file itself stays small because 399 frames are 1 pixel. Frame 0 covers the canvas.
    HandApng a{2000, 2000, {}};
    a.frames.assign(400, {0, 0, 1, 1, 0xFF, 1, 10, 0, 0});
    a.frames[0] = {0, 0, 2000, 2000, 0xFF, 1, 10, 0, 0};
    const fs::path file = Write("big.png", MakeApng(a));
    std::vector<FrameEntry> list;
    std::int32_t next = 0;
    // The list and the next number must be untouched, which shows that the budget is checked
    // before any frame is written.
    EXPECT_NE(ImportError(file, list, next).find("one import may write"), std::string::npos);
    EXPECT_EQ(int(list.size()), 0);
    EXPECT_EQ(next, 0);
}

// Not an animation at all, whatever its name.
TEST_F(AnimationImport, UnknownContentIsNamed) {
    // The .webp name is ignored: five bytes match none of the three signatures, and the error
    // names all three.
    const fs::path file = Write("x.webp", {'h', 'e', 'l', 'l', 'o'});
    std::vector<FrameEntry> list;
    std::int32_t next = 0;
    EXPECT_NE(ImportError(file, list, next).find("no GIF, WebP or PNG"), std::string::npos);
}

} // namespace
