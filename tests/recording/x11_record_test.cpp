// kelvora-cli record on a real X server: an Xvfb of the test's own shows known content
// drawn by X clients (ImageMagick's display on the root window, ffplay's test pattern),
// and the recording is compared with the server's own screenshot (ImageMagick's import)
// and read back with giflib.
#include "tests/gif/giflib_oracle.h"
#include "tests/recording/gif_delays.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>


namespace kv {
namespace {

using test::Psnr;
using test::Quote;
using test::XServer;

// One Xvfb serves the whole suite: it is created once before the first test and deleted after the
// last. Each test has its own TempDir, and tests that need known content draw it on the root
// window again, because the server keeps what earlier tests left.
class X11Record : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new XServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        KV_REQUIRE_TOOL("Xvfb");
        KV_REQUIRE_TOOL("convert");
        KV_REQUIRE_TOOL("import");
        KV_REQUIRE_TOOL("display");
        // The server reports an empty display name when Xvfb could not be started.
        ASSERT_FALSE(server_->display().empty()) << "no Xvfb could be started";
    }
    // kelvora-cli record ARGS on the test's server; its exit status.
    int record(const std::string& args, std::string* out = nullptr) {
        // server_->on makes the command run against the test's display, and 2>&1 puts the
        // recorder's error text into the log.
        return test::run(server_->on(std::string(KV_CLI) + " record --backend x11 " + args + " 2>&1"), out);
    }
    // A picture of four colours shown on the root window (640 x 480).
    void showStillPicture() {
        const std::filesystem::path picture = dir_ / "still.png";
        // Draws red at 0..159 x 0..99, blue at 160..319 x 0..199 and green at 0..159 x 100..199,
        // with white everywhere else.
        ASSERT_EQ(test::run("convert -size 640x480 xc:white -fill '#E02020' -draw 'rectangle 0,0 159,99' -fill '#2040E0' "
                            "-draw 'rectangle 160,0 319,199' -fill '#20C040' -draw 'rectangle 0,100 159,199' " +
                            Quote(picture)),
                  0);
        test::run(server_->on("display -window root " + Quote(picture))); // exits with 1 all the same
        std::string corner;
        // The pixel at (10, 10) lies in the red rectangle, so #E02020 must read back as 224, 32,
        // 32 once the picture is shown.
        test::run("convert " + Quote(screenshot("1x1+10+10")) + " -format '%[pixel:p{0,0}]' info:", &corner);
        ASSERT_EQ(corner, "srgb(224,32,32)") << "the picture is not on the root window";
    }
    // The server's own picture of a rectangle, by ImageMagick.
    std::filesystem::path screenshot(const std::string& geometry) {
        // Every call writes the same file, so callers must use a screenshot before taking the next
        // one.
        const std::filesystem::path shot = dir_ / "shot.png";
        EXPECT_EQ(test::run(server_->on("import -window root -crop " + geometry + " +repage " + Quote(shot))), 0);
        return shot;
    }
    static XServer* server_;
    test::TempDir dir_;
};

XServer* X11Record::server_ = nullptr;

TEST_F(X11Record, StillPictureIsOneFrameLastingTheRecordingAndShowsWhatTheServerShows) {
    showStillPicture();
    const std::filesystem::path gif = dir_ / "still.gif";
    std::string log;
    ASSERT_EQ(record("--seconds 3 --fps 10 --region 0,0,320,200 -o " + Quote(gif), &log), 0) << log;
    const test::OracleGif decoded = test::GiflibDecode(test::ReadAll(gif));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.screenWidth, 320);
    EXPECT_EQ(decoded.screenHeight, 200);
    const std::vector<int> delays = test::GifDelays(decoded);
    int total = 0;
    for (int d : delays) total += d;
    // A still screen gives one frame lasting the whole 3 s, which is 300 hundredths; 20 hundredths
    // are allowed for real timing.
    EXPECT_NEAR(total, 300, 20) << "hundredths";
    // The [0] suffix makes ImageMagick read only the GIF's first frame.
    EXPECT_GT(Psnr(Quote(gif) + "'[0]'", Quote(screenshot("320x200+0+0"))), 40.0);
}

TEST_F(X11Record, RegionAwayFromTheCornerIsCutWhereItWasDrawn) {
    showStillPicture();
    const std::filesystem::path frames = dir_ / "frames";
    std::string log;
    // An output name without .gif gives a folder of BMP frames plus delays.txt, which holds one
    // name and one delay in ms per line.
    ASSERT_EQ(record("--seconds 1 --fps 5 --region 100,50,120,100 -o " + Quote(frames), &log), 0) << log;
    std::ifstream list(frames / "delays.txt");
    std::string name;
    int delay = 0, total = 0, count = 0;
    while (list >> name >> delay) {
        total += delay;
        ++count;
    }
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(total, 1000, 100);
    // The geometry 120x100+100+50 is the same rectangle as --region 100,50,120,100.
    EXPECT_GT(Psnr(Quote(frames / "frame0000.bmp"), Quote(screenshot("120x100+100+50"))), 40.0);
}

// The 10 fps test pattern changes every frame, so most of the 30 ticks in 3 s should be kept; at
// least 20 are required, which allows for missed ticks.
TEST_F(X11Record, MovingTestPatternGivesAFramePerTick) {
    KV_REQUIRE_TOOL("ffplay");
    const std::string player = server_->on(
        "ffplay -loglevel error -an -f lavfi -i testsrc=size=320x200:rate=10 -noborder -left 0 -top 0 >/dev/null 2>&1 & "
        "echo $!");
    std::string pid;
    ASSERT_EQ(test::run(player, &pid), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the window is up and playing
    const std::filesystem::path gif = dir_ / "moving.gif";
    std::string log;
    const int status = record("--seconds 3 --fps 10 --region 0,0,320,200 -o " + Quote(gif), &log);
    // The player is killed before the status is checked, so it never outlives a failed test.
    test::run("kill " + pid);
    ASSERT_EQ(status, 0) << log;
    const test::OracleGif decoded = test::GiflibDecode(test::ReadAll(gif));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_GE(decoded.images.size(), 20u);
}

TEST_F(X11Record, PointerIsDrawnOnlyWhenAsked) {
    KV_REQUIRE_TOOL("xdotool");
    showStillPicture();
    // Puts the pointer at 60,40, inside the 120x80 region.
    ASSERT_EQ(test::run(server_->on("xdotool mousemove 60 40")), 0);
    const std::filesystem::path with = dir_ / "with", without = dir_ / "without";
    std::string log;
    ASSERT_EQ(record("--seconds 1 --fps 5 --region 0,0,120,80 --pointer -o " + Quote(with), &log), 0) << log;
    ASSERT_EQ(record("--seconds 1 --fps 5 --region 0,0,120,80 -o " + Quote(without), &log), 0) << log;
    const std::string shot = Quote(screenshot("120x80+0+0"));
    EXPECT_GT(Psnr(Quote(without / "frame0000.bmp"), shot), 40.0);
    EXPECT_LT(Psnr(Quote(with / "frame0000.bmp"), shot), 40.0);
    // Only the pointer's neighbourhood differs.
    const auto masked = [&](const std::string& picture, const char* name) {
        const std::string out = Quote(dir_ / name);
        // Blacks out 30..90 x 10..70 around the pointer, so the remaining pixels of both pictures
        // can be compared.
        test::run("convert " + picture + " -fill black -draw 'rectangle 30,10 90,70' " + out);
        return out;
    };
    EXPECT_GT(Psnr(masked(Quote(with / "frame0000.bmp"), "a.png"), masked(shot, "b.png")), 40.0);
}

TEST_F(X11Record, WindowIsRecordedWhereItIsOnTheScreen) {
    KV_REQUIRE_TOOL("xdotool");
    showStillPicture();
    const std::filesystem::path picture = dir_ / "window.png";
    ASSERT_EQ(test::run("convert -size 200x120 gradient:yellow-navy " + Quote(picture)), 0);
    std::string pid, id;
    ASSERT_EQ(test::run(server_->on("display -title kvwindow -geometry +150+90 " + Quote(picture) +
                                    " >/dev/null 2>&1 & echo $!"),
                        &pid),
              0);
    test::run(server_->on("xdotool search --sync --name kvwindow | head -n1"), &id);
    // Removes the trailing newline from the id that xdotool printed, so it can go on the command
    // line.
    id.erase(id.find_last_not_of("\n") + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // drawn
    const std::filesystem::path frames = dir_ / "frames";
    std::string log;
    // The region is taken relative to the window placed at +150+90, so it cuts the picture at
    // 20,10.
    const int status = record("--seconds 1 --fps 5 --window " + id + " --region 20,10,100,60 -o " + Quote(frames), &log);
    test::run("kill " + pid);
    ASSERT_EQ(status, 0) << log;
    // The window shows the picture: the frame is the picture's part at the region.
    const std::filesystem::path part = dir_ / "part.png";
    ASSERT_EQ(test::run("convert " + Quote(picture) + " -crop 100x60+20+10 +repage " + Quote(part)), 0);
    EXPECT_GT(Psnr(Quote(frames / "frame0000.bmp"), Quote(part)), 40.0);
}

TEST_F(X11Record, KilledRunLeavesNoOutputOfThatName) {
    for (const char* name : {"killed.gif", "killed"}) {
        const std::filesystem::path out = dir_ / name;
        std::string pid;
        ASSERT_EQ(test::run(server_->on(std::string(KV_CLI) + " record --backend x11 --seconds 20 --fps 30 -o " +
                                        Quote(out) + " >/dev/null 2>&1 & echo $!"),
                            &pid),
                  0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // A zero status from kill shows the recorder was still running when the signal came.
        EXPECT_EQ(test::run("kill -9 " + pid), 0) << "the recording ended before it was killed";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(std::filesystem::exists(out)) << name;
    }
}

TEST_F(X11Record, RegionOutsideTheScreenIsRefused) {
    std::string log;
    // The screen is 640 wide, so a region from x 600 with width 100 reaches past its edge.
    EXPECT_EQ(record("--seconds 1 --region 600,0,100,100 -o " + Quote(dir_ / "x.gif"), &log), 1);
    EXPECT_NE(log.find("The region to record lies outside the screen"), std::string::npos) << log;
}

} // namespace
} // namespace kv
