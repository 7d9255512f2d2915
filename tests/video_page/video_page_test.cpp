// The "Video" page through the real main window: open, Go to frame, Step and Capture with
// the frames checked against FFmpeg's own decoding, the frame-number checks, the seeking
// bar, the volume label, the window growth, page switching, failed opens and closing.
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"
#include "app/main_window.h"
#include "core/workspace.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
#include "tests/video/video_fixtures.h"
#include "video/page/seek_track_bar.h"
#include "video/page/video_page.h"
#include "video/page/video_window.h"
#include "video/video_source.h"

#include <QMimeData>
#include <QUrl>
#include <QDropEvent>
#include <QScreen>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QUndoStack>
#include <QStatusBar>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <map>
#include <cstdlib>

using namespace kv;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 64, kH = 48, kFrames = 30;
constexpr std::size_t kFrameBytes = std::size_t(kW) * kH * 3;

// Frame i: red 4 + 8i, green 250 - 8i, blue 60, uniform. Neighbours differ by 8 levels in
// two channels, and a red/blue mix-up cannot go unnoticed.
std::string ColourRamp(int w, int h, double seconds) {
    return "color=c=black:s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=25:d=" + std::to_string(seconds) +
           ",format=rgb24,geq=r='4+8*N':g='250-8*N':b='60'";
}

bool MakeVideo(const fs::path& out, const std::string& source, const std::string& codec) {
    return test::run("ffmpeg -v error -y -f lavfi -i \"" + source + "\" -pix_fmt yuv420p " + codec + " " +
                     test::Quote(out) + " 2>&1") == 0;
}

// What FFmpeg decodes from a file: every frame as blue-green-red bytes, rows from the top.
std::vector<std::uint8_t> FfmpegBgr(const fs::path& in, const std::string& inputOptions = {}) {
    std::string out;
    test::run("ffmpeg -v error " + inputOptions + " -i " + test::Quote(in) +
                  " -fps_mode passthrough -f rawvideo -pix_fmt bgr24 - 2>/dev/null",
              &out);
    return {out.begin(), out.end()};
}

int MaxDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    int d = 0;
    for (std::size_t i = 0; i < n; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

} // namespace

class VideoPageTest : public test::MainWindowTestBase {
    Q_OBJECT

    // Shared by all tests: the videos and FFmpeg's decoding of the colour ramp.
    std::unique_ptr<test::TempDir> videos_;
    fs::path ramp_, big_, small_, longMpg_, truncated_, empty_, picture_;
    // FFmpeg's decoding of each 64 x 48 ramp video: kFrames frames of kFrameBytes.
    std::map<std::string, std::vector<std::uint8_t>> oracles_;
    const std::vector<std::uint8_t>* oracle_ = nullptr; // of the ramp opened last


    VideoPage* page() const { return w_->video(); }
    Playback& player() const { return page()->source().player(); }

    void open(const fs::path& path) {
        if (auto it = oracles_.find(path.filename().string()); it != oracles_.end()) oracle_ = &it->second;
        prompts_->files.enqueue(QString::fromStdString(path.string()));
        QTest::mouseClick(page()->openButton(), Qt::LeftButton);
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void gotoFrame(const QString& text) {
        page()->frameNumberField()->setText(text);
        click(page()->gotoButton());
    }
    // Opens a ramp video (by default the MPEG-4 one) and pauses it at frame `n`.
    void openPausedAt(int n, const fs::path& video = {}) {
        open(video.empty() ? ramp_ : video);
        click(page()->pauseButton());
        QCOMPARE(player().state(), PlayerState::Paused);
        gotoFrame(QString::number(n));
    }

    // The ramp frame (by FFmpeg's decoding) closest to `bgr`, and how far it is.
    std::pair<int, int> closestFrame(const std::vector<std::uint8_t>& bgr) const {
        int best = -1, bestDiff = 256;
        for (int i = 0; i < kFrames; ++i) {
            const int d = MaxDiff(bgr.data(), oracle_->data() + std::size_t(i) * kFrameBytes, kFrameBytes);
            if (d < bestDiff) best = i, bestDiff = d;
        }
        return {best, bestDiff};
    }
    // Presses Capture and returns the ramp frame the new frame file holds (read by FFmpeg);
    // -1 when it is not one of them.
    int captureFrame() {
        click(page()->captureButton());
        const int n = w_->state().nextCapturedNumber - 1;
        const std::vector<std::uint8_t> bgr = FfmpegBgr(ws_->storedName(FrameKind::Captured, n), "-f bmp_pipe");
        if (bgr.size() != kFrameBytes) return -1;
        const auto [frame, diff] = closestFrame(bgr);
        return diff <= 3 ? frame : -1;
    }
    // The ramp frame the video area shows now (after pending repaints), -1 when none.
    int shownFrame() {
        QCoreApplication::processEvents();
        const QImage shown = page()->videoWindow()->grab().toImage().convertToFormat(QImage::Format_RGB888);
        const QRgb c = shown.pixel(shown.width() / 2, shown.height() / 2);
        for (int i = 0; i < kFrames; ++i) {
            const std::uint8_t* o = oracle_->data() + std::size_t(i) * kFrameBytes;
            if (std::abs(qBlue(c) - o[0]) <= 3 && std::abs(qGreen(c) - o[1]) <= 3 && std::abs(qRed(c) - o[2]) <= 3)
                return i;
        }
        return -1;
    }
    // Where the thumb of the seeking bar is, to press it.
    static QPoint handleCentre(QSlider* bar) {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Horizontal;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.tickPosition = bar->tickPosition();
        opt.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar).center();
    }
    QString panel(int i) const { return w_->statusPanel(i)->text(); }
    // Panels are as wide as their text followed by "00" in the status bar's font.
    bool panelFitsText(int i) const {
        return w_->statusPanel(i)->width() ==
               w_->statusBar()->fontMetrics().horizontalAdvance(panel(i) + QStringLiteral("00"));
    }
    static QString warning30() { return QStringLiteral("The frame number is 0...29.\r\nPut the correct value."); }

private slots:
    void initTestCase() {
        KV_QREQUIRE_TOOL("ffmpeg");
        videos_ = std::make_unique<test::TempDir>();
        ramp_ = *videos_ / "ramp.avi";
        big_ = *videos_ / "big.avi";
        small_ = *videos_ / "small.avi";
        longMpg_ = *videos_ / "long.mpg";
        truncated_ = *videos_ / "truncated.avi";
        empty_ = *videos_ / "empty.avi";
        picture_ = *videos_ / "picture.avi";
        // Key frames every 10 frames, so most seeks decode forward from an earlier one.
        QVERIFY(MakeVideo(ramp_, ColourRamp(kW, kH, 1.2), "-c:v mpeg4 -q:v 1 -g 10"));
        QVERIFY(MakeVideo(big_, ColourRamp(640, 480, 0.12), "-c:v mpeg4 -q:v 5"));
        QVERIFY(MakeVideo(small_, ColourRamp(320, 240, 0.12), "-c:v mpeg4 -q:v 5"));
        QVERIFY(MakeVideo(longMpg_, ColourRamp(kW, kH, 8), "-c:v mpeg1video -q:v 4 -f mpeg"));
        // The same ramp in the other formats the page meets: B-frames (display order differs
        // from decoding order) and a sound track.
        QVERIFY(MakeVideo(*videos_ / "bframes.mpg", ColourRamp(kW, kH, 1.2), "-c:v mpeg1video -q:v 2 -g 12 -bf 2 -f mpeg"));
        QVERIFY(MakeVideo(*videos_ / "h264.avi", ColourRamp(kW, kH, 1.2),
                          "-c:v libx264 -preset veryfast -crf 4 -g 10 -bf 2"));
        QCOMPARE(test::run("ffmpeg -v error -y -f lavfi -i \"" + ColourRamp(kW, kH, 1.2) +
                           "\" -f lavfi -i sine=frequency=440:duration=1.2 -pix_fmt yuv420p -c:v mpeg4 -q:v 1 -g 10 "
                           "-c:a pcm_s16le -shortest " + test::Quote(*videos_ / "sound.avi") + " 2>&1"),
                 0);
        for (const char* name : {"ramp.avi", "bframes.mpg", "h264.avi", "sound.avi"}) {
            oracles_[name] = FfmpegBgr(*videos_ / name);
            QCOMPARE(oracles_[name].size(), kFrames * kFrameBytes);
        }

        const std::vector<std::uint8_t> whole = test::ReadAll(ramp_);
        test::WriteAll(truncated_, {whole.begin(), whole.begin() + 1024});
        test::WriteAll(empty_, {});
        const fs::path png = *videos_ / "picture.png";
        QCOMPARE(test::run("ffmpeg -v error -y -f lavfi -i color=red:s=32x32 -frames:v 1 " + test::Quote(png)), 0);
        fs::rename(png, picture_);
        test::WriteAll(*videos_ / "notes.mp4", {'h', 'e', 'l', 'l', 'o', '\n'});
        const fs::path mp4 = *videos_ / "whole.mp4";
        QVERIFY(MakeVideo(mp4, ColourRamp(kW, kH, 1.2), "-c:v libx264 -preset veryfast -g 10"));
        const std::vector<std::uint8_t> wholeMp4 = test::ReadAll(mp4);
        test::WriteAll(*videos_ / "truncated.mp4", {wholeMp4.begin(), wholeMp4.begin() + 2048});
    }
    void cleanupTestCase() { videos_.reset(); }

    // The marked range, every k-th frame, lands in the strip as the frames FFmpeg decodes
    // at those numbers, as one undoable step; Cancel half way changes nothing.
    void captureRangeTakesEveryKthFrameOfTheMarks() {
        openPausedAt(3);
        click(page()->markInButton());
        gotoFrame(QStringLiteral("11"));
        click(page()->markOutButton());
        QCOMPARE(page()->trackBar()->markIn(), 3);
        QCOMPARE(page()->trackBar()->markOut(), 11);
        page()->everyField()->setValue(4);
        const int before = w_->strip().count();
        click(page()->captureRangeButton());
        QCOMPARE(w_->jobs().waitForIdle(), JobOutcome::Done);
        QCOMPARE(w_->strip().count(), before + 3);
        const int expected[] = {3, 7, 11};
        for (int i = 0; i < 3; ++i) {
            const int n = w_->strip().frameNumber(before + i);
            const auto bgr = FfmpegBgr(ws_->storedName(FrameKind::Captured, n), "-f bmp_pipe");
            QCOMPARE(bgr.size(), std::size_t(kFrameBytes));
            const auto [frame, diff] = closestFrame(bgr);
            QCOMPARE(frame, expected[i]);
            QVERIFY(diff <= 3);
        }
        QCOMPARE(w_->undoStack()->undoText(), QStringLiteral("Capture 3 frames"));
        w_->undoStack()->undo();
        QCOMPARE(w_->strip().count(), before);

        // Cancelled as soon as it started: the strip and the counter stay as they were.
        const int next = w_->state().nextCapturedNumber;
        click(page()->captureRangeButton());
        w_->jobs().cancel();
        // A short range may be over before the cancel reaches it; cancelled, nothing stays.
        if (w_->jobs().waitForIdle() == JobOutcome::Cancelled) {
            QCOMPARE(w_->strip().count(), before);
            QCOMPARE(w_->state().nextCapturedNumber, next);
        }
        for (const auto& e : fs::directory_iterator(ws_->root()))
            QVERIFY2(e.path().filename().string().rfind("range", 0) != 0, e.path().c_str());
    }

    // Enter in the frame field goes to the frame, as the button does.
    void enterInTheFrameFieldGoesToTheFrame() {
        openPausedAt(0);
        page()->frameNumberField()->setText(QStringLiteral("9"));
        QTest::keyClick(page()->frameNumberField(), Qt::Key_Return);
        QCOMPARE(captureFrame(), 9);
    }

    void init() {
        QVERIFY(startWindow());
    }
    void cleanup() {
        stopWindow();
    }

    void beforeOpenNothingPlays() {
        VideoPage* p = page();
        QVERIFY(p->fileNameLabel()->text().isEmpty());
        QVERIFY(!p->captureButton()->isEnabled());
        QVERIFY(!p->stepButton()->isEnabled());
        QVERIFY(!p->gotoButton()->isEnabled());
        QVERIFY(p->playButton()->isEnabled() && p->pauseButton()->isEnabled() && p->stopButton()->isEnabled());
        QVERIFY(p->videoWindow()->isHidden());
        QVERIFY(p->volumeLabel()->isHidden());
        QVERIFY(!p->videoWindow()->popupMenu());
        QCOMPARE(p->frameNumberField()->text(), QString("1"));
        QCOMPARE(p->soundLevel()->value(), 0);
        // Play, Pause and Stop have no player to talk to.
        for (QAbstractButton* b : {(QAbstractButton*)p->playButton(), (QAbstractButton*)p->pauseButton(),
                                   (QAbstractButton*)p->stopButton()})
            click(b);
        QCOMPARE(player().state(), PlayerState::NoFile);
        QVERIFY(!p->trackBar()->timerRunning());
        QVERIFY(prompts_->asked.isEmpty());
        // A cancelled open dialog changes nothing.
        click(p->openButton());
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(player().state(), PlayerState::NoFile);
        QVERIFY(p->fileNameLabel()->text().isEmpty());
    }

    void controlsCarryTheirTexts() {
        const QList<std::pair<QString, QString>> hints{
            {"openButton", "Open"},
            {"captureButton", "Captures the current frame"},
            {"btnPlay", "Play"},
            {"btnPause", "Pause"},
            {"btnStop", "Stop"},
            {"btnStep", "frame step forward"},
            {"btnGoto", "jump to the specified frame"},
            {"frameNumber", "jump to the specified frame"},
            {"soundLevel", "Sound Level"},
            {"seekBar", "Seeking bar"},
        };
        for (const auto& [name, hint] : hints) {
            const QWidget* c = page()->findChild<QWidget*>(name);
            QVERIFY2(c, qPrintable(name));
            QCOMPARE(c->toolTip(), hint);
        }
        QCOMPARE(page()->openButton()->text(), QString("Open"));
        QCOMPARE(page()->captureButton()->text(), QString("Capture"));
        QCOMPARE(page()->volumeLabel()->text(), QString("Volume (0%)"));
        QVERIFY(page()->fileNameLabel()->font().bold());
        QCOMPARE(page()->frameNumberField()->width(), 45);
        QCOMPARE(page()->frameNumberField()->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(page()->frameNumberField()->palette().color(QPalette::Text), QColor(0xF0, 0xCA, 0xA6));
        QCOMPARE(page()->soundLevel()->width(), 59);
        QCOMPARE(page()->soundLevel()->maximum(), 10000);
        QCOMPARE(page()->soundLevel()->tickPosition(), QSlider::NoTicks);
        SeekBar* bar = page()->trackBar();
        QCOMPARE(bar->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, bar), 16);
        QCOMPARE(bar->tickPosition(), QSlider::NoTicks);
        QCOMPARE(page()->videoWindow()->geometry(), QRect(3, 80, 550, 340));
    }

    void openPlaysAndSizesThePage() {
        open(ramp_);
        VideoPage* p = page();
        QCOMPARE(prompts_->lastFilter,
                 QString("All videos (*.avi *.mpg *.mpe *.mpeg *.mp4 *.m4v *.mov *.mkv *.webm *.ogv *.wmv *.flv *.ts "
                         "*.mts *.m2ts *.3gp);;Video files (*.avi *.mpg *.mpe *.mpeg);;AVI files (*.avi);;"
                         "MPEG files (*.mpg *.mpe *.mpeg);;All files (*)"));
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(p->fileNameLabel()->text(), QString("ramp.avi"));
        QVERIFY(p->captureButton()->isEnabled() && p->stepButton()->isEnabled() && p->gotoButton()->isEnabled());
        QVERIFY(p->videoWindow()->isVisible());
        QCOMPARE(p->videoWindow()->geometry(), QRect(3, 80, kW, kH));
        QVERIFY(p->volumeLabel()->isVisible());
        QCOMPARE(p->volumeLabel()->text(), QString("Volume (20%)"));
        QCOMPARE(p->soundLevel()->value(), 2000);
        QCOMPARE(player().volume(), 0.2);
        QCOMPARE(panel(2), QString("Size: 64x48 pixels"));
        QVERIFY(panelFitsText(2));
        QCOMPARE(p->frameCount(), std::int64_t(kFrames));
        QCOMPARE(p->trackBar()->minimum(), 0);
        QCOMPARE(p->trackBar()->maximum(), kFrames - 1);
        QCOMPARE(w_->size(), QSize(800, 500)); // a small video leaves the window alone
        QCOMPARE(player().state(), PlayerState::Playing);
        QVERIFY(p->trackBar()->timerRunning());
        // Frames reach the screen and the seeking bar reports the position.
        QTRY_VERIFY(p->videoWindow()->framesShown() > 0);
        QVERIFY(shownFrame() >= 0);
        QTRY_VERIFY(panel(0).startsWith("Position: ") && panel(0).contains(" Duration: "));
        QVERIFY(QRegularExpression("^Frame: \\d+/29$").match(panel(1)).hasMatch());
        QVERIFY(panelFitsText(0) && panelFitsText(1));
    }

    void popupMenuDrivesThePlayer() {
        open(ramp_);
        QMenu* menu = page()->videoWindow()->popupMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        QCOMPARE(texts, (QStringList{"&Play", "P&ause", "&Stop"}));
        menu->actions()[1]->trigger();
        QCOMPARE(player().state(), PlayerState::Paused);
        QVERIFY(!page()->trackBar()->timerRunning());
        menu->actions()[0]->trigger();
        QCOMPARE(player().state(), PlayerState::Playing);
        QVERIFY(page()->trackBar()->timerRunning());
        menu->actions()[2]->trigger();
        QCOMPARE(player().state(), PlayerState::Stopped);
        QVERIFY(!page()->trackBar()->timerRunning());
    }

    // Go to frame N while paused shows and delivers frame N at once; Capture writes it;
    // Step gives N + 1. Key frames are at 0, 10 and 20.
    void gotoStepAndCapture_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("second frame") << 1;
        QTest::newRow("inside a group of pictures") << 7;
        QTest::newRow("on a key frame") << 10;
        QTest::newRow("just before a key frame") << 19;
        QTest::newRow("last but one") << 28;
    }
    void gotoStepAndCapture() {
        QFETCH(int, n);
        open(ramp_);
        click(page()->pauseButton());
        QCoreApplication::processEvents();
        const int shownBefore = page()->videoWindow()->framesShown();
        gotoFrame(QString::number(n));
        QCOMPARE(page()->trackBar()->position(), n);
        QCOMPARE(page()->trackBar()->value(), n);
        QCOMPARE(shownFrame(), n);
        QVERIFY(page()->videoWindow()->framesShown() > shownBefore);
        QCOMPARE(captureFrame(), n);

        click(page()->stepButton());
        QCOMPARE(page()->trackBar()->position(), n + 1);
        QCOMPARE(panel(1), QString("Frame: %1/29").arg(n + 1));
        QVERIFY(panelFitsText(1));
        QCOMPARE(shownFrame(), n + 1);
        QCOMPARE(captureFrame(), n + 1);
        QCOMPARE(player().state(), PlayerState::Paused);

        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{0, 1}));
        QCOMPARE(w_->strip().view()->toolTip(), QString("2 Images"));
        QCOMPARE(w_->state().currentCapturedIndex, 0);
        QVERIFY(prompts_->asked.size() == 1); // the open dialog only
    }

    // What the frame-number field reads as, starting paused at frame 5.
    void frameNumberField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<int>("thumb");
        QTest::addColumn<int>("frame");
        QTest::newRow("not a number reads as 1") << "abc" << false << 1 << 1;
        QTest::newRow("zero is the first frame") << "0" << false << 0 << 0;
        QTest::newRow("negative") << "-3" << true << 5 << 5;
        QTest::newRow("the count is beyond the last") << "30" << true << 5 << 5;
        QTest::newRow("far beyond 32 bits") << "99999999999" << false << 1 << 1;
        QTest::newRow("the last index") << "29" << false << 29 << 29;
    }
    void frameNumberField() {
        QFETCH(QString, text);
        QFETCH(bool, warns);
        QFETCH(int, thumb);
        QFETCH(int, frame);
        openPausedAt(5);
        gotoFrame(text);
        QCOMPARE(prompts_->texts("warn"), warns ? QStringList{warning30()} : QStringList());
        QCOMPARE(page()->trackBar()->position(), thumb);
        QCOMPARE(captureFrame(), frame);
        QCOMPARE(prompts_->texts("error"), QStringList());
    }

    // The same Go to frame, Step and Capture in other codecs and containers.
    void otherFormats_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("MPEG-1 in .mpg with B-frames") << "bframes.mpg";
        QTest::newRow("H.264 in .avi with B-frames") << "h264.avi";
        QTest::newRow("MPEG-4 in .avi with a sound track") << "sound.avi";
    }
    void otherFormats() {
        QFETCH(QString, name);
        openPausedAt(13, *videos_ / name.toStdString());
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(page()->frameCount(), std::int64_t(kFrames));
        QCOMPARE(shownFrame(), 13);
        QCOMPARE(captureFrame(), 13);
        click(page()->stepButton());
        QCOMPARE(shownFrame(), 14);
        QCOMPARE(captureFrame(), 14);
        // Playing on from there (with sound where there is a device) reaches later frames.
        page()->soundLevel()->setValue(10000);
        click(page()->playButton());
        QTRY_VERIFY(shownFrame() > 14);
    }

    void stepAtTheLastFrameKeepsTheThumbAtTheMaximum() {
        openPausedAt(29);
        click(page()->stepButton());
        QCOMPARE(page()->trackBar()->position(), 29);
        QCOMPARE(panel(1), QString("Frame: 29/29"));
        QCOMPARE(captureFrame(), kFrames - 1);
    }

    // Moving the thumb by code never seeks; releasing it with the right button does not
    // either; releasing it with the left button seeks to where it stands.
    void seekingBarSeeksOnLeftRelease() {
        openPausedAt(3);
        SeekBar* bar = page()->trackBar();
        bar->setPosition(12);
        QCOMPARE(bar->value(), 12);
        QCOMPARE(captureFrame(), 3);

        const QPoint handle = handleCentre(bar);

        QTest::mousePress(bar, Qt::RightButton, {}, handle);
        QTest::mouseRelease(bar, Qt::RightButton, {}, handle);
        QCOMPARE(captureFrame(), 3);
        QTest::mousePress(bar, Qt::LeftButton, {}, handle);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handle);
        QCOMPARE(bar->position(), 12);
        QCOMPARE(shownFrame(), 12);
        QCOMPARE(captureFrame(), 12);
    }

    // While the left button holds the thumb the ticks leave it alone; playback goes on.
    void ticksLeaveAHeldThumbAlone() {
        open(longMpg_);
        SeekBar* bar = page()->trackBar();
        QCOMPARE(bar->maximum(), 199);
        QTRY_VERIFY(bar->value() >= 3);
        QTest::mousePress(bar, Qt::LeftButton, {}, handleCentre(bar));
        const int held = bar->value();
        const int shown = page()->videoWindow()->framesShown();
        QTest::qWait(200);
        QCOMPARE(bar->value(), held);
        QVERIFY(page()->videoWindow()->framesShown() > shown);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handleCentre(bar));
        QTRY_VERIFY(bar->value() > held);
    }

    // The label rounds position × 100 / 10000 with halves to even; before any open the
    // slider only stores the volume and the label stays hidden.
    void volumeLabel_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("silent") << 0 << "Volume (0%)";
        QTest::newRow("half a percent rounds down to even") << 50 << "Volume (0%)";
        QTest::newRow("one and a half rounds up to even") << 150 << "Volume (2%)";
        QTest::newRow("two and a half rounds down to even") << 250 << "Volume (2%)";
        QTest::newRow("just above a half") << 51 << "Volume (1%)";
        QTest::newRow("full") << 10000 << "Volume (100%)";
    }
    void volumeLabel() {
        QFETCH(int, position);
        QFETCH(QString, label);
        page()->soundLevel()->setValue(position == 0 ? 1 : position);
        page()->soundLevel()->setValue(position);
        QCOMPARE(player().volume(), position / 10000.0);
        QVERIFY(page()->volumeLabel()->isHidden());
        open(ramp_);
        QCOMPARE(page()->soundLevel()->value(), 2000);
        QCOMPARE(player().volume(), 0.2);
        QCOMPARE(page()->volumeLabel()->text(), QString("Volume (20%)"));
        page()->soundLevel()->setValue(position);
        QCOMPARE(page()->volumeLabel()->text(), label);
        QCOMPARE(player().volume(), position / 10000.0);
    }

    // The window grows for a large video and comes back to its size for a small one after it.
    void windowGrowsForLargeVideosOnly() {
        open(big_);
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(w_->size(), QSize(890, 640));
        QCOMPARE(page()->videoWindow()->size(), QSize(640, 480));
        QCOMPARE(panel(2), QString("Size: 640x480 pixels"));
        open(small_);
        QCOMPARE(w_->size(), QSize(800, 500));
        QCOMPARE(page()->videoWindow()->size(), QSize(320, 240));
        QCOMPARE(panel(2), QString("Size: 320x240 pixels"));
        QCOMPARE(page()->fileNameLabel()->text(), QString("small.avi"));
    }

    void leavingThePageStopsPlayback() {
        // Without a video, switching pages leaves the player alone.
        w_->pages()->setCurrentIndex(1);
        w_->pages()->setCurrentIndex(0);
        QCOMPARE(player().state(), PlayerState::NoFile);
        open(ramp_);
        QCOMPARE(player().state(), PlayerState::Playing);
        w_->pages()->setCurrentIndex(2);
        QCOMPARE(player().state(), PlayerState::Stopped);
        QVERIFY(!page()->trackBar()->timerRunning());
        w_->pages()->setCurrentIndex(0);
        QCOMPARE(player().state(), PlayerState::Stopped);
        QVERIFY(!page()->trackBar()->timerRunning());
    }

    // A file that cannot be played says so in a sentence, with the backend's reason in the
    // details, and leaves the page as it was, its label included: first on a fresh page
    // (nothing open), then with a video paused at frame 5, which stays open under its own name.
    void failedOpenKeepsTheEarlierState_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const QString unreadable("Kelvora cannot read this file: it is not a video or it is damaged.");
        QTest::newRow("truncated video") << "truncated.avi" << unreadable;
        QTest::newRow("empty file") << "empty.avi" << unreadable;
        QTest::newRow("picture renamed .avi") << "picture.avi" << unreadable;
        QTest::newRow("text file named .mp4") << "notes.mp4" << unreadable;
        QTest::newRow("truncated MP4") << "truncated.mp4" << unreadable;
        QTest::newRow("missing file") << "gone.mp4"
                                      << "Kelvora cannot open this file: it does not exist or may not be read.";
    }
    void failedOpenKeepsTheEarlierState() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const fs::path bad = *videos_ / name.toStdString();
        const QRegularExpression backendError(QStringLiteral("^") + QRegularExpression::escape(name) +
                                              QStringLiteral(": .+ \\(\\$[0-9A-F]+\\)\\.$"));

        open(bad);
        QCOMPARE(prompts_->texts("error"), QStringList{error});
        QVERIFY2(backendError.match(prompts_->lastErrorDetails).hasMatch(), qPrintable(prompts_->lastErrorDetails));
        QCOMPARE(page()->fileNameLabel()->text(), QString());
        QVERIFY(!page()->captureButton()->isEnabled());
        QVERIFY(page()->videoWindow()->isHidden());
        QVERIFY(!player().hasFile());

        openPausedAt(5);
        QCOMPARE(prompts_->texts("error").size(), 1);
        prompts_->lastErrorDetails.clear();
        open(bad);
        QCOMPARE(prompts_->texts("error"), (QStringList{error, error}));
        QVERIFY(backendError.match(prompts_->lastErrorDetails).hasMatch());
        QCOMPARE(page()->fileNameLabel()->text(), QString("ramp.avi"));
        QCOMPARE(page()->videoFileName(), QString("ramp.avi"));
        QVERIFY(page()->captureButton()->isEnabled() && page()->stepButton()->isEnabled() &&
                page()->gotoButton()->isEnabled());
        QVERIFY(page()->videoWindow()->isVisible());
        QCOMPARE(page()->videoWindow()->size(), QSize(kW, kH));
        QCOMPARE(panel(2), QString("Size: 64x48 pixels"));
        QCOMPARE(page()->trackBar()->maximum(), kFrames - 1);
        QCOMPARE(player().state(), PlayerState::Paused);
        QCOMPARE(captureFrame(), 5);
        // Still usable.
        gotoFrame(QStringLiteral("9"));
        QCOMPARE(captureFrame(), 9);
        click(page()->stepButton());
        QCOMPARE(captureFrame(), 10);
        QCOMPARE(prompts_->texts("error").size(), 2);
    }

    // Videos of every row length: each frame, reached by Go to frame and captured, is the
    // ffmpeg tool's decoding byte for byte (frame 0 too, which Stop shows).
    void sizedVideosCaptureFfmpegsPixels_data() {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < test::SizeCases().size(); ++i)
            QTest::newRow(test::SizeCaseName(test::SizeCases()[i]).c_str()) << int(i);
    }
    void sizedVideosCaptureFfmpegsPixels() {
        QFETCH(int, row);
        const test::SizeCase c = test::SizeCases()[std::size_t(row)];
        const fs::path video = test::MakeSizeCaseVideo(c);
        const auto& refs = test::ReferenceFrames(video, c.width, c.height);
        open(video);
        QCOMPARE(prompts_->texts("error"), QStringList());
        click(page()->pauseButton());
        QCOMPARE(page()->frameCount(), std::int64_t(refs.size()));
        for (int n = int(refs.size()) - 1; n >= 0; --n) {
            if (n == 0)
                click(page()->stopButton());
            else
                gotoFrame(QString::number(n));
            click(page()->captureButton());
            const Raster b = *ws_->readFrame(FrameKind::Captured, w_->state().nextCapturedNumber - 1);
            QCOMPARE(b.width(), c.width);
            QCOMPARE(b.height(), c.height);
            for (int y = 0; y < c.height; ++y)
                QVERIFY2(std::equal(b.scanLine(y), b.scanLine(y) + c.width * 3,
                                    refs[std::size_t(n)].data() + std::size_t(y) * c.width * 3),
                         qPrintable(QString("frame %1 row %2").arg(n).arg(y)));
        }
        // The video area shows the same picture (an odd-sized one too).
        QCOMPARE(page()->videoWindow()->size(), QSize(c.width, c.height));
    }

    // A variable frame rate (container duration and frame count disagree): Go to frame N
    // captures FFmpeg's N-th decoded picture, Step and Step back move by one of them.
    void variableFrameRateNumbersFramesAsFfmpegDecodesThem() {
        const fs::path vfr = *videos_ / "vfr.mp4";
        QCOMPARE(test::run("ffmpeg -v error -y -f lavfi -i \"" + ColourRamp(kW, kH, 1.2) +
                           "\" -vf \"setpts='if(lt(N,10),N*3,N+20)/25/TB'\" -fps_mode passthrough -pix_fmt yuv420p "
                           "-c:v libx264 -preset veryfast -crf 4 -g 8 -bf 0 " + test::Quote(vfr) + " 2>&1"),
                 0);
        oracles_["vfr.mp4"] = FfmpegBgr(vfr);
        QCOMPARE(oracles_["vfr.mp4"].size(), kFrames * kFrameBytes);
        openPausedAt(0, vfr);
        QCOMPARE(page()->frameCount(), std::int64_t(kFrames));
        for (int n : {12, 3, 29, 9, 10, 0, 20}) {
            gotoFrame(QString::number(n));
            QCOMPARE(captureFrame(), n);
            QCOMPARE(panel(1), QString("Frame: %1/29").arg(n));
        }
        click(page()->StepBackButton());
        QCOMPARE(captureFrame(), 19);
        click(page()->stepButton());
        click(page()->stepButton());
        QCOMPARE(captureFrame(), 21);
        QCOMPARE(prompts_->texts("warn"), QStringList());
    }

    // The seeking bar and the "Frame" panel follow the picture while paused: after Go to
    // frame, Step, Step back, a drag of the thumb and Stop (which rewinds to frame 0).
    void panelsFollowThePictureWhilePaused() {
        openPausedAt(6);
        SeekBar* bar = page()->trackBar();
        auto check = [&](int n) {
            QCOMPARE(bar->position(), n);
            QCOMPARE(bar->value(), n);
            QCOMPARE(panel(1), QString("Frame: %1/29").arg(n));
            QVERIFY(panel(0).startsWith("Position: "));
            QCOMPARE(shownFrame(), n);
        };
        check(6);
        click(page()->stepButton());
        check(7);
        click(page()->StepBackButton());
        click(page()->StepBackButton());
        check(5);
        bar->setPosition(17);
        const QPoint handle = handleCentre(bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, handle);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handle);
        check(17);
        click(page()->stopButton());
        QCOMPARE(player().state(), PlayerState::Stopped);
        check(0);
        QCOMPARE(captureFrame(), 0);
        click(page()->StepBackButton()); // nothing before the first frame
        check(0);
    }

    // Play at the end starts again from the first frame.
    void playAtTheEndStartsFromTheFirstFrame() {
        openPausedAt(29);
        click(page()->playButton());
        QCOMPARE(player().state(), PlayerState::Playing);
        QTRY_VERIFY(shownFrame() >= 0 && shownFrame() < 29);
        click(page()->pauseButton());
        // Played to its end and paused there, Play starts again too.
        gotoFrame(QStringLiteral("27"));
        click(page()->playButton());
        QTRY_COMPARE_WITH_TIMEOUT(page()->source().shownFrame(), std::int64_t(29), 5000);
        QTest::qWait(100);
        click(page()->playButton());
        QTRY_VERIFY(shownFrame() >= 0 && shownFrame() < 29);
    }

    // The keys of the page: Space plays and pauses, Right and Left step, Home and End go to
    // the first and last frames; typing in the frame-number field keeps its own keys.
    void keys() {
        openPausedAt(10);
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QWidget* target = page()->captureButton();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Right);
        QCOMPARE(captureFrame(), 11);
        QTest::keyClick(target, Qt::Key_Left);
        QTest::keyClick(target, Qt::Key_Left);
        QCOMPARE(captureFrame(), 9);
        QTest::keyClick(target, Qt::Key_End);
        QCOMPARE(captureFrame(), 29);
        QCOMPARE(panel(1), QString("Frame: 29/29"));
        QTest::keyClick(target, Qt::Key_Home);
        QCOMPARE(captureFrame(), 0);
        QTest::keyClick(target, Qt::Key_Space);
        QCOMPARE(player().state(), PlayerState::Playing);
        QTest::keyClick(target, Qt::Key_Space);
        QCOMPARE(player().state(), PlayerState::Paused);
        const int shown = shownFrame();
        QLineEdit* field = page()->frameNumberField();
        field->setFocus();
        field->setText(QStringLiteral("12"));
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Left);
        QCOMPARE(shownFrame(), shown);
        QCOMPARE(field->cursorPosition(), 0);
    }

    // A video dropped on the window opens on the "Video" page; Ctrl+O opens through the dialog.
    void dropAndCtrlOOpen() {
        w_->pages()->setCurrentIndex(2);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(ramp_.string()))});
        const QPoint at = w_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &drop);
        QTRY_COMPARE(page()->fileNameLabel()->text(), QString("ramp.avi"));
        QCOMPARE(w_->pages()->currentIndex(), 0);
        QVERIFY(page()->captureButton()->isEnabled());
        QCOMPARE(prompts_->asked.size(), 0);

        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        prompts_->files.enqueue(QString::fromStdString((*videos_ / "h264.avi").string()));
        QTest::keyClick(w_.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(page()->fileNameLabel()->text(), QString("h264.avi"));
        QCOMPARE(prompts_->texts("open").size(), 1);
    }

    // A video larger than the screen: the window grows to the screen's edge only, the video
    // area shows the picture scaled down, the scale is in the status bar, Capture still
    // takes the frame at its own size.
    void largeVideoFitsTheScreen() {
        const QSize room = w_->ScreenRoom();
        const int vw = room.width(), vh = room.height();
        const fs::path huge = *videos_ / "huge.avi";
        QVERIFY(MakeVideo(huge, ColourRamp(vw, vh, 0.12), "-c:v mpeg4 -q:v 10"));
        open(huge);
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(w_->size(), room);
        QVERIFY(w_->screen()->availableGeometry().contains(w_->frameGeometry()));
        const double scale = std::min(double(room.width() - 250) / vw, double(room.height() - 160) / vh);
        QCOMPARE(page()->videoWindow()->size(), QSize(int(vw * scale), int(vh * scale)));
        QCOMPARE(panel(3), QString("Shown at %1%").arg(std::lround(100.0 * int(vw * scale) / vw)));
        QCOMPARE(panel(2), QString("Size: %1x%2 pixels").arg(vw).arg(vh));
        click(page()->pauseButton());
        click(page()->captureButton());
        const Raster b = *ws_->readFrame(FrameKind::Captured, 0);
        QCOMPARE(QSize(b.width(), b.height()), QSize(vw, vh));
        // A small video afterwards is shown at its own size, without a scale.
        open(ramp_);
        QCOMPARE(page()->videoWindow()->size(), QSize(kW, kH));
        QCOMPARE(panel(3), QString());
    }

    // Closing with a video playing ends the stream before the workspace goes.
    void closingWhilePlayingStopsTheStream() {
        open(longMpg_);
        QCOMPARE(page()->fileNameLabel()->text(), QString("long.mpg"));
        QCOMPARE(player().state(), PlayerState::Playing);
        std::atomic<int> received{0};
        connect(&page()->source().grabber(), &FrameGrabber::frameReceived, this, [&] { ++received; },
                Qt::DirectConnection);
        QTRY_VERIFY(received.load() >= 2);
        QVERIFY(w_->close());
        QVERIFY(!player().hasFile());
        QVERIFY(!fs::exists(ws_->root()));
        const int after = received.load();
        QTest::qWait(150);
        QCOMPARE(received.load(), after);
        w_.reset();
    }
};

QTEST_MAIN(VideoPageTest)
#include "video_page_test.moc"
