// The AVI export without windows, with ffprobe and ffmpeg as the oracle: the stream's
// values for each compressor, every frame decoded back pixel for pixel for the lossless
// ones, and the ways an export ends early without touching an earlier file.
#include "tests/avi/avi_oracle.h"

#include "composer/avi_export.h"
#include "core/errors.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/picture_loader.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"
#include "video/avi_writer.h"

#include <gtest/gtest.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// The canvas the export should write, built pixel by pixel: the background, and the
// picture's pixels where it covers the canvas from (0, 0).
Raster Expected(const Raster* picture, int width, int height, Rgb background) {
    // The canvas is Bgr24, three bytes per pixel with blue first, which is the order the byte
    // writes below fill.
    Raster r(width, height, PixelFormat::Bgr24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A pixel takes the picture's colour only when a picture is given and (x, y) lies
            // inside it. A null picture, as for a frame with no file, leaves the whole canvas in
            // the background colour. Example: a 20×10 picture on a 33×17 canvas colours x 0..19
            // and y 0..9, and the rest stays background.
            const Rgb c = picture && x < picture->width() && y < picture->height() ? picture->pixelColor(x, y) : background;
            std::uint8_t* p = r.scanLine(y) + 3 * x;
            p[0] = BlueOf(c);
            p[1] = GreenOf(c);
            p[2] = RedOf(c);
        }
    return r;
}

// A workspace holding animation frames.
struct FrameFolder {
    test::TempDir dir;
    // Members are built in declaration order, so dir exists before the workspace is placed under
    // it.
    Workspace ws{dir.path() / "kvltemp", BmpFrameFiles()};
    // A failed open is reported, but the test goes on from here.
    FrameFolder() { EXPECT_TRUE(ws.open()); }
    // The number given here is the one a FrameEntry later names to pick this picture.
    void add(int number, const Raster& picture) { ws.writeFrame(FrameKind::Animation, number, picture); }
};

// The hooks always answer the compressor question with the given id and quality, so no dialog is
// waited for. The lambda copies its arguments, so the hooks outlive them. The other hooks stay at
// their defaults.
AviExportHooks Choose(const std::string& id, int quality = kDefaultAviQuality) {
    AviExportHooks hooks;
    hooks.chooseCompressor = [=] { return std::optional<AviCompressorChoice>(AviCompressorChoice{id, quality}); };
    return hooks;
}

// An id the linked FFmpeg lacks has no entry; the parameterised tests turn that into a skip.
bool Available(const std::string& id) { return FindAviCompressor(id) != nullptr; }

} // namespace

TEST(AviCompressors, FullFramesComeFirstAndTheRequiredEncodersAreOffered) {
    const std::vector<AviCompressor>& list = AviCompressors();
    ASSERT_FALSE(list.empty());
    // The uncompressed choice must head the list and has no quality setting. The encoder ids after
    // it are checked by lookup, not by position.
    EXPECT_EQ(list.front().id, "full");
    EXPECT_EQ(list.front().name, "Full frames (uncompressed)");
    EXPECT_FALSE(list.front().hasQuality);
    // The Debian FFmpeg has all of these.
    for (const char* id : {"mjpeg", "mpeg4", "ffv1", "h264"}) EXPECT_TRUE(Available(id)) << id;
    EXPECT_TRUE(FindAviCompressor("mjpeg")->hasQuality);
    EXPECT_FALSE(FindAviCompressor("ffv1")->hasQuality);
}

// ---- the stream's values, per compressor ----

struct StreamCase {
    const char* name;
    const char* compressor;
    // Milliseconds per frame. The expected rate is 1000 divided by it with the remainder dropped:
    // 300 ms gives 3/1, 600 ms gives 1/1 and 40 ms gives 25/1.
    int delay;
    int width, height;
    const char* codec;     // what ffprobe names it
    const char* frameRate; // 1000 div delay, over 1
};

class AviStream : public testing::TestWithParam<StreamCase> {};

TEST_P(AviStream, CarriesTheCodecRateSizeAndOnlyKeyFrames) {
    KV_REQUIRE_TOOL("ffprobe");
    const StreamCase& c = GetParam();
    if (!Available(c.compressor)) GTEST_SKIP() << c.compressor << " is not in this FFmpeg";
    FrameFolder f;
    std::vector<FrameEntry> entries;
    for (int i = 0; i < 4; ++i) {
        // Each picture is i pixels wider and one row shorter than the canvas. The probed size must
        // therefore come from the canvas arguments, not from the pictures.
        f.add(i, test::MakePattern(c.width + i, c.height - 1, unsigned(i + 1)));
        entries.push_back({i, 0, 0});
    }
    const fs::path out = f.dir / "clip.avi";
    const ListAviFrames frames(f.ws, entries, c.width, c.height, MakeRgb(10, 20, 30), false);
    ASSERT_EQ(ExportAvi(out, frames, c.delay, Choose(c.compressor)), AviExportResult::Written);
    const test::ProbedAvi p = test::ProbeAvi(out);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.codec, c.codec);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.frameRate, c.frameRate);
    // Four frames go in, and every packet must be a key frame.
    EXPECT_EQ(p.frames, 4);
    EXPECT_EQ(p.keyPackets, 4);
}

// Sizes of 33×17 make both dimensions odd, and the same compressors are also run at 64×48.
INSTANTIATE_TEST_SUITE_P(
    Compressors, AviStream,
    testing::Values(StreamCase{"full_40ms", "full", 40, 33, 17, "rawvideo", "25/1"},
                    StreamCase{"mjpeg_300ms", "mjpeg", 300, 64, 48, "mjpeg", "3/1"},
                    StreamCase{"mjpeg_odd_size", "mjpeg", 500, 33, 17, "mjpeg", "2/1"},
                    StreamCase{"mpeg4_500ms_odd_size", "mpeg4", 500, 33, 17, "mpeg4", "2/1"},
                    StreamCase{"h264_600ms", "h264", 600, 64, 48, "h264", "1/1"},
                    StreamCase{"h264_odd_size", "h264", 1000, 33, 17, "h264", "1/1"},
                    StreamCase{"ffv1_1000ms", "ffv1", 1000, 64, 48, "ffv1", "1/1"},
                    StreamCase{"huffyuv_odd_size", "huffyuv", 300, 33, 17, "huffyuv", "3/1"},
                    StreamCase{"utvideo_40ms", "utvideo", 40, 64, 48, "utvideo", "25/1"}),
    [](const testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

TEST(AviStream, FullFramesAreBottomUpDibRowsWithAPositiveHeight) {
    FrameFolder f;
    f.add(0, test::MakePattern(5, 3));
    const fs::path out = f.dir / "dib.avi";
    const ListAviFrames frames(f.ws, {{0, 0, 0}}, 5, 3, kWhite, false);
    ASSERT_EQ(ExportAvi(out, frames, 500, Choose("full")), AviExportResult::Written);
    const std::vector<std::uint8_t> bytes = test::ReadAll(out);
    const std::string text(bytes.begin(), bytes.end());
    // The text search finds the first "strf" chunk. Its tag and four-byte size take eight bytes,
    // so the bitmap header starts at strf + 8.
    const std::size_t strf = text.find("strf");
    ASSERT_NE(strf, std::string::npos);
    // Reads four bytes little-endian. The top byte is widened to 32 bits unsigned before the shift
    // by 24, so a value of 0x80 or more cannot overflow a signed int.
    auto le32 = [&](std::size_t at) {
        return std::int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(le32(strf + 8), 40);  // header size
    EXPECT_EQ(le32(strf + 12), 5);  // width
    EXPECT_EQ(le32(strf + 16), 3);  // height, positive: bottom-up
    // The low half is the plane count and the high half the bits per pixel: one plane of 24 bits.
    EXPECT_EQ(le32(strf + 20) & 0xFFFF, 1);
    EXPECT_EQ(le32(strf + 20) >> 16, 24);
    EXPECT_EQ(le32(strf + 24), 0);  // no compression
    // The one frame: rows of 16 bytes (15 padded to 32 bits), the bottom row first.
    const std::size_t data = text.find("00dc", text.find("movi")); // the muxer tags every video chunk "dc"
    ASSERT_NE(data, std::string::npos);
    // Five pixels at three bytes make 15 bytes, padded to 16; three rows make 48.
    EXPECT_EQ(le32(data + 4), 16 * 3);
    const Raster picture = test::MakePattern(5, 3);
    // The first stored row must equal row 2, the last of the picture's three rows.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + long(data + 8), bytes.begin() + long(data + 8 + 15)),
              std::vector<std::uint8_t>(picture.scanLine(2), picture.scanLine(2) + 15));
}

// ---- every frame decoded back (lossless compressors) ----

struct PixelCase {
    const char* name;
    const char* compressor;
    int width, height;
    bool pumped;  // encoded on a worker while this thread waits, as the window does
    int threads;  // composition workers
};

class AviPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(AviPixels, BackwardOrderAtTheOriginWithMissingFramesAsBackground) {
    KV_REQUIRE_TOOL("ffmpeg");
    const PixelCase& c = GetParam();
    FrameFolder f;
    // big is 40 pixels wider and 30 taller than the canvas, so it is cut off at the right and the
    // bottom. a is smaller, so background surrounds it.
    const Raster a = test::MakePattern(20, 10, 1), big = test::MakePattern(c.width + 40, c.height + 30, 3);
    f.add(1, a);
    f.add(3, big); // frame 2 has no file
    // The offsets (30, 30) and (-5, -5) would move the pictures. The expected rasters all start at
    // (0, 0), so the export must ignore them.
    const std::vector<FrameEntry> entries{{1, 30, 30}, {2, 0, 0}, {3, -5, -5}};
    const Rgb background = MakeRgb(200, 100, 50);
    const ListAviFrames frames(f.ws, entries, c.width, c.height, background, true);
    AviExportHooks hooks = Choose(c.compressor);
    std::vector<int> progress;
    // Records each progress count. The last must be 3, and the counts must never go down.
    hooks.progress = [&](int written) { progress.push_back(written); };
    // Only the pumped cases set whileWaiting; an empty body is enough for that.
    if (c.pumped) hooks.whileWaiting = [] {};
    const fs::path out = f.dir / "pixels.avi";
    ASSERT_EQ(ExportAvi(out, frames, 100, hooks, c.threads), AviExportResult::Written);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 3);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    const std::vector<Raster> decoded = test::DecodeAvi(out, c.width, c.height);
    ASSERT_EQ(decoded.size(), 3u);
    // "backward": C, B, A; offsets never applied.
    EXPECT_TRUE(decoded[0].samePixels(Expected(&big, c.width, c.height, background)));
    EXPECT_TRUE(decoded[1].samePixels(Expected(nullptr, c.width, c.height, background)));
    EXPECT_TRUE(decoded[2].samePixels(Expected(&a, c.width, c.height, background)));
}

// The cases cover full and ffv1, odd and even sizes, pumped and inline runs, and one or two
// workers.
INSTANTIATE_TEST_SUITE_P(
    Lossless, AviPixels,
    testing::Values(PixelCase{"full_odd_size_pumped", "full", 33, 17, true, 2},
                    PixelCase{"full_inline", "full", 64, 48, false, 1},
                    PixelCase{"ffv1_odd_size_inline", "ffv1", 33, 17, false, 1},
                    PixelCase{"ffv1_pumped", "ffv1", 64, 48, true, 2}),
    [](const testing::TestParamInfo<PixelCase>& i) { return std::string(i.param.name); });

TEST(AviFolder, PicturesInOrderAndAVanishedFileAsBackground) {
    KV_REQUIRE_TOOL("ffmpeg");
    test::TempDir dir;
    const Raster a = test::MakePattern(10, 8, 5), b = test::MakePattern(30, 4, 6);
    SaveBitmapFile(dir / "a.bmp", a);
    SaveBitmapFile(dir / "b.bmp", b);
    // Frames follow the list's order. gone.bmp is never written, so its frame is all background. b
    // is wider than the 16×12 canvas and is cut off; a is smaller.
    const FolderAviFrames frames({dir / "b.bmp", dir / "gone.bmp", dir / "a.bmp"}, 16, 12, kWhite);
    const fs::path out = dir / "folder.avi";
    ASSERT_EQ(ExportAvi(out, frames, 40, Choose("ffv1")), AviExportResult::Written);
    const std::vector<Raster> decoded = test::DecodeAvi(out, 16, 12);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_TRUE(decoded[0].samePixels(Expected(&b, 16, 12, kWhite)));
    EXPECT_TRUE(decoded[1].samePixels(Expected(nullptr, 16, 12, kWhite)));
    EXPECT_TRUE(decoded[2].samePixels(Expected(&a, 16, 12, kWhite)));
}

// ---- exports that end early ----

TEST(AviFailures, NoFileIsLeftAndAnEarlierFileStaysAsItWas) {
    test::TempDir dir;
    SaveBitmapFile(dir / "good.bmp", test::MakePattern(8, 8));
    // A file that stops after a few header bytes, so loading it must fail.
    test::WriteAll(dir / "damaged.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2});
    std::string loaderError;
    // The loader's own message is caught first, so that the export case below can expect exactly
    // that text.
    try {
        Raster r;
        PictureLoader().loadFromFile(dir / "damaged.png", r);
    } catch (const LoadError& e) {
        loaderError = e.what();
    }
    ASSERT_FALSE(loaderError.empty());
    // A plain file where the target's folder should be, so creating x.avi under it fails.
    test::WriteAll(dir / "not-a-folder", {7});

    struct Case {
        const char* name;
        std::vector<fs::path> files;
        int width;
        int delay;
        fs::path target;
        bool chooses;          // false: the compressor choice is cancelled
        std::string error;     // empty: ends silently
    };
    // Before each case keep.avi is written with {1, 2, 3}. The check afterwards shows whether the
    // export touched it.
    const fs::path keep = dir / "keep.avi";
    const Case cases[] = {
        {"cancelled compressor choice", {dir / "good.bmp"}, 8, 500, keep, false, ""},
        {"damaged picture ends with the loader's error", {dir / "good.bmp", dir / "damaged.png"}, 8, 500, keep, true,
         loaderError},
        {"unwritable folder", {dir / "good.bmp"}, 8, 500, dir / "not-a-folder" / "x.avi", true, "unable to create AVI file"},
        {"delay beyond 1000 ms", {dir / "good.bmp"}, 8, 2000, keep, true,
         "The frame delay should be 40...1000 millisecond.\r\nPut the correct value."},
        {"no frame size", {dir / "good.bmp"}, 0, 500, keep, true, "Cannot write AVI file: the frame size 0x8 is outside 1...10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteAll(keep, {1, 2, 3});
        // A new or leftover file shows up as a change in this listing.
        const std::vector<std::string> before = test::FolderNames(dir.path());
        const FolderAviFrames frames(c.files, c.width, 8, kWhite);
        AviExportHooks hooks = Choose("ffv1");
        // An empty optional is how a cancelled choice is answered.
        if (!c.chooses) hooks.chooseCompressor = [] { return std::optional<AviCompressorChoice>(); };
        hooks.whileWaiting = [] {};
        std::string error;
        // A case either returns Cancelled without throwing, leaving error empty, or throws. When
        // it throws, the Cancelled check is skipped and only the message is compared.
        try {
            EXPECT_EQ(ExportAvi(c.target, frames, c.delay, hooks), AviExportResult::Cancelled);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(test::ReadAll(keep), (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(test::FolderNames(dir.path()), before);
    }
}

TEST(AviFailures, AnEmptyListWritesNothing) {
    test::TempDir dir;
    // An empty list with an 8×8 canvas.
    const FolderAviFrames frames({}, 8, 8, kWhite);
    bool asked = false;
    AviExportHooks hooks;
    hooks.chooseCompressor = [&] {
        asked = true;
        return std::optional<AviCompressorChoice>();
    };
    // With no frames the export ends before asking for a compressor and creates no file.
    EXPECT_EQ(ExportAvi(dir / "empty.avi", frames, 500, hooks), AviExportResult::NothingToWrite);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(test::FolderNames(dir.path()).empty());
}

TEST(AviFailures, ADamagedFrameFileEndsTheListExportWhileTheWindowWaits) {
    FrameFolder f;
    for (int i = 0; i < 4; ++i) f.add(i, test::MakePattern(16, 8, unsigned(i + 1)));
    // Frame 2's stored file is overwritten with a few bytes, so reading it throws a LoadError
    // during the export.
    test::WriteAll(f.ws.storedName(FrameKind::Animation, 2), {'B', 'M', 1, 2, 3});
    const fs::path out = f.dir / "list.avi";
    // An earlier file at the target, which must keep its bytes after the failure.
    test::WriteAll(out, {4, 5, 6});
    const std::vector<std::string> before = test::FolderNames(f.dir.path());
    const ListAviFrames frames(f.ws, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 16, 8, kWhite, false);
    AviExportHooks hooks = Choose("mjpeg");
    int pumps = 0;
    hooks.whileWaiting = [&] { ++pumps; };
    EXPECT_THROW(ExportAvi(out, frames, 500, hooks), LoadError);
    // At least one pump means the export waited and called the hook before the error ended it.
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(test::ReadAll(out), (std::vector<std::uint8_t>{4, 5, 6}));
    EXPECT_EQ(test::FolderNames(f.dir.path()), before);
}
