// The widget-free half of the separate-image export: file names, the parallel writer
// against the sequential one (bytes, order, errors, parameters), and kelvora-cli export's
// usage errors.
#include "export/frame_export.h"

#include "core/errors.h"
#include "formats/bmp/bmp_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace kv;
namespace fs = std::filesystem;

namespace {

struct NameRow {
    int number;
    ExportFormat format;
    const char* expected;
};

class AnimationNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(AnimationNames, ThreeDigitsThenPlain) {
    EXPECT_EQ(AnimationExportFileName(GetParam().number, GetParam().format), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, AnimationNames,
                         ::testing::Values(NameRow{1, ExportFormat::Png, "Image001.png"},
                                           NameRow{9, ExportFormat::Bmp, "Image009.bmp"},
                                           NameRow{10, ExportFormat::Jpeg, "Image010.jpg"},
                                           NameRow{99, ExportFormat::Gif, "Image099.gif"},
                                           NameRow{100, ExportFormat::Tiff, "Image100.tif"},
                                           NameRow{999, ExportFormat::Png, "Image999.png"},
                                           NameRow{1000, ExportFormat::Png, "Image1000.png"},
                                           NameRow{1005, ExportFormat::Jpeg2000, "Image1005.jp2"},
                                           NameRow{12345, ExportFormat::Tga, "Image12345.tga"}));

TEST(CapturedNames, FieldThenPlainNumber) {
    EXPECT_EQ(CapturedExportFileName("frame", 12, ExportFormat::Jpeg), "frame12.jpg");
    EXPECT_EQ(CapturedExportFileName("shot", 1, ExportFormat::Bmp), "shot1.bmp");
    EXPECT_EQ(CapturedExportFileName("shot", 1000, ExportFormat::Pcx), "shot1000.pcx");
    EXPECT_EQ(CapturedExportFileName("", 3, ExportFormat::Jpeg2000), "3.jp2");
}

// Export settings of one format as the dialog's OK would store them.
struct SettingsRow {
    const char* name;
    ExportFormat format;
    ExportSettings settings;
};

ExportSettings Bmp1Bit() {
    ExportSettings s;
    s.bmp.colors = 0; // B/W
    return s;
}
ExportSettings Jpeg() {
    ExportSettings s;
    s.jpeg.quality = 75, s.jpeg.colorSpace = JpegColorSpace::YCbCr, s.jpeg.progressive = true;
    return s;
}
ExportSettings Gif16() {
    ExportSettings s;
    s.gif.colors = 3; // 16
    return s;
}
ExportSettings Png256() {
    ExportSettings s;
    s.png.colors = 1, s.png.filter = PngFilter::Paeth, s.png.compression = 9; // 256
    return s;
}
ExportSettings TiffLzw() {
    ExportSettings s;
    s.tiff.compression = TiffCompression::Lzw, s.tiff.photometric = TiffPhotometric::Rgb, s.tiff.colors = 4; // 16M
    return s;
}

class ParallelExport : public ::testing::TestWithParam<SettingsRow> {};

// Frames written on three threads are the files a sequential write of each frame gives
// (a file already there replaced without a trace), and the parameters end as the
// sequential export leaves them (its last palette).
TEST_P(ParallelExport, SameBytesAsSequential) {
    const SettingsRow& row = GetParam();
    test::TempDir dir;
    std::vector<Raster> pictures;
    for (int i = 0; i < 7; ++i) pictures.push_back(test::MakePattern(37 + i, 21 + 2 * i, unsigned(i + 1)));

    PictureParams sequential;
    for (int i = 0; i < 7; ++i)
        WriteExportFrame(dir / ("s" + std::to_string(i)), row.format, row.settings, sequential, pictures[i]);

    PictureParams parallel;
    ApplyExportSettings(row.format, row.settings, parallel);
    ExportFramesJob job;
    job.format = row.format;
    job.threads = 3;
    for (int i = 0; i < 7; ++i) job.files.push_back(dir / ("p" + std::to_string(i)));
    // A longer file already there is replaced, not overwritten in place.
    test::WriteAll(job.files[0], std::vector<std::uint8_t>(1 << 20, 0xAB));
    job.pictureAt = [&](int i) { return ExportPicture{std::make_shared<const Raster>(pictures[std::size_t(i)]), {}}; };
    std::vector<int> done;
    ExportFramesHooks hooks;
    hooks.frameDone = [&](int i) { done.push_back(i); };
    ExportFrames(job, parallel, hooks);

    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(test::ReadAll(dir / ("p" + std::to_string(i))), test::ReadAll(dir / ("s" + std::to_string(i))))
            << "frame " << i;
    EXPECT_EQ(parallel.palette, sequential.palette);
    EXPECT_EQ(parallel.paletteCount, sequential.paletteCount);
    EXPECT_EQ(parallel.bitsPerSample, sequential.bitsPerSample);
}

INSTANTIATE_TEST_SUITE_P(Formats, ParallelExport,
                         ::testing::Values(SettingsRow{"Bmp1Bit", ExportFormat::Bmp, Bmp1Bit()},
                                           SettingsRow{"Jpeg", ExportFormat::Jpeg, Jpeg()},
                                           SettingsRow{"Gif16", ExportFormat::Gif, Gif16()},
                                           SettingsRow{"Png256", ExportFormat::Png, Png256()},
                                           SettingsRow{"TiffLzw", ExportFormat::Tiff, TiffLzw()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be created ends the export with its name; the frames before it are
// written, none after it, whatever the workers had already encoded.
TEST(ParallelExportErrors, FirstFailureInOrderKeepsEarlierFiles) {
    test::TempDir dir;
    fs::create_directory(dir / "Image003.png"); // in the way of the third file
    const Raster picture = test::MakePattern(16, 8);
    PictureParams params;
    ExportFramesJob job;
    job.format = ExportFormat::Png;
    job.threads = 4;
    for (int i = 1; i <= 8; ++i) job.files.push_back(dir / AnimationExportFileName(i, ExportFormat::Png));
    job.pictureAt = [&](int) { return ExportPicture{std::make_shared<const Raster>(picture), {}}; };
    try {
        ExportFrames(job, params);
        FAIL() << "no error";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + (dir / "Image003.png").string());
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "Image001.png"));
    EXPECT_TRUE(fs::is_regular_file(dir / "Image002.png"));
    for (int i = 4; i <= 8; ++i) EXPECT_FALSE(fs::exists(dir / AnimationExportFileName(i, ExportFormat::Png))) << i;
}

// An export of `frames` BMP files into `dir` on two workers; the pictures are the test's.
ExportFramesJob TwoWorkerBmpJob(const test::TempDir& dir, int frames) {
    ExportFramesJob job;
    job.format = ExportFormat::Bmp;
    job.threads = 2;
    for (int i = 1; i <= frames; ++i) job.files.push_back(dir / AnimationExportFileName(i, ExportFormat::Bmp));
    return job;
}

// A loader failing in a worker ends the export at that frame's turn, with its message.
TEST(ParallelExportErrors, LoadFailureEndsAtItsFrame) {
    test::TempDir dir;
    const Raster picture = test::MakePattern(16, 8);
    PictureParams params;
    ExportFramesJob job = TwoWorkerBmpJob(dir, 5);
    job.pictureAt = [&](int i) {
        return ExportPicture{nullptr, [i, &picture]() -> Raster {
                                 if (i == 1) throw LoadError("broken.png: damaged");
                                 return picture;
                             }};
    };
    EXPECT_THROW(
        {
            try {
                ExportFrames(job, params);
            } catch (const LoadError& e) {
                EXPECT_STREQ(e.what(), "broken.png: damaged");
                throw;
            }
        },
        LoadError);
    EXPECT_TRUE(fs::exists(dir / "Image001.bmp"));
    for (int i = 2; i <= 5; ++i) EXPECT_FALSE(fs::exists(dir / AnimationExportFileName(i, ExportFormat::Bmp)));
}

// An export ended by an error returns only once every frame it handed to the workers has
// ended: their jobs read the export's parameters.
TEST(ParallelExportErrors, NoWorkOutlivesTheExport) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: one frame at a time";
    test::TempDir dir;
    const Raster picture = test::MakePattern(16, 8);
    PictureParams params;
    ExportFramesJob job = TwoWorkerBmpJob(dir, 4);
    std::atomic<int> slowFrame{0}; // 1 loading, 2 loaded
    job.pictureAt = [&](int i) {
        return ExportPicture{nullptr, [i, &picture, &slowFrame]() -> Raster {
                                 if (i == 0) throw LoadError("broken.png: damaged");
                                 if (i == 1) {
                                     slowFrame = 1;
                                     std::this_thread::sleep_for(std::chrono::milliseconds(150));
                                     slowFrame = 2;
                                 }
                                 return picture;
                             }};
    };
    EXPECT_THROW(ExportFrames(job, params), LoadError);
    EXPECT_EQ(slowFrame.load(), 2);
}

// A write that fails half way (here the file-size limit, as a full disk would) leaves the
// file that was there whole, no partial file beside it, and an error naming the file.
TEST(ParallelExportErrors, FailedWriteKeepsTheOldFile) {
    test::TempDir dir;
    const fs::path target = dir / "Image001.bmp";
    test::WriteAll(target, {'o', 'l', 'd'});
    PictureParams params;
    ExportFramesJob job;
    job.format = ExportFormat::Bmp;
    job.files = {target};
    const auto picture = std::make_shared<const Raster>(test::MakePattern(300, 200)); // 180 KB
    job.pictureAt = [&](int) { return ExportPicture{picture, {}}; };

    struct FileSizeLimit { // 64 KB, and writes past it fail instead of killing the process
        rlimit before{};
        void (*handler)(int);
        FileSizeLimit() : handler(std::signal(SIGXFSZ, SIG_IGN)) {
            ::getrlimit(RLIMIT_FSIZE, &before);
            rlimit small = before;
            small.rlim_cur = 64 << 10;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        ~FileSizeLimit() {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        }
    };
    try {
        const FileSizeLimit limit;
        ExportFrames(job, params);
        FAIL() << "no error";
    } catch (const WriteError& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("kvsave"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadAll(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// More encoders than cores add no speed, only frames held at once: a request for more
// runs one per core.
TEST(ParallelExportThreads, NoMoreThanOnePerCore) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    test::TempDir dir;
    const Raster picture = test::MakePattern(4, 4);
    PictureParams params;
    ExportFramesJob job;
    job.format = ExportFormat::Bmp;
    job.threads = 64;
    for (int i = 1; i <= 3 * cores + 6; ++i) job.files.push_back(dir / AnimationExportFileName(i, ExportFormat::Bmp));
    std::atomic<int> running{0}, most{0};
    job.pictureAt = [&](int) {
        return ExportPicture{nullptr, [&]() -> Raster {
                                 const int now = ++running;
                                 for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
                                 std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                 --running;
                                 return picture;
                             }};
    };
    ExportFrames(job, params);
    EXPECT_LE(most.load(), cores);
    EXPECT_GE(most.load(), std::min(cores, 2));
}

// kelvora-cli export's command-line slips end with exit status 2 and write nothing.
struct UsageRow {
    const char* name;
    const char* arguments;
};

class CliExportUsage : public ::testing::TestWithParam<UsageRow> {};

TEST_P(CliExportUsage, ExitsWithTwo) {
    test::TempDir dir;
    const fs::path in = dir / "in.bmp";
    SaveBitmapFile(in, test::MakePattern(8, 8));
    fs::create_directory(dir / "out");
    std::string line = std::string(KV_CLI) + " export " + GetParam().arguments;
    for (const auto& [key, value] : {std::pair{std::string("IN"), test::Quote(in)},
                                     std::pair{std::string("OUT"), test::Quote(dir / "out")}})
        for (std::size_t at = 0; (at = line.find(key, at)) != std::string::npos; at += value.size())
            line.replace(at, key.size(), value);
    EXPECT_EQ(test::run(line + " 2>/dev/null"), 2) << line;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Slips, CliExportUsage,
    ::testing::Values(UsageRow{"NoFormat", "-o OUT IN"}, UsageRow{"UnknownFormat", "--format webp -o OUT IN"},
                      UsageRow{"NoFolder", "--format png IN"}, UsageRow{"NoPicture", "--format png -o OUT"},
                      UsageRow{"OptionOfAnotherFormat", "--format png --quality 80 -o OUT IN"},
                      UsageRow{"BadQuality", "--format jpg --quality 101 -o OUT IN"},
                      UsageRow{"UnknownOption", "--format bmp --frobnicate -o OUT IN"},
                      UsageRow{"NoDecoder", "--format bmp -o OUT notes.txt"},
                      UsageRow{"NegativeThreads", "--format bmp --threads -1 -o OUT IN"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
