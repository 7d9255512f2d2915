// Import GIF and Import as shown on hostile and damaged files: the frames written while the
// reader goes on, files the reader cannot make sense of, and budgets on what an import
// writes. Built with the sanitizers by ./test (and by hand with -DKELVORA_SANITIZE=thread).
#include "composer/composition.h"
#include "composer/gif_import.h"
#include "composer/gif_import_as_shown.h"
#include "core/errors.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "gif/gif_exception.h"
#include "tests/gif/giflib_oracle.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

const fs::path kRegressions = KV_REGRESSIONS;

class GifImport : public ::testing::Test {
protected:
    void SetUp() override {
        ws_ = std::make_unique<Workspace>(dir_.path() / "kvltemp", BmpFrameFiles());
        ASSERT_TRUE(ws_->open());
    }
    void TearDown() override { ws_->close(); }

    // The frame files in the workspace.
    int FilesWritten() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_.path() / "kvltemp"))
            if (e.is_regular_file()) ++n;
        return n;
    }

    test::TempDir dir_;
    std::unique_ptr<Workspace> ws_;
};

// Images without a table of their own show the first image's local table (no global one):
// the writer of the frame files must get it while the reader goes on appending images.
// Each imported frame holds the colours giflib gives its indices.
TEST_F(GifImport, ImagesOnTheFirstImagesTableImportWithItsColours) {
    {
        const char* name = "gif_import_race_3001_images_local_table_once.gif";
        const fs::path file = kRegressions / name;
        const test::OracleGif gif = test::GiflibDecode(test::ReadAll(file));
        ASSERT_TRUE(gif.ok) << name << ": " << gif.error;
        ASSERT_TRUE(gif.globalMap.empty()) << name;
        const std::vector<std::uint8_t>& firstMap = gif.images[0].localMap;
        ASSERT_FALSE(firstMap.empty()) << name;
        for (int run = 0; run < 3; ++run) {
            std::vector<FrameEntry> list;
            CanvasParams params;
            std::int32_t next = 0;
            ImportGifFile(*ws_, file, list, params, next);
            ASSERT_EQ(int(list.size()), int(gif.images.size())) << name;
            for (int i = 0; i < int(list.size()); ++i) {
                const test::OracleImage& image = gif.images[std::size_t(i)];
                const std::vector<std::uint8_t>& map = image.localMap.empty() ? firstMap : image.localMap;
                const std::optional<Raster> f = ws_->readFrame(FrameKind::Animation, list[std::size_t(i)].number);
                ASSERT_TRUE(f) << name << ", frame " << i;
                ASSERT_EQ(f->width(), image.width);
                ASSERT_EQ(f->height(), image.height);
                for (int y = 0; y < image.height; ++y)
                    for (int x = 0; x < image.width; ++x) {
                        const std::size_t k = image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] * 3u;
                        const Rgb want = k + 2 < map.size() ? MakeRgb(map[k], map[k + 1], map[k + 2]) : kBlack;
                        ASSERT_EQ(f->pixelColor(x, y), want) << name << ", frame " << i << " at " << x << "," << y;
                    }
            }
            for (int i = 0; i < int(list.size()); ++i) ws_->deleteFrame(FrameKind::Animation, list[std::size_t(i)].number);
        }
    }
    // The fuzzer's short form of the same (damaged after its images; giflib gives up on
    // it): whatever it imports, nothing is read after it is freed.
    for (int run = 0; run < 3; ++run) {
        std::vector<FrameEntry> list;
        CanvasParams params;
        std::int32_t next = 0;
        try {
            ImportGifFile(*ws_, kRegressions / "gif_import_use_after_free_150B.gif", list, params, next);
        } catch (const KelvoraError&) {
        }
        for (int i = 0; i < int(list.size()); ++i) ws_->deleteFrame(FrameKind::Animation, list[std::size_t(i)].number);
    }
}

// A file whose header announces a global table of 256 entries where only 2 follow: the
// table swallows what comes after, and the reader meets a block it does not know before
// any image. Both imports refuse it rather than import nothing.
TEST_F(GifImport, AFileThatGivesNoImageBeforeAnUnknownBlockIsRefused) {
    std::vector<std::uint8_t> bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 0, 0, 0, 255, 255, 255};
    bytes.insert(bytes.end(), {0x21, 0xFE}); // a comment longer than the missing entries
    for (int block = 0; block < 4; ++block) {
        bytes.push_back(255);
        bytes.insert(bytes.end(), 255, 'x');
    }
    bytes.push_back(0);
    bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    test::WriteAll(dir_ / "short_table.gif", bytes);
    for (bool asShown : {false, true}) {
        std::vector<FrameEntry> list;
        CanvasParams params;
        std::int32_t next = 0;
        try {
            (asShown ? ImportGifFileAsShown : ImportGifFile)(*ws_, dir_ / "short_table.gif", list, params, next, {}, nullptr);
            ADD_FAILURE() << (asShown ? "as shown: " : "") << "no error";
        } catch (const GifError& e) {
            EXPECT_STREQ(e.what(), "Unknown GIF block type");
        }
        EXPECT_EQ(int(list.size()), 0);
        EXPECT_EQ(next, 0);
    }
    EXPECT_EQ(FilesWritten(), 0);
}

// Import as shown makes a whole screen of every image: a file that would take more than
// one picture's memory for the screen, or more than an import may write in all, is refused
// before anything is drawn, with a message that says why.
TEST_F(GifImport, AsShownRefusesScreensBeyondItsBudgetBeforeWritingAnything) {
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"gif_import_as_shown_91B_screen16383.gif", "16383 x 16383 pixels is too large"},
        {"gif_import_as_shown_65535x2000.gif", "65535 x 2000 pixels is too large"},
        {"gif_import_as_shown_0x0_frame_screen11000.gif", "11000 x 11000 pixels is too large"},
        {"gif_import_as_shown_5000_frames_1x1_screen2000.gif", "would write 5000 frames of 2000 x 2000 pixels"},
    };
    for (const auto& c : cases) {
        std::vector<FrameEntry> list;
        CanvasParams params;
        std::int32_t next = 0;
        try {
            ImportGifFileAsShown(*ws_, kRegressions / c.file, list, params, next);
            ADD_FAILURE() << c.file << ": no error";
        } catch (const SizeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("as shown"), std::string::npos) << e.what();
        }
        EXPECT_EQ(int(list.size()), 0) << c.file;
        EXPECT_EQ(next, 0) << c.file;
        EXPECT_EQ(FilesWritten(), 0) << c.file;
    }
}

// Whether Import GIF proposes "Import as shown": an image smaller than the screen, placed
// off its corner, or with a transparent colour stores patches; whole opaque images do not.
// Only the blocks are walked, so a file cut short still answers from what came before.
struct PatchRow {
    const char* name;
    std::vector<std::uint8_t> blocks; // after a 4 x 4 screen with a 2-entry global table
    bool patches;
};

std::vector<std::uint8_t> Image(int left, int top, int w, int h) {
    return {0x2C, std::uint8_t(left), 0, std::uint8_t(top), 0, std::uint8_t(w), 0, std::uint8_t(h), 0, 0,
            2, 2, 0x4C, 0x01, 0}; // a tiny LZW stream, then the terminator
}
std::vector<std::uint8_t> Control(bool transparent) {
    return {0x21, 0xF9, 4, std::uint8_t(transparent ? 1 : 0), 10, 0, 0, 0};
}
std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(GifImport, StoresPatchesAnswersFromTheBlocks) {
    const std::vector<std::uint8_t> comment{0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    const std::vector<std::uint8_t> trailer{0x3B};
    const PatchRow rows[] = {
        {"whole opaque images", Cat({Control(false), Image(0, 0, 4, 4), Image(0, 0, 4, 4), trailer}), false},
        {"a smaller image", Cat({Image(0, 0, 4, 4), Image(0, 0, 2, 2), trailer}), true},
        {"an image off the corner", Cat({Image(0, 0, 4, 4), Image(1, 0, 4, 4), trailer}), true},
        {"a transparent colour", Cat({Image(0, 0, 4, 4), Control(true), Image(0, 0, 4, 4), trailer}), true},
        {"a comment first, then a patch", Cat({comment, Image(0, 0, 4, 4), Image(0, 2, 4, 2), trailer}), true},
        {"cut inside the patch's descriptor", Cat({Image(0, 0, 4, 4), {0x2C, 1, 0, 0}}), false},
        {"cut after the patch's descriptor", Cat({Image(0, 0, 4, 4), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0}}), true},
        {"cut inside the first image's data", {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 5, 1, 2}, false},
        {"cut inside a control extension", {0x21, 0xF9, 4}, false},
        {"a patch after the trailer", Cat({Image(0, 0, 4, 4), trailer, Image(0, 0, 1, 1)}), false},
        {"an unknown block before a patch", Cat({{0x99}, Image(0, 0, 1, 1)}), false},
        {"no block at all", {}, false},
    };
    const std::vector<std::uint8_t> head{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    for (const PatchRow& row : rows) {
        const fs::path file = dir_.path() / "patches.gif";
        test::WriteAll(file, Cat({head, row.blocks}));
        EXPECT_EQ(GifStoresPatches(file), row.patches) << row.name;
    }
    test::WriteAll(dir_.path() / "not.gif", {'P', 'N', 'G', 0x2C, 1, 0, 1, 0});
    EXPECT_FALSE(GifStoresPatches(dir_.path() / "not.gif"));
    test::WriteAll(dir_.path() / "header_only.gif", {'G', 'I', 'F', '8', '9', 'a', 4, 0});
    EXPECT_FALSE(GifStoresPatches(dir_.path() / "header_only.gif"));
    EXPECT_FALSE(GifStoresPatches(dir_.path() / "missing.gif"));
}

} // namespace
