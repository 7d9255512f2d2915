// kelvora-cli save for the animated formats beside GIF: each file read back by tools that
// share no code with the writers (FFmpeg's decoders and probes, libwebp's webpinfo,
// ImageMagick, pngcheck): every shown picture, how long it is shown, and the failures.
#include "formats/bmp/bmp_writer.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Builds the command line from the KV_CLI binary and the given arguments, then returns what
// test::run returns. With an output string, stderr is merged into the captured stdout; without
// one, both streams are discarded.
int Cli(const std::string& args, std::string* out = nullptr) {
    return test::run(std::string(KV_CLI) + " " + args + (out ? " 2>&1" : " >/dev/null 2>&1"), out);
}

Raster MakeFrame(int width, int height, int key) { return test::MakeAnimationFrame(width, height, key); }

// The keys and delays vectors are read in parallel by index, so each clip must give them the same
// length.
struct Clip {
    const char* name;
    int width, height;
    std::vector<int> keys;   // frame k shows MakeFrame(.., keys[k]); equal keys: equal frames
    std::vector<int> delays; // ms
};

// The options text is pasted verbatim into the save command between -o and --delays, so it may be
// empty.
struct Format {
    const char* name;
    const char* extension;
    const char* options;
    bool exact;     // decodes to the very pixels (else PSNR >= 30 dB)
    bool merges;    // stores a repeated frame as a longer one before it
    bool video;     // FFmpeg decodes it (animated WebP: ImageMagick)
};

// What is shown: each picture with its time, repeated frames merged when the format does.
struct Shown {
    std::vector<int> keys;
    std::vector<int> delays;
};

// Only adjacent equal keys merge. For example, "Repeated" with keys {0,0,1,2,2} and delays
// {100,250,400,100,250} gives keys {0,1,2} and delays {350,400,350}. Without merging, the clip
// comes back unchanged.
Shown Expected(const Clip& c, bool merge) {
    Shown s;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
        if (merge && !s.keys.empty() && s.keys.back() == c.keys[i]) {
            s.delays.back() += c.delays[i];
            continue;
        }
        s.keys.push_back(c.keys[i]);
        s.delays.push_back(c.delays[i]);
    }
    return s;
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (std::string word; in >> word;) v.push_back(std::stod(word));
    return v;
}

// PSNR of decoded RGB rows (`stride` pixels wide) against the source's top-left.
double Psnr(const Raster& source, const std::uint8_t* rgb, int stride) {
    double sum = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                // Source bytes are taken in reverse order within each pixel, so source byte 2 is
                // compared with decoded channel 0. Only the source's own width and height are
                // visited, so padding columns or rows added by the decoder are ignored.
                const double d = double(source.scanLine(y)[x * 3 + 2 - c]) - rgb[(std::size_t(y) * stride + x) * 3 + c];
                sum += d * d;
            }
    const double mse = sum / (double(source.width()) * source.height() * 3);
    // Identical pictures have an MSE of 0, and the log would be infinite. They return the fixed
    // 99.0 instead, which exact formats require to the last bit.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class SaveAnimation : public ::testing::TestWithParam<std::tuple<Format, Clip>> {};

TEST_P(SaveAnimation, ShowsEveryFrameForItsTime) {
    const auto& [format, clip] = GetParam();
    KV_REQUIRE_TOOL("ffprobe");
    KV_REQUIRE_TOOL("ffmpeg");
    KV_REQUIRE_TOOL("convert");
    test::TempDir t;
    std::string inputs, delays;
    for (std::size_t i = 0; i < clip.keys.size(); ++i) {
        const fs::path p = t / ("in" + std::to_string(i) + ".bmp");
        SaveBitmapFile(p, MakeFrame(clip.width, clip.height, clip.keys[i]));
        inputs += " " + test::Quote(p);
        // Joins the per-frame delays with commas, for example "100,250,400,100" for the "Small"
        // clip.
        delays += (i ? "," : "") + std::to_string(clip.delays[i]);
    }
    const fs::path out = t / (std::string("out") + format.extension);
    std::string log;
    ASSERT_EQ(Cli("save -o " + test::Quote(out) + " " + format.options + " --delays " + delays + inputs, &log), 0) << log;
    const Shown want = Expected(clip, format.merges);
    // n counts pictures after merging, so every decoded list below is checked against this length,
    // not the input frame count.
    const std::size_t n = want.keys.size();

    // Times and pictures, decoded by FFmpeg (ImageMagick for WebP, which FFmpeg 5 does not animate).
    std::vector<double> times;
    std::vector<std::uint8_t> rgb;
    // The clip size is the default, so the WebP branch, which never probes, compares against the
    // clip's own size.
    int decodedWidth = clip.width, decodedHeight = clip.height;
    const fs::path raw = t / "decoded.rgb";
    if (format.video) {
        std::string probe;
        ASSERT_EQ(test::run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x " +
                                test::Quote(out), &probe), 0);
        // The csv separator "x" makes ffprobe print the size as "WxH", which this parse needs.
        ASSERT_EQ(std::sscanf(probe.c_str(), "%dx%d", &decodedWidth, &decodedHeight), 2) << probe;
        // Each frame lasts until the next starts; the last as long as its packet says (APNG)
        // or until the stream ends (H.264, VP9).
        std::string pts, last, total;
        ASSERT_EQ(test::run("ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
                            "-of csv=p=0 " + test::Quote(out), &pts), 0);
        ASSERT_EQ(test::run("ffprobe -v error -select_streams v:0 -show_entries frame=pkt_duration_time "
                            "-of csv=p=0 " + test::Quote(out) + " | tail -n 1", &last), 0);
        ASSERT_EQ(test::run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + test::Quote(out), &total), 0);
        const std::vector<double> starts = Numbers(pts);
        ASSERT_EQ(starts.size(), n) << pts;
        // Each duration is the gap between consecutive start times. Starts 0, 0.1 and 0.35 give
        // 100 and 250 ms.
        for (std::size_t i = 0; i + 1 < n; ++i) times.push_back(1000 * (starts[i + 1] - starts[i]));
        // If the last packet's duration starts with "N/A", the container duration minus the last
        // start is used. For example, a total of 0.85 with a last start of 0.75 gives 100 ms.
        times.push_back(1000 * (last.rfind("N/A", 0) == 0 ? Numbers(total).at(0) - starts[n - 1] : Numbers(last).at(0)));
        ASSERT_EQ(test::run("ffmpeg -v error -i " + test::Quote(out) + " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " +
                            test::Quote(raw)), 0);
    } else {
        KV_REQUIRE_TOOL("webpinfo");
        std::string info, ticks;
        // With -quiet only the exit status is used, as a validity check of the whole file.
        ASSERT_EQ(test::run("webpinfo -quiet " + test::Quote(out)), 0);
        ASSERT_EQ(test::run("webpinfo " + test::Quote(out) + " | sed -n 's/^ *Duration: //p'", &info), 0);
        for (double d : Numbers(info)) times.push_back(d);
        std::string loop;
        ASSERT_EQ(test::run("webpinfo " + test::Quote(out) + " | sed -n 's/^ *Loop count *: //p'", &loop), 0);
        // Only a format whose options contain "--loop 2" expects 2. Every other WebP row expects
        // 0, WebP's loop-forever value.
        EXPECT_EQ(loop, std::string(std::strstr(format.options, "--loop 2") ? "2" : "0") + "\n");
        ASSERT_EQ(test::run("identify -format '%T ' " + test::Quote(out), &ticks), 0);
        const std::vector<double> hundredths = Numbers(ticks);
        ASSERT_EQ(hundredths.size(), n) << ticks;
        // ImageMagick's %T is in hundredths of a second, so it is multiplied by 10 for ms. This
        // works only because every clip delay is a multiple of 10.
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(hundredths[i] * 10, want.delays[i]) << "frame " << i;
        // Coalescing renders each frame onto the full canvas, so every raw frame is width×height×3
        // bytes, like FFmpeg's output.
        ASSERT_EQ(test::run("convert " + test::Quote(out) + " -coalesce rgb:" + test::Quote(raw)), 0);
    }
    ASSERT_EQ(times.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(times[i], want.delays[i], 0.5) << "frame " << i;
    // Lossy video output is rounded up to an even size: 33 becomes (33+1)&~1 = 34, while 64 stays
    // 64. For exact or non-video formats the expression adds 0 and masks with ~0, so the size is
    // unchanged. This covers APNG, which is video but exact.
    EXPECT_EQ(decodedWidth, (clip.width + (format.video && !format.exact ? 1 : 0)) & (format.video && !format.exact ? ~1 : ~0));
    EXPECT_EQ(decodedHeight, (clip.height + (format.video && !format.exact ? 1 : 0)) & (format.video && !format.exact ? ~1 : ~0));

    rgb = test::ReadAll(raw);
    const std::size_t frameBytes = std::size_t(decodedWidth) * decodedHeight * 3;
    ASSERT_EQ(rgb.size(), frameBytes * n);
    for (std::size_t i = 0; i < n; ++i) {
        // The stride is the decoded width, so the padding column of an evened-up frame is skipped
        // when rows are indexed.
        const double psnr = Psnr(MakeFrame(clip.width, clip.height, want.keys[i]), rgb.data() + i * frameBytes, decodedWidth);
        if (format.exact)
            EXPECT_EQ(psnr, 99.0) << "frame " << i << " differs";
        else
            EXPECT_GE(psnr, 30.0) << "frame " << i;
    }
}

// The fields are name, extension, options, exact, merges and video. The MP4, WebM and MKV rows do
// not merge, so they must show a repeated frame as separate frames.
const Format kFormats[] = {
    {"WebpLossless", ".webp", "--lossless", true, true, false},
    {"WebpLossy", ".webp", "", false, true, false},
    {"WebpSmallest", ".webp", "--smallest --quality 90 --loop 2", false, true, false},
    {"Apng", ".png", "", true, true, true},
    {"ApngByName", ".apng", "--loop 3", true, true, true},
    {"Mp4", ".mp4", "", false, false, true},
    {"WebM", ".webm", "", false, false, true},
    {"Mkv", ".mkv", "", false, false, true},
};

// "Small" has odd dimensions to exercise the even rounding. "Repeated" exercises merging, and
// "Moving" starts at keys not used by the others.
const Clip kClips[] = {
    {"Small", 33, 21, {0, 1, 2, 3}, {100, 250, 400, 100}},
    {"Repeated", 64, 48, {0, 0, 1, 2, 2}, {100, 250, 400, 100, 250}},
    {"Moving", 64, 48, {3, 4, 5}, {400, 100, 250}},
};

// Test names join the format and clip names, for example "Apng_Repeated".
INSTANTIATE_TEST_SUITE_P(Formats, SaveAnimation, ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::ValuesIn(kClips)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The APNG's chunks (lengths and CRCs) as pngcheck checks them; ImageMagick takes it as APNG.
TEST(SaveApng, ChunksPassPngcheck) {
    KV_REQUIRE_TOOL("pngcheck");
    KV_REQUIRE_TOOL("identify");
    test::TempDir t;
    std::string inputs;
    for (int k : {0, 1, 1, 2}) {
        // The file name uses the current length of inputs, which grows on each pass, so the four
        // names stay distinct.
        const fs::path p = t / ("in" + std::to_string(inputs.size()) + ".bmp");
        SaveBitmapFile(p, MakeFrame(33, 21, k));
        inputs += " " + test::Quote(p);
    }
    // The same key is passed twice in a row, with one --delay for all frames and a loop count.
    // This gives a multi-frame APNG even if the repeated frame merges.
    ASSERT_EQ(Cli("save -o " + test::Quote(t / "out.png") + " --delay 100 --loop 2" + inputs), 0);
    std::string report;
    EXPECT_EQ(test::run("pngcheck -v " + test::Quote(t / "out.png"), &report), 0) << report;
    // APNG stores frame data after the first frame in fdAT chunks, so finding one proves more than
    // one frame was written.
    EXPECT_NE(report.find("chunk fdAT"), std::string::npos) << report;
    std::string shown;
    // The "apng:" prefix makes ImageMagick use its APNG reader, and head keeps only the first
    // frame's line.
    ASSERT_EQ(test::run("identify -format '%m %wx%h\\n' apng:" + test::Quote(t / "out.png") + " | head -n 1", &shown), 0);
    EXPECT_EQ(shown, "APNG 33x21\n");
}

// .gif and .avi are the gif and avi commands' files, byte for byte; --delays reaches the
// GIF's frames (read by gifsicle).
TEST(SaveAnimation, GifAndAviAreTheirCommandsFiles) {
    KV_REQUIRE_TOOL("gifsicle");
    test::TempDir t;
    std::string inputs;
    for (int k : {0, 1, 2}) {
        SaveBitmapFile(t / ("in" + std::to_string(k) + ".bmp"), MakeFrame(33, 21, k));
        inputs += " " + test::Quote(t / ("in" + std::to_string(k) + ".bmp"));
    }
    for (const std::string ext : {".gif", ".avi"}) {
        // This string only labels a failure of the command run. The options below are what both
        // runs share.
        const std::string command = ext == ".gif" ? "gif --optimize --delays 100,250" : "avi";
        const std::string options = ext == ".gif" ? " --optimize --delays 100,250" : " --codec mjpeg --quality 60";
        // Both runs get the same --delay 400, options and inputs, so any difference in bytes comes
        // from the save path itself.
        ASSERT_EQ(Cli("save -o " + test::Quote(t / ("save" + ext)) + " --delay 400" + options + inputs), 0) << ext;
        ASSERT_EQ(Cli((ext == ".gif" ? std::string("gif") : std::string("avi")) + " -o " +
                      test::Quote(t / ("command" + ext)) + " --delay 400" + options + inputs), 0) << command;
        EXPECT_EQ(test::ReadAll(t / ("save" + ext)), test::ReadAll(t / ("command" + ext))) << ext;
    }
    // The optimised save's quality and lossy amount reach the gif command too.
    const std::string quality = " --quality 40 --lossy 20";
    ASSERT_EQ(Cli("save -o " + test::Quote(t / "q_save.gif") + " --delay 400" + quality + inputs), 0);
    ASSERT_EQ(Cli("gif -o " + test::Quote(t / "q_command.gif") + " --delay 400" + quality + inputs), 0);
    EXPECT_EQ(test::ReadAll(t / "q_save.gif"), test::ReadAll(t / "q_command.gif"));
    // The quality output must differ from the plain optimised save.gif, which shows the options
    // actually change the file.
    EXPECT_NE(test::ReadAll(t / "q_save.gif"), test::ReadAll(t / "save.gif"));
    std::string delays;
    ASSERT_EQ(test::run("gifsicle --info " + test::Quote(t / "save.gif") + " | sed -n 's/.*delay //p'", &delays), 0);
    // Three frames against "--delays 100,250" and "--delay 400": the first two take the list's
    // values and the third takes 0.40s from --delay.
    EXPECT_EQ(delays, "0.10s\n0.25s\n0.40s\n");
    std::string log;
    EXPECT_EQ(Cli("save -o " + test::Quote(t / "x.gif") + " --lossless" + inputs, &log), 2) << log;
    EXPECT_EQ(Cli("save -o " + test::Quote(t / "x.gif") + " --delays 100,20" + inputs, &log), 2) << log;
    EXPECT_FALSE(fs::exists(t / "x.gif"));
}

// Frames of a video (--from/--to/--every) as pictures are taken for gif.
TEST(SaveAnimation, TakesFramesOfAVideo) {
    KV_REQUIRE_TOOL("ffmpeg");
    KV_REQUIRE_TOOL("ffprobe");
    test::TempDir t;
    // Twelve frames at 10 fps and 64×48 give a known source to pick frames from.
    ASSERT_EQ(test::run("ffmpeg -v error -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 12 -pix_fmt yuv420p "
                        "-c:v libx264 " + test::Quote(t / "in.mp4")), 0);
    ASSERT_EQ(Cli("save -o " + test::Quote(t / "out.png") + " --delay 100 --from 2 --to 10 --every 4 " +
                  test::Quote(t / "in.mp4")), 0);
    std::string frames;
    ASSERT_EQ(test::run("ffprobe -v error -count_frames -show_entries stream=nb_read_frames,width,height -of csv=p=0 " +
                        test::Quote(t / "out.png"), &frames), 0);
    // The csv columns come out as width, height and frames read. The range and step must yield
    // exactly three frames at the source size.
    EXPECT_EQ(frames, "64,48,3\n");
}

// A target that cannot be written: exit 1, one line naming it, nothing left behind.
class SaveAnimationTarget : public ::testing::TestWithParam<const char*> {};

TEST_P(SaveAnimationTarget, UnwritableFailsWithOneLine) {
    test::TempDir t;
    SaveBitmapFile(t / "in.bmp", MakeFrame(33, 21, 0));
    const fs::path target = t / (std::string("taken") + GetParam());
    fs::create_directory(target); // a folder where the file should go
    const fs::path missing = t / "no" / (std::string("such") + GetParam());
    // Both targets must fail the same way: one name is already a directory, the other has a parent
    // that does not exist.
    for (const fs::path& out : {target, missing}) {
        std::string log;
        EXPECT_EQ(Cli("save -o " + test::Quote(out) + " " + test::Quote(t / "in.bmp"), &log), 1) << log;
        // One newline in the merged stdout and stderr means the whole report is a single line.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(out.filename().string()), std::string::npos) << log;
    }
    // Only the input and the blocking directory may remain. That means no temporary file beside a
    // target, and no "no" directory created for the missing path.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(t.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.bmp", target.filename().string()}));
    EXPECT_TRUE(fs::is_empty(target));
}

// The test name drops the leading dot, so ".webp" becomes "webp".
INSTANTIATE_TEST_SUITE_P(Formats, SaveAnimationTarget, ::testing::Values(".webp", ".png", ".mp4", ".webm", ".mkv"),
                         [](const auto& info) { return std::string(info.param + 1); });

} // namespace
