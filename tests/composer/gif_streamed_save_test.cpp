// The optimised save written while its frames arrive: the frames held for the choice of
// the global table stay few on natural video, and the file is byte for byte the one of
// choosing the table over all frames at once and writing the whole document, whether the
// table is the first frame's colours, every colour, or none (the room kept for it then
// goes again), in memory or in a file, on any number of threads.
#include "composer/gif_shared_table.h"
#include "composer/gif_streamed_document.h"
#include "core/stream.h"
#include "core/worker_pool.h"
#include "gif/gif_animation.h"
#include "gif/gif_document.h"
#include "tests/gif/giflib_oracle.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace kv;

namespace {

// A frame of `colours` palette entries with random indices among the first `used`, and a
// transparent entry at the end when `holes`.
StoredFrame Frame(std::mt19937& rng, int left, int top, int w, int h, const std::vector<Rgb>& colours, bool holes) {
    StoredFrame f;
    f.left = left;
    f.top = top;
    f.picture.width = w;
    f.picture.height = h;
    f.picture.palette = colours;
    if (holes) {
        f.picture.transparentIndex = int(colours.size());
        f.picture.palette.push_back(kBlack);
    }
    const int entries = int(f.picture.palette.size());
    for (int k = 0; k < w * h; ++k) f.picture.indices.push_back(std::uint8_t(rng() % unsigned(entries)));
    return f;
}

std::vector<Rgb> RandomColours(std::mt19937& rng, int n) {
    std::vector<Rgb> c;
    while (int(c.size()) < n) {
        const Rgb colour = MakeRgb(std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()));
        if (std::find(c.begin(), c.end(), colour) == c.end()) c.push_back(colour);
    }
    return c;
}

std::vector<std::uint8_t> WrittenAtOnce(std::vector<StoredFrame> frames) {
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument();
    doc->header.colorMap.importPalette(ShareGlobalTable(frames, nullptr));
    for (std::size_t i = 0; i < frames.size(); ++i) AddStoredFrame(*doc, frames[i], std::uint16_t(i + 1));
    MemoryStream s;
    doc->saveToStream(s);
    return s.data();
}

// Written by StreamedOptimizedGif into `out`; `mostHeld` gets the most frames it held.
void WriteStreamed(const std::vector<StoredFrame>& frames, int threads, Stream& out, std::size_t& mostHeld) {
    JobPool pool(threads);
    StreamedOptimizedGif writer(out, pool.get(), pool.threads(), {}, AddStoredFrame);
    mostHeld = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        StoredFrame f = frames[i];
        writer.add(std::move(f), std::uint16_t(i + 1));
        mostHeld = std::max(mostHeld, writer.heldFrames());
    }
    writer.finish();
}

struct Clip {
    const char* name;
    std::vector<StoredFrame> frames;
    bool shared; // the file gets a global table
};

std::vector<Clip> Clips() {
    std::mt19937 rng(7);
    std::vector<Clip> clips;
    // A screen recording: a desktop of 12 colours, then small changes in its colours, some
    // with holes, and now and then one with a colour of its own.
    {
        const std::vector<Rgb> desktop = RandomColours(rng, 12);
        Clip c{"desktop colours", {Frame(rng, 0, 0, 64, 48, desktop, false)}, true};
        for (int i = 1; i < 30; ++i) {
            std::vector<Rgb> colours(desktop.begin() + i % 5, desktop.begin() + i % 5 + 6);
            if (i % 7 == 0) colours.push_back(MakeRgb(1, 2, std::uint8_t(i)));
            c.frames.push_back(Frame(rng, i, i / 2, 20, 10, colours, i % 2 == 0));
        }
        clips.push_back(std::move(c));
    }
    // Frames of a hundred colours each out of the same 120, fewer in the first: every
    // colour of the clip fits one table.
    {
        const std::vector<Rgb> all = RandomColours(rng, 120);
        Clip c{"every colour in one table", {Frame(rng, 0, 0, 40, 30, {all.begin(), all.begin() + 50}, false)}, true};
        for (int i = 1; i < 20; ++i) {
            const auto from = all.begin() + (i * 7) % 20;
            c.frames.push_back(Frame(rng, 0, 0, 40, 30, {from, from + 100}, i % 3 == 0));
        }
        clips.push_back(std::move(c));
    }
    // Grainy video: every frame a full palette of its own, nothing to share.
    {
        Clip c{"grain", {}, false};
        for (int i = 0; i < 12; ++i) c.frames.push_back(Frame(rng, 0, 0, 64, 48, RandomColours(rng, 255), i > 0));
        clips.push_back(std::move(c));
    }
    return clips;
}

} // namespace

TEST(StreamedOptimizedSave, WritesTheBytesOfChoosingTheTableOverAllFramesAtOnce) {
    test::TempDir dir;
    for (const Clip& clip : Clips()) {
        const std::vector<std::uint8_t> expected = WrittenAtOnce(clip.frames);
        const test::OracleGif decoded = test::GiflibDecode(expected);
        ASSERT_TRUE(decoded.ok) << clip.name << ": " << decoded.error;
        EXPECT_EQ(!decoded.globalMap.empty(), clip.shared) << clip.name;
        for (int threads : {1, 3}) {
            std::size_t held = 0;
            MemoryStream memory;
            memory.writeBuffer("lead", 4); // the document starts where the stream stands
            WriteStreamed(clip.frames, threads, memory, held);
            EXPECT_EQ(std::vector<std::uint8_t>(memory.data().begin() + 4, memory.data().end()), expected)
                << clip.name << ", " << threads << " threads, in memory";
            {
                FileStream file(dir / "out.gif", FileStream::Create);
                WriteStreamed(clip.frames, threads, file, held);
                file.flush();
            }
            EXPECT_EQ(test::ReadAll(dir / "out.gif"), expected) << clip.name << ", " << threads << " threads, in a file";
        }
    }
}

// Natural video holds the first frame only, however long the clip; a screen recording
// holds the frames that could index into the first frame's colours.
TEST(StreamedOptimizedSave, HoldsOnlyTheFramesThatMayMoveToTheGlobalTable) {
    std::mt19937 rng(11);
    std::vector<StoredFrame> grain;
    for (int i = 0; i < 200; ++i) grain.push_back(Frame(rng, 0, 0, 40, 30, RandomColours(rng, 200), i > 0));
    std::size_t held = 0;
    MemoryStream out;
    WriteStreamed(grain, 2, out, held);
    EXPECT_EQ(held, 1u);

    GlobalTableChooser chooser;
    const std::vector<Rgb> desktop = RandomColours(rng, 8);
    chooser.add(Frame(rng, 0, 0, 8, 8, desktop, false));
    for (int i = 0; i < 300; ++i) chooser.add(Frame(rng, 0, 0, 8, 8, RandomColours(rng, 3), true)); // colours of their own
    EXPECT_EQ(chooser.held(), 1u);
    for (int i = 0; i < 5; ++i) chooser.add(Frame(rng, 0, 0, 4, 4, {desktop[1], desktop[i]}, true));
    EXPECT_EQ(chooser.held(), 6u);
}
