// The "Record" page in the real main window: the names a screen reader reads, the
// ranges and defaults, the countdown, frames reaching the strip or the animation list
// with their measured delays, the destination remembered between runs, the rectangle
// overlay, the engine's errors through the prompts, and a real X11 recording (Xvfb).
#include "recording/page/record_page.h"
#include "recording/page/region_overlay.h"
#include "recording/x11_source.h"

#include "composer/page/gif_manager_page.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/window_fixture.h"
#include "tests/support/x_server.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <numeric>

using namespace kv;

namespace {

// A new picture at every grab (16 x 8, a grey that steps), so no frame repeats.
class ChangingScreen : public ScreenSource {
public:
    // The options are ignored: this fake has nothing to open, and each grab builds its picture
    // from the counter alone.
    void start(const ScreenSourceOptions&) override {}
    bool grab(Raster& into) override {
        // The counter is pre-incremented, so the first grab is grey 0x010101 and the third is 3 x
        // 0x010101 = 0x030303; after 249 the modulo brings it back to 0 and the greys start over.
        into = test::MakeSolid(16, 8, Rgb(std::uint32_t(0x010101) * std::uint32_t(++n_ % 250)));
        return true;
    }
    void stop() override {}
    // The region matches the 16 x 8 rasters that grab makes, which is the canvas size the
    // animation test expects.
    ScreenRegion region() const override { return {0, 0, 16, 8}; }

private:
    // Counts grabs and sets the grey of the next picture.
    int n_ = 0;
};

// Always the same picture.
class StillScreen : public ChangingScreen {
public:
    // Only grab is replaced; start, stop and region come from ChangingScreen. Identical pictures
    // are what the page merges into one frame in repeatsAreOneFrameWithTheirDelaysAdded.
    bool grab(Raster& into) override {
        into = test::MakeSolid(16, 8, Rgb(0x2040E0));
        return true;
    }
};

// Fails where a backend fails: when starting (no portal, refused) or when stopping (a
// stream that delivered only black frames).
class FailingScreen : public StillScreen {
public:
    // atStart picks the call that throws; text is the message the test expects to find, unchanged,
    // in the error prompt.
    FailingScreen(bool atStart, std::string text) : atStart_(atStart), text_(std::move(text)) {}
    void start(const ScreenSourceOptions&) override {
        // Throwing here means no grab happens, so the test expects no frames and an empty status
        // line.
        if (atStart_) throw RecordingError(text_);
    }
    void stop() override {
        // Throwing here comes after grabs, so the one merged still frame is already in the strip
        // and stays there (framesKept is 1).
        if (!atStart_) throw RecordingError(text_);
    }

private:
    bool atStart_;
    std::string text_;
};

// Builds the page's SourceFactory from a screen type. The lambda copies the arguments, so each
// call of the factory makes a new screen from the same values.
template <class Screen, class... Args>
RecordPage::SourceFactory Make(Args... args) {
    return [=] { return std::unique_ptr<ScreenSource>(new Screen(args...)); };
}

// Adds the delays as int, starting from 0; an empty vector gives 0.
int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

} // namespace

class RecordPageTest : public test::MainWindowTestBase {
    Q_OBJECT

    std::unique_ptr<test::TempDir> settingsDir_;

    // Looked up on each call, because the window is restarted for each test and in
    // destinationIsRememberedBetweenRuns; findChild gives nullptr when there is no such page.
    RecordPage* page() const { return w_->findChild<RecordPage*>(); }
    // Fixed options for a recording that ends by itself.
    void timed(int seconds, int countdown = 0) {
        // Choosing the whole screen avoids the rectangle choice, which is the default and warns
        // when no rectangle is drawn; a stopAfter of 0 would record until stopped.
        page()->countdown()->setValue(countdown);
        page()->stopAfter()->setValue(seconds);
        page()->screenChoice()->setChecked(true);
    }
    std::vector<int> stripDelays() const {
        std::vector<int> d;
        // Reads the delays in strip order, one for each frame the recording produced.
        for (int i = 0; i < w_->strip().count(); ++i) d.push_back(w_->strip().delayMs(i));
        return d;
    }
    // Records, keeping every text the status line showed meanwhile.
    QStringList recordWatchingStatus() {
        QStringList seen;
        QTimer watch;
        // Only a change is appended, so a text held across many ticks appears once; the first tick
        // always records.
        connect(&watch, &QTimer::timeout, this, [&] {
            const QString t = page()->status()->text();
            if (seen.isEmpty() || seen.last() != t) seen << t;
        });
        // This polling can fire only because record() keeps events running until the recording
        // ends, as the stop-button test also relies on.
        watch.start(10);
        page()->record();
        return seen;
    }

private slots:
    void initTestCase() {
        // All QSettings of the run go to a temporary folder, set once for the whole case, so
        // settings written by one window are read by the next startWindow and the user's own
        // settings are never touched.
        settingsDir_ = std::make_unique<test::TempDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(settingsDir_->path().string()));
    }
    // Each test gets a new main window, and cleanup closes it.
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void recordActionShowsThePage() {
        QVERIFY(page());
        // Moving to another page first makes the trigger's effect visible as a change of page.
        w_->pages()->setCurrentIndex(0);
        page()->recordAction()->trigger();
        QCOMPARE(w_->pages()->currentWidget(), static_cast<QWidget*>(page()));
        QCOMPARE(page()->recordAction()->text(), QStringLiteral("Record"));
    }

    void controlsHaveAccessibleNames_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        const std::pair<const char*, const char*> rows[] = {
            {"recordRectangle", "Record a rectangle"},
            {"recordWindow", "Record a window"},
            {"recordScreen", "Record a whole screen"},
            {"drawRectangle", "Draw the rectangle"},
            {"windowList", "Window to record"},
            {"refreshWindows", "Refresh the list of windows"},
            {"pickWindow", "Pick the window by clicking on it"},
            {"screenList", "Screen to record"},
            {"recordFps", "Frames per second"},
            {"recordPointer", "Show the mouse pointer"},
            {"recordCountdown", "Countdown in seconds"},
            {"recordStopAfter", "Stop after seconds"},
            {"recordToStrip", "Record into the captured frames strip"},
            {"recordToAnimation", "Record into the animation list"},
            {"recordButton", "Start recording"},
            {"stopButton", "Stop recording"},
            {"recordStatus", "Recording status"},
        };
        // Each row is named after its object name, so a failure names the control.
        for (const auto& [object, name] : rows) QTest::newRow(object) << QString(object) << QString(name);
    }
    void controlsHaveAccessibleNames() {
        QFETCH(QString, object);
        QFETCH(QString, name);
        // Looked up by object name among the page's descendants; a missing control fails with that
        // name.
        auto* w = page()->findChild<QWidget*>(object);
        QVERIFY2(w, qPrintable(object));
        QCOMPARE(w->accessibleName(), name);
    }

    // Checks every button, spin box and combo box, including those no row above lists; names
    // starting with qt_ belong to Qt's own internal widgets and are skipped.
    void everyControlIsNamed() {
        for (QWidget* w : page()->findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
                if (!w->objectName().startsWith(QLatin1String("qt_")))
                    QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName() + " " + w->metaObject()->className()));
    }

    void ratesAndTimesHaveTheirRangesAndDefaults() {
        QCOMPARE(page()->fps()->minimum(), 5);
        QCOMPARE(page()->fps()->maximum(), 30);
        QCOMPARE(page()->fps()->value(), 15);
        QCOMPARE(page()->countdown()->value(), 3);
        QCOMPARE(page()->stopAfter()->value(), 0);
        QVERIFY(!page()->pointer()->isChecked());
        QVERIFY(page()->rectangleChoice()->isChecked());
        QVERIFY(!page()->stopButton()->isEnabled());
    }

    void countdownIsShownThenFramesReachTheStripWithTheirDelays() {
        page()->setSourceFactory(Make<ChangingScreen>());
        // One second of recording after a one-second countdown, so the status should show the
        // countdown text at some 10 ms poll.
        timed(1, 1);
        page()->fps()->setValue(10);
        const QStringList seen = recordWatchingStatus();
        QVERIFY2(seen.contains(QStringLiteral("Recording starts in 1 s")), qPrintable(seen.join('|')));
        QVERIFY(prompts_->texts("error").isEmpty());
        const int frames = w_->strip().count();
        // At 10 fps one second gives about 10 frames; 7 to 11 leaves room for timer jitter.
        QVERIFY2(frames >= 7 && frames <= 11, qPrintable(QString::number(frames)));
        const std::vector<int> delays = stripDelays();
        for (int d : delays) QVERIFY2(d > 0, qPrintable(QString::number(d)));
        // The delays are measured, not 1000 / fps each, so together they cover the recorded second
        // within 20 ms.
        QVERIFY2(std::abs(Sum(delays) - 1000) <= 20, qPrintable(QString::number(Sum(delays))));
        // The counter of the fresh window moved once for each frame kept.
        QCOMPARE(w_->state().nextCapturedNumber, frames);
        // Each frame in the strip has its file in the workspace under its number.
        for (int i = 0; i < frames; ++i) QVERIFY(ws_->exists(FrameKind::Captured, w_->strip().frameNumber(i)));
        QVERIFY(page()->recordButton()->isEnabled());
    }

    void repeatsAreOneFrameWithTheirDelaysAdded() {
        page()->setSourceFactory(Make<StillScreen>());
        timed(1);
        // Every grab is the same picture, so the whole second collapses into one frame.
        page()->record();
        QCOMPARE(w_->strip().count(), 1);
        QVERIFY2(std::abs(w_->strip().delayMs(0) - 1000) <= 20, qPrintable(QString::number(w_->strip().delayMs(0))));
    }

    void stopButtonEndsTheRecordingAndTheWindowStaysResponsive() {
        page()->setSourceFactory(Make<ChangingScreen>());
        page()->countdown()->setValue(0);
        // A stopAfter of 0 records until stopped, so only the button ends this recording.
        page()->stopAfter()->setValue(0);
        page()->screenChoice()->setChecked(true);
        bool stopEnabled = false, recordEnabled = true, stripGrew = false;
        // A timer given a context object is cancelled when that object is destroyed, so the lambda
        // cannot run after the locals it captures are gone.
        QObject timers; // they end with this test
        // At 600 ms record() has not returned yet; the states are read mid-recording, then the
        // Stop button is clicked as a user would.
        QTimer::singleShot(600, &timers, [&] {
            stopEnabled = page()->stopButton()->isEnabled();
            recordEnabled = page()->recordButton()->isEnabled();
            stripGrew = w_->strip().count() > 0; // frames arrive while it records
            QTest::mouseClick(page()->stopButton(), Qt::LeftButton);
        });
        page()->record();
        QVERIFY(stopEnabled);
        QVERIFY(!recordEnabled);
        QVERIFY(stripGrew);
        // About 600 ms at the default 15 fps should give about 9 frames; more than 3 proves frames
        // kept arriving.
        QVERIFY(w_->strip().count() > 3);
        QVERIFY(!page()->recording());
        QVERIFY(!page()->stopButton()->isEnabled());
    }

    void closingTheWindowStopsTheRecordingFirst() {
        page()->setSourceFactory(Make<ChangingScreen>());
        page()->countdown()->setValue(0);
        page()->stopAfter()->setValue(0);
        page()->screenChoice()->setChecked(true);
        bool stillRecording = false;
        QObject timers; // they end with this test
        QTimer::singleShot(400, &timers, [&] {
            w_->close();
            stillRecording = page()->recording(); // asked to stop; ends on the clock's thread
        });
        // A backstop so a close that fails to stop the recording cannot hang the test; the elapsed
        // check below, at half its delay, is what fails.
        QTimer safety; // ends with this test
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, this, [&] { page()->stop(); });
        safety.start(8000);
        QElapsedTimer clock;
        clock.start();
        page()->record();
        QVERIFY2(clock.elapsed() < 4000, "closing the window did not stop the recording");
        QVERIFY(stillRecording);
        // The window hides after the recording has ended, so this polls for it.
        QTRY_VERIFY(!w_->isVisible());
    }

    void animationListTakesTheFramesAndTheirDelays() {
        page()->toAnimation()->setChecked(true);
        page()->setSourceFactory(Make<ChangingScreen>());
        page()->fps()->setValue(5);
        // 5 fps for 2 seconds is about 10 frames; 8 to 11 allows for jitter.
        timed(2);
        page()->record();
        GifManagerPage* gif = w_->gifManager();
        // With the animation list chosen, no frame goes to the strip.
        QCOMPARE(w_->strip().count(), 0);
        QVERIFY2(gif->count() >= 8 && gif->count() <= 11, qPrintable(QString::number(gif->count())));
        for (int i = 0; i < gif->count(); ++i) QVERIFY(ws_->exists(FrameKind::Animation, gif->entry(i).number));
        // The canvas takes the 16 x 8 size of the recorded frames.
        QCOMPARE(gif->canvasWidth()->value(), 16);
        QCOMPARE(gif->canvasHeight()->value(), 8);
        // Each frame keeps the delay the clock measured: together, the two seconds recorded.
        int total = 0;
        for (int i = 0; i < gif->count(); ++i) total += gif->list().at(i).delayMs;
        // The tolerance of 250 ms is wider than the strip's 20 ms.
        QVERIFY2(std::abs(total - 2000) <= 250, qPrintable(QString::number(total)));
    }

    void destinationIsRememberedBetweenRuns() {
        page()->toAnimation()->setChecked(true);
        // Restarting the window reads the destination back from the QSettings folder set in
        // initTestCase.
        stopWindow();
        QVERIFY(startWindow());
        QVERIFY(page()->toAnimation()->isChecked());
        // Checked in both directions, so a default that happens to match cannot pass the test.
        page()->toStrip()->setChecked(true);
        stopWindow();
        QVERIFY(startWindow());
        QVERIFY(page()->toStrip()->isChecked());
    }

    void engineErrorsAreShownThroughThePrompts_data() {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("framesKept");
        QTest::newRow("no portal") << true
                                   << "No ScreenCast portal: install xdg-desktop-portal with the backend of your "
                                      "desktop: -gnome, -kde or -wlr, then log in again"
                                   << 0;
        QTest::newRow("refused") << true << "The screen cast was refused" << 0;
        // An error at stop keeps the still frame already taken, so one frame is expected.
        QTest::newRow("black frames") << false << "The screen cast delivered only black frames" << 1;
    }
    void engineErrorsAreShownThroughThePrompts() {
        QFETCH(bool, atStart);
        QFETCH(QString, text);
        QFETCH(int, framesKept);
        page()->setSourceFactory(Make<FailingScreen>(atStart, text.toStdString()));
        timed(1);
        page()->record();
        // Exactly one error prompt, whose text is the engine's message word for word.
        QCOMPARE(prompts_->texts("error"), QStringList{text});
        QCOMPARE(w_->strip().count(), framesKept);
        // After a failed start the status line is cleared; after a failed stop it is not checked.
        if (atStart) QCOMPARE(page()->status()->text(), QString());
        QVERIFY(!page()->recording());
        QVERIFY(page()->recordButton()->isEnabled());
    }

    void rectangleIsAskedForBeforeRecording() {
        page()->setSourceFactory(Make<StillScreen>());
        page()->rectangleChoice()->setChecked(true);
        // No rectangle has been drawn in this fresh window, so record() should warn and take
        // nothing.
        page()->record();
        QCOMPARE(prompts_->texts("warn"), QStringList{QStringLiteral("Draw the rectangle to record first.")});
        QCOMPARE(w_->strip().count(), 0);
    }

    void overlayDragChoosesTheRectangleWithItsSizeShown() {
        // Starting from the screen choice lets the last check show that drawing switches the
        // choice back to the rectangle.
        page()->screenChoice()->setChecked(true);
        QTest::mouseClick(page()->drawButton(), Qt::LeftButton);
        QVERIFY(page()->regionPicker()->active());
        // One overlay is expected, covering the primary screen, as on a single-screen test
        // display.
        QCOMPARE(page()->regionPicker()->overlays().size(), std::size_t(1));
        RegionOverlay* overlay = page()->regionPicker()->overlays().front();
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), QGuiApplication::primaryScreen()->geometry());
        // Dragging from (100, 50) to (420, 250) gives 420 - 100 = 320 by 250 - 50 = 200; the
        // middle move checks that only the latest point counts.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseMove(overlay, QPoint(300, 150));
        QTest::mouseMove(overlay, QPoint(420, 250));
        QCOMPARE(overlay->sizeText(), QStringLiteral("320 x 200"));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(420, 250));
        // Releasing the button ends the picking and keeps the dragged rectangle.
        QVERIFY(!page()->regionPicker()->active());
        QCOMPARE(page()->rectangle(), std::optional<ScreenRegion>(ScreenRegion{100, 50, 320, 200}));
        QCOMPARE(page()->rectangleLabel()->text(), QStringLiteral("320 x 200 at 100, 50"));
        QVERIFY(page()->rectangleChoice()->isChecked());
    }

    void escapeCancelsTheOverlay() {
        // A rectangle is set first, so the test can show that Escape keeps it instead of taking
        // the half-dragged one.
        page()->setRectangle(ScreenRegion{1, 2, 30, 40});
        page()->drawRectangle();
        RegionOverlay* overlay = page()->regionPicker()->overlays().front();
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(overlay, QPoint(200, 200));
        QTest::keyClick(overlay, Qt::Key_Escape);
        QVERIFY(!page()->regionPicker()->active());
        QCOMPARE(page()->rectangle(), std::optional<ScreenRegion>(ScreenRegion{1, 2, 30, 40}));
    }

    // A real X server: a still picture on its root window, recorded from a rectangle
    // into the strip, compared with the server's own screenshot; and the global key.
    void x11RecordingReachesTheStrip() {
        // Xvfb serves the display, convert draws the picture, display shows it on the root window,
        // import takes the reference screenshot and compare gives the PSNR.
        KV_QREQUIRE_TOOL("Xvfb");
        KV_QREQUIRE_TOOL("display");
        KV_QREQUIRE_TOOL("import");
        KV_QREQUIRE_TOOL("compare");
        KV_QREQUIRE_TOOL("convert");
        test::XServer server;
        QVERIFY2(!server.display().empty(), "no Xvfb could be started");
        const std::filesystem::path picture = dir_->path() / "still.png";
        // A 640 x 480 white picture with a 160 x 100 red block and a 160 x 200 blue block, so the
        // 320 x 200 region recorded holds red, blue and white.
        QCOMPARE(test::run("convert -size 640x480 xc:white -fill '#E02020' -draw 'rectangle 0,0 159,99' -fill '#2040E0' "
                           "-draw 'rectangle 160,0 319,199' " + test::Quote(picture)),
                 0);
        // The command is run against the Xvfb display, and the picture stays on the root window
        // while recording.
        test::run(server.on("display -window root " + test::Quote(picture)));
        const std::string display = server.display();
        // The display name is copied into the factory, which builds a real X11 source on the test
        // server.
        page()->setSourceFactory([display] { return std::make_unique<X11ScreenSource>(display); });
        // The rectangle choice is the default in a fresh window, so setting the rectangle is
        // enough to record it.
        page()->setRectangle(ScreenRegion{0, 0, 320, 200});
        page()->countdown()->setValue(0);
        page()->stopAfter()->setValue(1);
        page()->record();
        QVERIFY2(prompts_->texts("error").isEmpty(), qPrintable(prompts_->texts("error").join('|')));
        // The root window does not change, so one second of recording is one frame with a delay of
        // about 1000 ms.
        QCOMPARE(w_->strip().count(), 1);
        QVERIFY2(std::abs(w_->strip().delayMs(0) - 1000) <= 20, qPrintable(QString::number(w_->strip().delayMs(0))));
        const std::filesystem::path shot = dir_->path() / "shot.png";
        // The same 320 x 200 region at the origin; +repage drops the crop offset so the sizes
        // compare equally.
        QCOMPARE(test::run(server.on("import -window root -crop 320x200+0+0 +repage " + test::Quote(shot))), 0);
        const std::filesystem::path frame = ws_->storedName(FrameKind::Captured, w_->strip().frameNumber(0));
        // The stored frame is a BMP whatever its file name, hence the bmp: prefix for ImageMagick;
        // above 40 dB the two images are nearly identical.
        QVERIFY(test::Psnr("bmp:" + test::Quote(frame), test::Quote(shot)) > 40.0);
    }

    void x11GlobalKeyStopsTheRecording() {
        KV_QREQUIRE_TOOL("Xvfb");
        KV_QREQUIRE_TOOL("xdotool");
        test::XServer server;
        QVERIFY2(!server.display().empty(), "no Xvfb could be started");
        // The page takes its backend and the key's display from the session.
        stopWindow();
        const QByteArray oldDisplay = qgetenv("DISPLAY"), oldType = qgetenv("XDG_SESSION_TYPE");
        qputenv("DISPLAY", server.display().c_str());
        qputenv("XDG_SESSION_TYPE", "x11");
        struct Restore {
            QByteArray display, type;
            // qgetenv gives a null array for an unset variable, which is unset again here instead
            // of being set to empty; the destructor also runs when a check returns early.
            ~Restore() {
                if (display.isNull()) qunsetenv("DISPLAY");
                else qputenv("DISPLAY", display);
                if (type.isNull()) qunsetenv("XDG_SESSION_TYPE");
                else qputenv("XDG_SESSION_TYPE", type);
            }
        } restore{oldDisplay, oldType};
        QVERIFY(startWindow());
        page()->setSourceFactory(Make<ChangingScreen>());
        page()->screenChoice()->setChecked(true);
        page()->countdown()->setValue(0);
        page()->stopAfter()->setValue(0);
        bool keyGrabbed = false, stoppedByHand = false;
        QObject timers; // they end with this test
        // At 500 ms the key should be grabbed; xdotool then sends Ctrl+Alt+R on the Xvfb display,
        // where the page holds the grab.
        QTimer::singleShot(500, &timers, [&] {
            keyGrabbed = page()->globalKeyActive();
            test::run(server.on("xdotool key ctrl+alt+r"));
        });
        QTimer safety; // ends with this test
        safety.setSingleShot(true);
        // Reached only if the key did not end the recording within 8 s: it notes that and stops by
        // hand so record() returns.
        connect(&safety, &QTimer::timeout, this, [&] {
            stoppedByHand = page()->recording();
            page()->stop();
        });
        safety.start(8000);
        page()->record();
        QVERIFY(keyGrabbed);
        QVERIFY2(!stoppedByHand, "Ctrl+Alt+R did not stop the recording");
        // The grab is held only while recording.
        QVERIFY(!page()->globalKeyActive());
        QVERIFY(w_->strip().count() > 0);
    }
};

QTEST_MAIN(RecordPageTest)
#include "record_page_test.moc"
