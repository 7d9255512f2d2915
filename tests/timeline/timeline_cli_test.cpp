// kelvora-cli's timeline options and projects, read back by independent decoders: every
// frame's delay as giflib and FFmpeg (ffprobe) see it, the frames by their colours, and
// projects reopened with the pictures compared pixel for pixel.
#include "timeline/project_file.h"

#include "core/raster.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/picture_loader.h"
#include "tests/composer/gif_oracle.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs the built command line with `args` through test::run and returns its exit status. With
// `out` given, stderr is merged into stdout so error messages land in `out`; without it, both
// streams are thrown away.
int Cli(const std::string& args, std::string* out = nullptr) {
    return test::run(std::string(KV_CLI) + " " + args + (out ? " 2>&1" : " >/dev/null 2>&1"), out);
}

// Picture `key`: one colour per key, far apart; key 10 is key 0 changed by 3 in each
// channel (a near duplicate).
Raster Picture(int key) {
    // Key 0 is (40, 80, 120), so key 10 is 3 higher in each channel, 9 in all. That is close
    // enough for a --dedupe difference of 5 to merge them, but it counts as a different frame
    // otherwise.
    if (key == 10) return test::MakeSolid(24, 16, MakeRgb(43, 83, 123));
    // Worked colours: key 1 is (90, 110, 100), key 2 is (140, 140, 80) and key 4 is (240, 200,
    // 40). Keys 0 to 4, the ones used here, keep every channel within 0..255 before the uint8_t
    // cast.
    return test::MakeSolid(24, 16, MakeRgb(std::uint8_t(40 + 50 * key), std::uint8_t(80 + 30 * key), std::uint8_t(120 - 20 * key)));
}

// Writes the pictures of `keys` as BMP files; their names, quoted, each after a space.
std::string Inputs(const test::TempDir& t, const std::vector<int>& keys) {
    // Files are named by position (in0.bmp, in1.bmp, ...), not by key, so a repeated key such as
    // {0, 0, 1} still gives three separate files. The leading space lets the result be appended
    // straight after the options.
    std::string inputs;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const fs::path p = t / ("in" + std::to_string(i) + ".bmp");
        SaveBitmapFile(p, Picture(keys[i]));
        inputs += " " + test::Quote(p);
    }
    return inputs;
}

// The key a decoded frame shows (its first pixel's colour), -1 for none.
int KeyOf(const test::DecodedFrame& f) {
    // A frame is matched by the summed channel difference of its first pixel, within 6, which
    // allows for GIF palette rounding. Keys 0 and 10 are 9 apart, so one pixel can be within 6 of
    // both; key 0 is tried first and then wins.
    for (int key : {0, 1, 2, 3, 4, 10}) {
        const Rgb c = Picture(key).pixelColor(0, 0);
        if (std::abs(f.rgb[0] - RedOf(c)) + std::abs(f.rgb[1] - GreenOf(c)) + std::abs(f.rgb[2] - BlueOf(c)) <= 6)
            return key;
    }
    // -1 appears in the `shown` list, so an unexpected colour shows up as a mismatch instead of
    // being dropped.
    return -1;
}

// Each frame's delay in ms as FFmpeg reads the file.
std::vector<int> FfprobeDelays(const fs::path& gif) {
    // ffprobe prints one CSV line per frame, holding the packet duration and the duration in
    // seconds. EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros only work in
    // functions that return void.
    std::string out;
    EXPECT_EQ(test::run("ffprobe -v error -show_frames -show_entries frame=pkt_duration_time,duration_time -of csv=p=0 " +
                            test::Quote(gif),
                        &out),
              0);
    std::vector<int> delays;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines, such as a trailing one, are skipped so that they add no frame.
        if (line.empty()) continue;
        // Only the field before the first comma is read, in seconds, then scaled and rounded:
        // "0.250000,0.250000" gives 250.
        delays.push_back(int(std::lround(std::stod(line.substr(0, line.find(','))) * 1000)));
    }
    return delays;
}

// One case of the parameterised GIF test. `name` becomes the test's name through the lambda at
// instantiation, so it must hold only letters and digits.
struct GifCase {
    std::string name;
    std::string options;
    std::vector<int> keys;   // the input pictures
    std::vector<int> shown;  // the key of each frame of the GIF
    // Expected per output frame. GIF stores hundredths of a second, so every value here is a
    // multiple of 10.
    std::vector<int> delays; // ms
};

class TimelineGif : public testing::TestWithParam<GifCase> {};

// The CLI writes the GIF. giflib then decodes it for the colours and delays, and ffprobe reads the
// delays again, so both readers must agree with the case.
TEST_P(TimelineGif, GiflibAndFfmpegSeeEachFramesDelay) {
    KV_REQUIRE_TOOL("ffprobe");
    const GifCase& c = GetParam();
    test::TempDir t;
    std::string log;
    // Builds "gif -o out.gif <options> in0.bmp in1.bmp ...". The log is captured so that a failing
    // exit shows the CLI's message.
    ASSERT_EQ(Cli("gif -o " + test::Quote(t / "out.gif") + " " + c.options + Inputs(t, c.keys), &log), 0) << log;
    const test::DecodedGif gif = test::DecodeWithGiflib(t / "out.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    std::vector<int> shown, delays;
    for (const test::DecodedFrame& f : gif.frames) {
        shown.push_back(KeyOf(f));
        // giflib reports delays in hundredths of a second; times 10 gives milliseconds, matching
        // c.delays.
        delays.push_back(f.delay * 10);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(delays, c.delays) << "giflib";
    EXPECT_EQ(FfprobeDelays(t / "out.gif"), c.delays) << "ffprobe";
}

// Traces: with two delays for three frames, the last delay repeats. --backward reverses the
// pictures but keeps the delays in written order. Yoyo of n gives 2n-2 frames, with the ends not
// repeated. --dedupe merges runs and sums their delays (100+100+200=400). --keep-every 2 adds each
// dropped delay to the kept frame before it (100+200=300, 300+400=700). AllTogether: dedupe gives
// 0,1,2 at 200,100,100; yoyo then gives 0,1,2,1; speed 0.5 doubles these to 400,200,200,200, so
// dedupe runs before yoyo.
INSTANTIATE_TEST_SUITE_P(
    Options, TimelineGif,
    testing::Values(
        GifCase{"Delays", "--delays 100,250,400", {0, 1, 2}, {0, 1, 2}, {100, 250, 400}},
        GifCase{"DelaysLastRepeats", "--delays 100,250", {0, 1, 2}, {0, 1, 2}, {100, 250, 250}},
        GifCase{"DelaysWithDelayAfterThem", "--delays 100 --delay 60", {0, 1, 2}, {0, 1, 2}, {100, 60, 60}},
        GifCase{"DelaysBackwardInWrittenOrder", "--backward --delays 100,250,400", {0, 1, 2}, {2, 1, 0}, {100, 250, 400}},
        GifCase{"YoyoOfFiveIsEight", "--yoyo --delay 100", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 3, 2, 1},
                {100, 100, 100, 100, 100, 100, 100, 100}},
        GifCase{"DedupeOneFramePerRun", "--dedupe --delays 100,100,200,50,50,70", {0, 0, 0, 1, 1, 2}, {0, 1, 2},
                {400, 100, 70}},
        GifCase{"DedupeKeepsANearDuplicate", "--dedupe --delays 100,100,60", {0, 10, 1}, {0, 10, 1}, {100, 100, 60}},
        GifCase{"DedupeWithinADifference", "--dedupe=5 --delays 100,100,60", {0, 10, 1}, {0, 1}, {200, 60}},
        GifCase{"KeepEveryTwoKeepsTheDuration", "--keep-every 2 --delays 100,200,300,400,500", {0, 1, 2, 3, 4},
                {0, 2, 4}, {300, 700, 500}},
        GifCase{"SpeedTwoHalvesTheDuration", "--speed 2 --delays 100,200,400", {0, 1, 2}, {0, 1, 2}, {50, 100, 200}},
        GifCase{"AllTogether", "--dedupe --yoyo --speed 0.5 --delay 100", {0, 0, 1, 2}, {0, 1, 2, 1},
                {400, 200, 200, 200}}),
    [](const testing::TestParamInfo<GifCase>& info) { return info.param.name; });

// save shares the gathering: an APNG (FFmpeg counts its frames) takes the same options.
TEST(TimelineSave, OtherFormatsTakeTheOptions) {
    // ffprobe is needed to read the APNG's frame durations.
    KV_REQUIRE_TOOL("ffprobe");
    test::TempDir t;
    std::string log;
    // Yoyo here mirrors the delays along with the pictures: the three mirrored frames carry 400,
    // 300 and 200. In the --backward GIF case, by contrast, the delays stay in written order.
    ASSERT_EQ(Cli("save -o " + test::Quote(t / "out.apng") + " --yoyo --delays 100,200,300,400,500" +
                      Inputs(t, {0, 1, 2, 3, 4}),
                  &log),
              0)
        << log;
    const std::vector<int> delays = FfprobeDelays(t / "out.apng");
    // The parentheses keep the braced list's commas from splitting the macro's arguments.
    EXPECT_EQ(delays, (std::vector<int>{100, 200, 300, 400, 500, 400, 300, 200}));
}

// A caption on a grey picture: the upper part stays grey; the lower part gains light
// letters and their dark outline.
TEST(TimelineCaption, DrawnInTheBandItNames) {
    test::TempDir t;
    // A 200×120 flat grey (128) picture, so that any pixel the caption touches stands out against
    // it.
    SaveBitmapFile(t / "grey.bmp", test::MakeSolid(200, 120, MakeRgb(128, 128, 128)));
    std::string log;
    ASSERT_EQ(Cli("gif -o " + test::Quote(t / "c.gif") + " --caption Hello --caption-size 20 --caption-position bottom " +
                      test::Quote(t / "grey.bmp"),
                  &log),
              0)
        << log;
    const test::DecodedGif gif = test::DecodeWithGiflib(t / "c.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 1u);
    const std::vector<std::uint8_t>& rgb = gif.frames[0].rgb;
    int light = 0, dark = 0;
    // Rows 0..59 are the upper half, which must stay grey; rows 60..119 count near-white (>220)
    // and near-black (<50) pixels.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            // The decoded frame is row-major RGB at 3 bytes per pixel, with a width of 200.
            const std::uint8_t* p = rgb.data() + 3 * (y * 200 + x);
            if (y < 60) {
                // The ASSERT stops at the first stray pixel, so a misplaced caption gives one
                // message, not thousands.
                ASSERT_NEAR(p[0], 128, 8) << x << "," << y;
                continue;
            }
            light += p[0] > 220 && p[1] > 220 && p[2] > 220;
            dark += p[0] < 50 && p[1] < 50 && p[2] < 50;
        }
    // More than 60 of each is required, so the text and its outline must both be present, not a
    // stray pixel or two.
    EXPECT_GT(light, 60);
    EXPECT_GT(dark, 60);
}

// The project command keeps the pictures and delays; gif, save and project itself take the
// project where they take pictures.
TEST(TimelineProject, WrittenByTheCommandLineReopensWithTheSameFramesAndDelays) {
    KV_REQUIRE_TOOL("ffprobe");
    test::TempDir t;
    std::string log;
    const fs::path work = t / "work.kelvora";
    // The project command takes the same timeline options as gif, so the delays given here are
    // stored per entry.
    ASSERT_EQ(Cli("project -o " + test::Quote(work) + " --delays 100,250,400" + Inputs(t, {0, 1, 2}), &log), 0) << log;
    const Project p = OpenProject(work);
    ASSERT_EQ(p.entries.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Each entry's picture must be pixel-identical to its input. BMP input goes through no
        // lossy step, so no tolerance is allowed.
        EXPECT_TRUE(p.entries[std::size_t(i)].picture->get()->samePixels(Picture(i))) << i;
        EXPECT_EQ(p.entries[std::size_t(i)].delayMs, (std::vector<int>{100, 250, 400})[std::size_t(i)]);
    }
    // The canvas takes the 24×16 size of the input pictures.
    EXPECT_EQ(p.canvas.width, 24);
    EXPECT_EQ(p.canvas.height, 16);
    // The same project file is fed where pictures are fed, to gif, then to save, then to export
    // and avi; each must see the stored delays or frames.
    ASSERT_EQ(Cli("gif -o " + test::Quote(t / "p.gif") + " " + test::Quote(work), &log), 0) << log;
    EXPECT_EQ(FfprobeDelays(t / "p.gif"), (std::vector<int>{100, 250, 400}));
    ASSERT_EQ(Cli("save -o " + test::Quote(t / "p.apng") + " " + test::Quote(work), &log), 0) << log;
    EXPECT_EQ(FfprobeDelays(t / "p.apng"), (std::vector<int>{100, 250, 400}));
    // export writes one numbered file per frame into the "still" directory, starting at Image001.
    ASSERT_EQ(Cli("export --format bmp -o " + test::Quote(t / "still") + " " + test::Quote(work), &log), 0) << log;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Raster> still = LoadPictureFile(t / "still" / ("Image00" + std::to_string(i + 1) + ".bmp"));
        ASSERT_TRUE(still) << i;
        EXPECT_TRUE(still->samePixels(Picture(i))) << i;
    }
    ASSERT_EQ(Cli("avi -o " + test::Quote(t / "p.avi") + " " + test::Quote(work), &log), 0) << log;
    std::string frames;
    // -count_frames makes ffprobe decode the stream and report how many frames it read. The output
    // is just the count and a newline.
    ASSERT_EQ(test::run("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " +
                            test::Quote(t / "p.avi"),
                        &frames),
              0);
    EXPECT_EQ(frames, "3\n");
}

// A project made by the program (offsets, canvas, shared pictures) goes through the
// command line and back unchanged, and the operations work on its frames.
TEST(TimelineProject, ProgramsProjectGoesThroughTheCommandLine) {
    test::TempDir t;
    Project made;
    // A 30×20 canvas with background (1, 2, 3), larger than the 11×7 picture that is placed on it
    // by offset.
    made.canvas = {30, 20, MakeRgb(1, 2, 3), false};
    // One picture is shared by entries 0 and 2, both with offsets (4, -3); a negative offset must
    // survive the round trip.
    const auto shared = std::make_shared<LazyPicture>(std::make_shared<const Raster>(test::MakePattern(11, 7, 5)));
    made.entries.push_back({shared, 120, 4, -3});
    made.entries.push_back({std::make_shared<LazyPicture>(std::make_shared<const Raster>(test::MakePattern(30, 20, 6))),
                            70, 0, 0});
    made.entries.push_back({shared, 30, 4, -3});
    SaveProject(t / "made.kelvora", made);
    std::string log;
    // The project command reads a project as its input and writes a copy with no options, so every
    // field must come through unchanged.
    ASSERT_EQ(Cli("project -o " + test::Quote(t / "copy.kelvora") + " " + test::Quote(t / "made.kelvora"), &log), 0)
        << log;
    const Project copy = OpenProject(t / "copy.kelvora");
    EXPECT_EQ(copy.canvas.width, 30);
    EXPECT_EQ(copy.canvas.height, 20);
    EXPECT_EQ(copy.canvas.background, MakeRgb(1, 2, 3));
    ASSERT_EQ(copy.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Pixels, delay and both offsets are compared entry by entry against the project that was
        // built in memory.
        EXPECT_TRUE(copy.entries[i].picture->get()->samePixels(*made.entries[i].picture->get())) << i;
        EXPECT_EQ(copy.entries[i].delayMs, made.entries[i].delayMs);
        EXPECT_EQ(copy.entries[i].offX, made.entries[i].offX);
        EXPECT_EQ(copy.entries[i].offY, made.entries[i].offY);
    }
    // Yoyo on three entries gives 2·3-2 = 4, in the order 0, 1, 2, 1. So entry 3 is entry 1 again,
    // keeping its picture and its 70 ms.
    ASSERT_EQ(Cli("project -o " + test::Quote(t / "yoyo.kelvora") + " --yoyo " + test::Quote(t / "made.kelvora"), &log), 0)
        << log;
    const Project yoyo = OpenProject(t / "yoyo.kelvora");
    ASSERT_EQ(yoyo.entries.size(), 4u);
    EXPECT_EQ(yoyo.entries[3].delayMs, 70);
    EXPECT_TRUE(yoyo.entries[3].picture->get()->samePixels(*made.entries[1].picture->get()));
}

// A damaged project is one line of error naming it, exit 1, and no output file.
TEST(TimelineProject, DamagedProjectIsAClearError) {
    test::TempDir t;
    // The bytes open with a zip local-header signature, but the rest is too short to be a zip, so
    // the file passes a first glance and then fails to open.
    test::WriteAll(t / "bad.kelvora", {'P', 'K', 3, 4, 1, 2, 3});
    std::string log;
    // Exit status 1 is the runtime failure; bad option values give 2, as the next test checks.
    EXPECT_EQ(Cli("gif -o " + test::Quote(t / "x.gif") + " " + test::Quote(t / "bad.kelvora"), &log), 1) << log;
    EXPECT_NE(log.find("bad.kelvora: not a project file"), std::string::npos) << log;
    // Exactly one newline in the merged output means a single line of error.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // A failed open must leave no partial GIF behind.
    EXPECT_FALSE(fs::exists(t / "x.gif"));
}

TEST(TimelineOptions, HelpListsThemAndBadValuesAreUsageErrors) {
    // Each of the three commands must list every timeline option, with the argument spelling shown
    // here, in its --help output.
    for (const char* command : {"gif", "save", "project"}) {
        std::string help;
        ASSERT_EQ(Cli(std::string(command) + " --help", &help), 0);
        for (const char* option : {"--delays", "--yoyo", "--dedupe[=DIFF]", "--keep-every K", "--speed F", "--caption TEXT",
                                   "--caption-size PX", "--caption-color RRGGBB", "--caption-position"})
            EXPECT_NE(help.find(option), std::string::npos) << command << " " << option;
    }
    test::TempDir t;
    const std::string in = Inputs(t, {0, 1});
    const std::string out = " -o " + test::Quote(t / "x.gif");
    // Cases: speed 0, a speed that is not a number, keep-every 0, a dedupe difference of 256, a
    // caption size with no caption, position "left", and a colour name where RRGGBB is expected.
    // Each must be a usage error, exit 2.
    for (const char* bad : {"--speed 0", "--speed x", "--keep-every 0", "--dedupe=256", "--caption-size 20",
                            "--caption x --caption-position left", "--caption x --caption-color red"})
        EXPECT_EQ(Cli("gif" + out + " " + bad + in), 2) << bad;
    // None of the rejected commands may have created the output file.
    EXPECT_FALSE(fs::exists(t / "x.gif"));
}

} // namespace
} // namespace kv
