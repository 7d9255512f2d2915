// The composer's core without windows: the animation model's list edits, composition on the canvas,
// the delay rules and Save GIF's engine checked through giflib.
#include "tests/composer/gif_oracle.h"

#include "composer/animation_model.h"
#include "composer/composition.h"
#include "composer/gif_import.h"
#include "composer/gif_save.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "gif/gif_animation.h"
#include "gif/gif_exception.h"
#include "tests/gif/code_stream.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// A model over a workspace of its own, holding entries A (1, 2), B (3, 4), C (5, 6):
// frames 0, 1, 2 of one-pixel pictures.
class ListEdits : public testing::Test {
protected:
    // store().add returns the frame numbers 0, 1 and 2 in turn, and append gives them offsets (1,
    // 2), (3, 4) and (5, 6).
    void SetUp() override {
        ASSERT_TRUE(ws_.open());
        for (int i = 0; i < 3; ++i) model_.append(model_.store().add(Raster(1, 1, PixelFormat::Bgr24)), 2 * i + 1, 2 * i + 2);
    }
    // Members are built in declaration order: the folder, then the workspace inside it, then the
    // model that uses the workspace.
    test::TempDir dir_;
    Workspace ws_{dir_.path() / "kvltemp", BmpFrameFiles()};
    AnimationModel model_{ws_};
};

} // namespace

// ---- the animation's list edits ----

TEST_F(ListEdits, InsertionRulePutsTheFrameAtThePositionAndAppendsALabel) {
    // The new frame, numbered 3, goes in at position 1 with offsets 0, 0. Labels follow positions,
    // so only "Image 4" is new.
    model_.insert(1, model_.store().add(Raster(1, 1, PixelFormat::Bgr24)));
    EXPECT_EQ(model_.numbers(), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_EQ(model_.offsetsX(), (std::vector<int>{1, 0, 3, 5}));
    EXPECT_EQ(model_.offsetsY(), (std::vector<int>{2, 0, 4, 6}));
    EXPECT_EQ(model_.labels(), (QStringList{"Image 1", "Image 2", "Image 3", "Image 4"}));
}

TEST_F(ListEdits, DuplicatePutsTheCopyFirstWithItsOffsetsAndLabelsWithoutSpaces) {
    // The copy takes the new number 3 and the original's offsets (1, 2), and goes in front of the
    // original. Every label is renumbered in the spaceless form.
    model_.duplicate(0);
    EXPECT_EQ(model_.numbers(), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(model_.offsetsX(), (std::vector<int>{1, 1, 3, 5}));
    EXPECT_EQ(model_.offsetsY(), (std::vector<int>{2, 2, 4, 6}));
    EXPECT_EQ(model_.labels(), (QStringList{"Image1", "Image2", "Image3", "Image4"}));
    model_.append(model_.store().add(Raster(1, 1, PixelFormat::Bgr24))); // later rows count on with the usual label
    EXPECT_EQ(model_.labels().last(), QString("Image 5"));
}

TEST_F(ListEdits, SwapKeepsLabelsAndRemoveDropsTheLastLabel) {
    // Numbers and offsets move with the swap while labels stay by position. After remove(0) only
    // two rows remain, so remove(2) and entry(-1) are out of range and throw.
    model_.swap(1, 0);
    EXPECT_EQ(model_.numbers(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(model_.offsetsX(), (std::vector<int>{3, 1, 5}));
    EXPECT_EQ(model_.labels(), (QStringList{"Image 1", "Image 2", "Image 3"}));
    model_.remove(0);
    EXPECT_EQ(model_.numbers(), (std::vector<int>{0, 2}));
    EXPECT_EQ(model_.labels(), (QStringList{"Image 1", "Image 2"}));
    EXPECT_THROW(model_.remove(2), KelvoraError);
    EXPECT_THROW(model_.entry(-1), KelvoraError);
}

// ---- composition ----

TEST(Composition, StretchFillsTheCanvasWithNoBackground) {
    // With the stretch flag set, the 50 x 50 frame is scaled to the whole 200 x 100 canvas, so the
    // offsets 77, 77 play no part and the red background never shows.
    const Raster frame = test::MakeSolid(50, 50, MakeRgb(10, 200, 30));
    Raster canvas;
    ComposePicture(frame, 77, 77, {200, 100, MakeRgb(255, 0, 0), true}, canvas);
    ASSERT_EQ(canvas.width(), 200);
    ASSERT_EQ(canvas.height(), 100);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 200; x += 9) ASSERT_EQ(canvas.pixelColor(x, y), MakeRgb(10, 200, 30)) << x << "," << y;
}

// An offset of -25 moves frame pixel (x + 25, y + 25) to canvas (x, y), so only a 25 x 25 corner
// covers the canvas and everything else is background.
TEST(Composition, NegativeOffsetShowsTheLowerRightQuarterAtTheTopLeft) {
    const Raster frame = test::MakePattern(50, 50, 3);
    Raster canvas;
    const Rgb bg = MakeRgb(1, 2, 3);
    ComposePicture(frame, -25, -25, {100, 100, bg, false}, canvas);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const Rgb want = (x < 25 && y < 25) ? frame.pixelColor(x + 25, y + 25) : bg;
            ASSERT_EQ(canvas.pixelColor(x, y), want) << x << "," << y;
        }
}

// At offset (1, 1) the frame covers canvas x 1 to 4 and y 1 to 2. Its row 1 of index 5 lands on
// canvas row 2. Its row 0 keeps index 0, which the palette makes black. (0, 0) and (5, 3) lie
// outside the frame.
TEST(Composition, PaletteFramesAreDrawnInTheirColours) {
    Raster frame(4, 2, PixelFormat::Indexed8);
    frame.palette() = std::vector<Rgb>(256, kBlack);
    frame.palette()[5] = MakeRgb(9, 8, 7);
    for (int x = 0; x < 4; ++x) frame.setPixelIndex(x, 1, 5);
    Raster canvas;
    ComposePicture(frame, 1, 1, {6, 4, kWhite, false}, canvas);
    EXPECT_EQ(canvas.pixelColor(1, 2), MakeRgb(9, 8, 7));
    EXPECT_EQ(canvas.pixelColor(1, 1), kBlack);
    EXPECT_EQ(canvas.pixelColor(0, 0), kWhite);
    EXPECT_EQ(canvas.pixelColor(5, 3), kWhite);
}

// A 0 x 0 canvas gets no pixels even with stretching on.
TEST(Composition, EmptyCanvasStaysEmpty) {
    Raster canvas;
    ComposePicture(test::MakePattern(8, 8), 0, 0, {0, 0, kWhite, true}, canvas);
    EXPECT_TRUE(canvas.empty());
}

// ---- delay ----

struct DelayCase {
    const char* text;
    int ms;
    bool valid;
    int hundredths;
};
class DelayRules : public testing::TestWithParam<DelayCase> {};
// The rows show the rules: 45 ms becomes 4 hundredths, so the half is dropped; 40 to 5000 ms are
// valid, so 39 and 5001 are not; text that is empty or not a number gives 500 ms, which is 50
// hundredths; "-100" parses but is invalid.
TEST_P(DelayRules, TextToMillisecondsToHundredths) {
    const DelayCase& c = GetParam();
    const int ms = ParseDelayText(QString::fromLatin1(c.text));
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(GifDelayValid(ms), c.valid);
    if (c.valid) {
        EXPECT_EQ(DelayHundredths(ms), c.hundredths);
    }
}
INSTANTIATE_TEST_SUITE_P(Delays, DelayRules,
                         testing::Values(DelayCase{"45", 45, true, 4}, DelayCase{"5000", 5000, true, 500},
                                         DelayCase{"40", 40, true, 4}, DelayCase{"39", 39, false, 0},
                                         DelayCase{"5001", 5001, false, 0}, DelayCase{"abc", 500, true, 50},
                                         DelayCase{"", 500, true, 50}, DelayCase{"-100", -100, false, 0}));

// ---- Save GIF's engine ----

class SaveEngine : public testing::Test {
protected:
    void SetUp() override {
        ws_ = std::make_unique<Workspace>(dir_.path() / "kvltemp", BmpFrameFiles());
        ASSERT_TRUE(ws_->open());
    }
    // Writes frame files and returns their entries.
    std::vector<FrameEntry> frames(const std::vector<Raster>& pictures) {
        std::vector<FrameEntry> out;
        for (const Raster& p : pictures) {
            ws_->writeFrame(FrameKind::Animation, next_, p);
            out.push_back({next_++, 0, 0});
        }
        return out;
    }
    test::TempDir dir_;
    std::unique_ptr<Workspace> ws_;
    int next_ = 0;
};

// A GIF of more images than Import GIF reads back could not be opened again: the save
// refuses it before composing anything, plain and optimised alike.
TEST_F(SaveEngine, RefusesMoreImagesThanImportReadsBack) {
    // A single frame file, referred to kMaxGifImages + 1 times, is enough because the count is
    // refused with ArgumentError before any frame is read or composed.
    const std::vector<FrameEntry> entries(std::size_t(kMaxGifImages) + 1, frames({test::MakePattern(8, 8, 1)})[0]);
    const CanvasParams params{8, 8, MakeRgb(0, 0, 0), false};
    for (bool optimize : {false, true}) {
        GifSaveOptions o;
        o.optimize = optimize;
        EXPECT_THROW(BuildAnimatedGif(*ws_, entries, params, o), ArgumentError) << optimize;
    }
}

// Widths of 61 to 67 on a 64-wide canvas, together with offsets -9 and 13, make the frames clip at
// different edges. The output of 1 thread is compared byte for byte with the output of 2, 3 and 8
// threads.
TEST_F(SaveEngine, BytesDoNotDependOnTheThreadCount) {
    std::vector<Raster> pics;
    for (int i = 0; i < 7; ++i) pics.push_back(test::MakePattern(61 + i, 47, unsigned(i + 1)));
    std::vector<FrameEntry> entries = frames(pics);
    entries[2].offX = -9;
    entries[5].offY = 13;
    const CanvasParams params{64, 50, MakeRgb(20, 40, 60), false};
    GifSaveOptions o;
    o.delayHundredths = 7;
    o.threads = 1;
    const auto sequential = BuildAnimatedGif(*ws_, entries, params, o);
    for (int t : {2, 3, 8}) {
        o.threads = t;
        EXPECT_EQ(BuildAnimatedGif(*ws_, entries, params, o), sequential) << t << " threads";
    }
    // A plain sequential save: each composed canvas handed to the document as it is.
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    // Indexing pics by frame number works because this test's frame files are numbered from 0 in
    // picture order.
    for (const FrameEntry& e : entries) {
        Raster canvas;
        ComposePicture(pics[std::size_t(e.number)], e.offX, e.offY, params, canvas);
        AddAnimationFrame(*doc, canvas, 7);
    }
    MemoryStream plain;
    doc->saveToStream(plain);
    EXPECT_EQ(plain.data(), sequential);
}

// Pictures handed over one by one from a thread of their own (a video read forward) save
// as the same pictures from frame files do, plain (written as they are done) and
// optimised, on the pictures' own canvas, a larger one, and stretched.
TEST_F(SaveEngine, PicturesFromAProducerSaveAsFrameFilesDo) {
    std::vector<Raster> pics;
    for (int i = 0; i < 9; ++i) pics.push_back(test::MakePattern(40, 30, unsigned(i % 4 + 1)));
    const std::vector<FrameEntry> entries = frames(pics);
    struct Row {
        const char* name;
        CanvasParams params;
        bool optimize;
        int threads;
    };
    const Row rows[] = {{"plain", {40, 30, kWhite, false}, false, 0},
                        {"plain_one_thread", {40, 30, kWhite, false}, false, 1},
                        {"larger_canvas", {52, 33, MakeRgb(20, 40, 60), false}, false, 3},
                        {"stretched", {23, 51, kWhite, true}, false, 2},
                        {"optimised", {40, 30, kWhite, false}, true, 0},
                        {"optimised_larger_canvas", {52, 33, MakeRgb(20, 40, 60), false}, true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GifSaveOptions o;
        o.delayHundredths = 9;
        o.optimize = row.optimize;
        o.threads = row.threads;
        const std::vector<std::uint8_t> expected = BuildAnimatedGif(*ws_, entries, row.params, o);
        int progress = 0;
        GifSaveHooks hooks;
        hooks.progress = [&](int i) { EXPECT_EQ(i, progress++); };
        MemoryStream out;
        out.writeBuffer("xy", 2); // the file may start anywhere in the stream
        SaveAnimatedGifFrom(
            [&](const std::function<bool(Raster&&)>& put) {
                for (const Raster& p : pics)
                    if (!put(Raster(p))) return;
            },
            row.params, o, out, hooks);
        EXPECT_EQ(progress, int(pics.size()));
        ASSERT_GT(out.data().size(), 2u);
        EXPECT_EQ(std::vector<std::uint8_t>(out.data().begin() + 2, out.data().end()), expected);
    }
    // A producer that fails after some pictures: the save raises its error.
    MemoryStream out;
    EXPECT_THROW(SaveAnimatedGifFrom(
                     [&](const std::function<bool(Raster&&)>& put) {
                         put(Raster(pics[0]));
                         throw KelvoraError("decoder gave up");
                     },
                     {40, 30, kWhite, false}, {}, out),
                 KelvoraError);
    EXPECT_THROW(SaveAnimatedGifFrom([](const std::function<bool(Raster&&)>&) {}, {40, 30, kWhite, false}, {}, out),
                 GifError);
}

// Every frame covers the whole 32 x 24 canvas from left 0, whatever the picture's size. Only the
// first frame carries the 0xFF application extension, the loop, ahead of its 0xF9 graphic control
// extension. Its pixels must equal ReduceCanvas applied to the same composed canvas, and a loop
// count of 0 means forever.
TEST_F(SaveEngine, GiflibSeesLoopOnFirstFrameOnlyDelaysAndTheReducedCanvas) {
    const std::vector<Raster> pics{test::MakePattern(30, 20, 1), test::MakePattern(20, 30, 2),
                                    test::MakePattern(40, 40, 3)};
    std::vector<FrameEntry> entries = frames(pics);
    entries[1].offX = 5;
    entries[1].offY = -3;
    const CanvasParams params{32, 24, MakeRgb(200, 10, 10), false};
    GifSaveOptions o;
    o.delayHundredths = 12;
    const test::DecodedGif gif = test::DecodeWithGiflib(BuildAnimatedGif(*ws_, entries, params, o));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.screenWidth, 32);
    EXPECT_EQ(gif.screenHeight, 24);
    ASSERT_EQ(gif.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const test::DecodedFrame& f = gif.frames[std::size_t(i)];
        EXPECT_EQ(f.loop, i == 0);
        EXPECT_EQ(f.delay, 12);
        const std::vector<int> codes = i == 0 ? std::vector<int>{0xFF, 0xF9} : std::vector<int>{0xF9};
        EXPECT_EQ(f.extensionCodes, codes);
        EXPECT_EQ(f.left, 0);
        EXPECT_EQ(f.width, 32);
        Raster canvas;
        ComposePicture(pics[std::size_t(i)], entries[std::size_t(i)].offX, entries[std::size_t(i)].offY, params, canvas);
        EXPECT_EQ(f.rgb, test::PaletteRgb(ReduceCanvas(canvas))) << "frame " << i;
    }
    EXPECT_EQ(gif.frames[0].loopCount, 0);
}

// The frames come out blue, green, red, the reverse of the entries. The loop goes on the first
// frame written, and progress still counts up 0, 1, 2.
TEST_F(SaveEngine, BackwardWritesTheLastFirstWithTheLoopOnIt) {
    const std::vector<Raster> pics{test::MakeSolid(8, 8, MakeRgb(255, 0, 0)), test::MakeSolid(8, 8, MakeRgb(0, 255, 0)),
                                    test::MakeSolid(8, 8, MakeRgb(0, 0, 255))};
    const std::vector<FrameEntry> entries = frames(pics);
    GifSaveOptions o;
    o.backward = true;
    std::vector<int> progress;
    GifSaveHooks hooks;
    hooks.progress = [&](int i) { progress.push_back(i); };
    const test::DecodedGif gif = test::DecodeWithGiflib(BuildAnimatedGif(*ws_, entries, {8, 8, kWhite, false}, o, hooks));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 3u);
    const std::uint8_t want[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::vector<std::uint8_t>(gif.frames[std::size_t(i)].rgb.begin(), gif.frames[std::size_t(i)].rgb.begin() + 3),
                  std::vector<std::uint8_t>(want[i], want[i] + 3));
    EXPECT_TRUE(gif.frames[0].loop);
    EXPECT_FALSE(gif.frames[2].loop);
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2})); // count - i - 1 for i = 2, 1, 0
}

TEST_F(SaveEngine, MissingFramesAreLeftOutAndTheLoopGoesToTheFirstWritten) {
    std::vector<FrameEntry> entries = frames({test::MakeSolid(4, 4, kBlack), test::MakeSolid(4, 4, kWhite)});
    // Number 500 has no frame file, so that entry is skipped. The black frame is written first and
    // takes the loop extension.
    entries.insert(entries.begin(), FrameEntry{500, 0, 0}); // no file
    const test::DecodedGif gif = test::DecodeWithGiflib(BuildAnimatedGif(*ws_, entries, {4, 4, kWhite, false}, {}));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames[0].loop);
    EXPECT_EQ(gif.frames[0].rgb[0], 0);
}

TEST_F(SaveEngine, OneFrameCarriesBothExtensions) {
    const test::DecodedGif gif =
        test::DecodeWithGiflib(BuildAnimatedGif(*ws_, frames({test::MakePattern(9, 5)}), {9, 5, kWhite, false}, {}));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].extensionCodes, (std::vector<int>{0xFF, 0xF9}));
    // With default options the delay comes out as 50 hundredths.
    EXPECT_EQ(gif.frames[0].delay, 50);
}

// The only entry has no file, so nothing is composed and the save ends in a GifError with this
// exact text.
TEST_F(SaveEngine, NothingToWriteIsRefused) {
    try {
        BuildAnimatedGif(*ws_, {FrameEntry{42, 0, 0}}, {4, 4, kWhite, false}, {});
        FAIL() << "no error";
    } catch (const GifError& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
}

TEST_F(SaveEngine, FileLayoutOfTheHeaderAndFirstFrame) {
    // The delay 0x0102 appears little-endian as 02 01 in the graphic control extension. Screen
    // byte 0x77 sets no global colour table flag. The descriptor's 0x87 declares a local table of
    // 2^(7+1) = 256 colours, 768 bytes, so the LZW minimum code size comes right after it. The
    // NETSCAPE2.0 block stores loop count 0, meaning forever, and the file ends with trailer 0x3B.
    const auto bytes = BuildAnimatedGif(*ws_, frames({test::MakePattern(3, 2)}), {3, 2, kWhite, false},
                                        GifSaveOptions{0x0102, false, 1});
    const std::vector<std::uint8_t> head{'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x77, 0, 0,
                                         0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                         0x03, 0x01, 0x00, 0x00, 0x00,
                                         0x21, 0xF9, 0x04, 0x00, 0x02, 0x01, 0x00, 0x00,
                                         0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x87};
    ASSERT_GT(bytes.size(), head.size() + 768);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(head.size())), head);
    EXPECT_EQ(bytes[head.size() + 768], 8); // minimum code size
    EXPECT_EQ(bytes.back(), 0x3B);
}

// ---- Import GIF's engine ----

namespace {
// An 8 x 8 GIF of four colours whose images hold these code streams (2-bit code size).
std::vector<std::uint8_t> GifOfImages(const std::vector<std::vector<int>>& codeStreams) {
    std::vector<std::uint8_t> f = {'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0x81, 0, 0};
    for (int c : {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}) f.push_back(std::uint8_t(c));
    for (const std::vector<int>& codes : codeStreams) {
        for (int b : {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0}) f.push_back(std::uint8_t(b));
        test::GifCodeWriter w(2);
        for (int c : codes) w.put(c);
        const std::vector<std::uint8_t> block = w.block();
        f.insert(f.end(), block.begin(), block.end());
    }
    f.push_back(0x3B);
    return f;
}
const std::vector<int> kGoodImage = {4, 1, 6, 6, 2, 5};    // a few pixels, then the end code
const std::vector<int> kCircularImage = {4, 0, 7, 1, 7, 5}; // an entry that is its own prefix
} // namespace

// Reuses the save fixture's workspace and its frame-file helper.
class ImportEngine : public SaveEngine {};

// With next at 5, the three good images are written as frames 5 to 7 before the fourth image
// fails. The check covers 5 to 8 to show that none of them is left.
TEST_F(ImportEngine, AFailureAfterFramesWereWrittenLeavesNoFrameFilesAndAnUnchangedList) {
    // Frame files are written while later images still decode: when one of those fails,
    // the files already written go again and the list and numbers stay as they were.
    const std::filesystem::path gif = dir_.path() / "late.gif";
    test::WriteAll(gif, GifOfImages({kGoodImage, kGoodImage, kGoodImage, kCircularImage}));
    std::vector<FrameEntry> list;
    CanvasParams params;
    std::int32_t next = 5;
    EXPECT_THROW(ImportGifFile(*ws_, gif, list, params, next), GifError);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(next, 5);
    for (int n = 5; n < 9; ++n) EXPECT_FALSE(ws_->exists(FrameKind::Animation, n)) << n;
}

// Numbers follow on from next: 5, 6 and 7, leaving next at 8. The callback runs once per frame,
// and the canvas width is taken from the GIF's 8-pixel screen.
TEST_F(ImportEngine, FramesTakeConsecutiveNumbersFromTheNextOne) {
    const std::filesystem::path gif = dir_.path() / "three.gif";
    test::WriteAll(gif, GifOfImages({kGoodImage, kGoodImage, kGoodImage}));
    std::vector<FrameEntry> list;
    CanvasParams params;
    std::int32_t next = 5;
    int calls = 0;
    ImportGifFile(*ws_, gif, list, params, next, [&] { ++calls; });
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(next, 8);
    EXPECT_EQ(calls, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[std::size_t(i)].number, 5 + i);
        EXPECT_TRUE(ws_->exists(FrameKind::Animation, 5 + i));
    }
    EXPECT_EQ(params.width, 8);
}
