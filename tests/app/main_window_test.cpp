// The main window through its real widgets: start-up state, size limits, the strip's
// commands, page switching and shut-down with the workspace removal.
#include "tests/support/scripted_prompts.h"
#include "app/main_window.h"
#include "shell/job_runner.h"
#include "composer/animation_manifest.h"
#include "composer/page/gif_manager_page.h"
#include "core/workspace.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>
#include <set>
#include <sys/stat.h>

using namespace kv;
namespace fs = std::filesystem;

// Each slot runs against a window that init starts and cleanup stops, so every test begins from
// the start-up state checked below; w_, ws_, prompts_ and dir_ come from the base class.
class MainWindowTest : public test::MainWindowTestBase {
    Q_OBJECT


    void addFrames(int n) {
        // Frame i is 40+i by 30 pixels with i as the pattern argument, so each frame differs from
        // the last; each call adds one captured frame to the strip and its file to the workspace.
        for (int i = 0; i < n; ++i) w_->strip().addCapturedFrame(test::MakePattern(40 + i, 30, unsigned(i)));
    }

private slots:
    void init() {
        // A failed QVERIFY in init makes QtTest skip the test function that follows, so no slot
        // runs without a started window.
        QVERIFY(startWindow());
    }
    void cleanup() {
        // QtTest calls cleanup after every test function, including failed ones, so the next test
        // never inherits this window.
        stopWindow();
    }

    void startUpState() {
        QCOMPARE(w_->windowTitle(), QString("Kelvora 7.0"));
        // The start-up size equals the 800x500 minimum that neverSmallerThan800x500 checks.
        QCOMPARE(w_->size(), QSize(800, 500));
        const QStringList captions{"Video", "Images manager", "GIF manager", "AVI export", "Record"};
        QCOMPARE(w_->pages()->count(), captions.size());
        for (int i = 0; i < captions.size(); ++i) QCOMPARE(w_->pages()->tabText(i), captions[i]);
        QCOMPARE(w_->pages()->currentIndex(), 0);
        QCOMPARE(w_->state().nextCapturedNumber, 0);
        // No frame is selected at start, shown as -1.
        QCOMPARE(w_->state().currentCapturedIndex, -1);
        QCOMPARE(w_->gifManager()->list().delayMs(), 500);
        QCOMPARE(w_->state().aviPageDelay, 500);
        QCOMPARE(w_->state().editorOriginalWidth, 1);
        QVERIFY(!w_->gauge()->isVisible());
        for (int i = 0; i < 3; ++i) QVERIFY(w_->statusPanel(i)->text().isEmpty());
        QCOMPARE(w_->removeButton()->toolTip(), QString("Remove selected image"));
        QCOMPARE(w_->clearButton()->toolTip(), QString("Remove all images"));
        // Clear starts disabled because the strip holds no frames yet.
        QVERIFY(!w_->clearButton()->isEnabled());
        // The window has no maximize button.
        QVERIFY(!(w_->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // Without a browser or file launcher (none on the test machine's path), Help shows the
    // help page in a window of the program's own.
    void helpWithoutABrowserShowsItsOwnWindow() {
        const QByteArray path = qgetenv("PATH");
        // PATH is saved, pointed at a folder that does not exist so no browser or launcher can be
        // found, and restored right after the click so later tests see the real PATH.
        qputenv("PATH", "/nonexistent");
        w_->findChild<QPushButton*>(QStringLiteral("btHelp"))->click();
        qputenv("PATH", path);
        QTextBrowser* help = w_->HelpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(help->isWindow());
        QVERIFY(help->toPlainText().contains(QStringLiteral("Kelvora")));
        QVERIFY(help->toPlainText().size() > 100);
        w_->findChild<QPushButton*>(QStringLiteral("btHelp"))->click(); // the same window again
        // The second click must reuse the first help window: exactly one QTextBrowser remains
        // among the window's children.
        QCOMPARE(w_->findChildren<QTextBrowser*>().size(), 1);
    }

    // Delete on the strip removes the selected thumbnail after the usual question.
    void deleteKeyOnTheStrip() {
        for (int i = 0; i < 3; ++i) w_->strip().addCapturedFrame(test::MakePattern(20, 10, i));
        w_->activateWindow();
        // Key events reach the view only once the window is active; without this wait the Delete
        // press could be lost.
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        w_->strip().view()->select(1);
        w_->strip().view()->setFocus();
        // The queued true answers the confirmation that Delete raises; texts("confirm") records
        // the question actually asked.
        prompts_->confirms.enqueue(true);
        QTest::keyClick(w_->strip().view(), Qt::Key_Delete);
        QCOMPARE(prompts_->texts("confirm"), QStringList{"Selected image will be deleted. Are you sure?"});
        // Numbers are not reused or shifted after a removal: deleting frame 1 of 0, 1, 2 leaves 0
        // and 2.
        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{0, 2}));
        QVERIFY(!ws_->exists(FrameKind::Captured, 1));
    }

    void neverSmallerThan800x500() {
        // A resize below the minimum is refused, so the size stays 800x500.
        w_->resize(600, 400);
        QCOMPARE(w_->size(), QSize(800, 500));
        // growWindow only enlarges: asking for 900x450 gives 900 wide but keeps the height at 500,
        // and 100x100 afterwards changes nothing.
        w_->growWindow(900, 450);
        QCOMPARE(w_->size(), QSize(900, 500));
        w_->growWindow(100, 100);
        QCOMPARE(w_->size(), QSize(900, 500));
    }

    void gaugeSpansFromPanelTwoToTheEdge() {
        w_->showGauge(11);
        QVERIFY(w_->gauge()->isVisible());
        QCOMPARE(w_->gauge()->maximum(), 11);
        // With these layout numbers the gauge starts at x = 63 and is the status bar's width less
        // 65.
        QCOMPARE(w_->gauge()->x(), 20 + 20 + 20 + 3);
        QCOMPARE(w_->gauge()->width(), w_->statusBar()->width() - 60 - 5);
        w_->hideGauge();
        QVERIFY(!w_->gauge()->isVisible());
        // Hiding also resets the value to 0, so the next showGauge starts from empty.
        QCOMPARE(w_->gauge()->value(), 0);
    }

    void captureNumbersAndHints() {
        addFrames(3);
        // The tooltip counts frames: "3 Images", "1 Image" in the singular, and empty when the
        // strip is empty.
        QCOMPARE(w_->strip().view()->toolTip(), QString("3 Images"));
        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{0, 1, 2}));
        QVERIFY(ws_->exists(FrameKind::Captured, 2));
        // Clear keeps the counter: the next capture is cf3.
        prompts_->confirms.enqueue(true);
        // A disabled button ignores mouse clicks, so Clear is enabled directly before the click
        // rather than waiting on the window's own enabling.
        w_->clearButton()->setEnabled(true);
        QTest::mouseClick(w_->clearButton(), Qt::LeftButton);
        QCOMPARE(prompts_->texts("confirm"), QStringList{"All images will be removed. Are you sure?"});
        QVERIFY(!ws_->exists(FrameKind::Captured, 0));
        QCOMPARE(w_->strip().view()->toolTip(), QString());
        addFrames(1);
        // Clear keeps the counter: after frames 0 to 2 are cleared, the next capture is number 3.
        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{3}));
        QCOMPARE(w_->strip().view()->toolTip(), QString("1 Image"));
        QVERIFY(ws_->exists(FrameKind::Captured, 3));
    }

    void removeAnsweredNoChangesNothing() {
        addFrames(2);
        w_->strip().view()->select(1);
        // enablingTick is called directly so the Remove button takes its enabled state from the
        // new selection before it is clicked.
        w_->enablingTick();
        QVERIFY(w_->removeButton()->isEnabled());
        // The first answer is no, so both frames and the "2 Images" tooltip must remain; the
        // second click, answered yes, removes frame 1.
        prompts_->confirms.enqueue(false);
        QTest::mouseClick(w_->removeButton(), Qt::LeftButton);
        QCOMPARE(w_->strip().count(), 2);
        QCOMPARE(w_->strip().view()->toolTip(), QString("2 Images"));
        prompts_->confirms.enqueue(true);
        QTest::mouseClick(w_->removeButton(), Qt::LeftButton);
        QCOMPARE(prompts_->texts("confirm").last(), QString("Selected image will be deleted. Are you sure?"));
        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{0}));
        QVERIFY(!ws_->exists(FrameKind::Captured, 1));
        QCOMPARE(w_->strip().view()->toolTip(), QString("1 Image"));
    }

    // Rows check that a picture is scaled, keeping its aspect ratio, to fit a 200x112 cell,
    // enlarged as well as reduced: 640x480 is limited by height, 480 to 112, giving width
    // 640*112/480 = 149.3, so 149; 20x10 is limited by width, giving 200x100; 10000x1 would round
    // to a height of 0 and is held at 1.
    void thumbnailSizes_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("wide video") << QSize(640, 480) << QSize(149, 112);
        QTest::newRow("exact cell") << QSize(200, 112) << QSize(200, 112);
        QTest::newRow("small is enlarged") << QSize(20, 10) << QSize(200, 100);
        QTest::newRow("very thin") << QSize(10000, 1) << QSize(200, 1);
    }
    void thumbnailSizes() {
        QFETCH(QSize, picture);
        QFETCH(QSize, thumb);
        // thumbnailSize is static, so no window state takes part in these rows.
        QCOMPARE(ThumbnailStrip::thumbnailSize(picture.width(), picture.height()), thumb);
    }

    void switchingToImagesManagerWithEmptyStripChangesNothing() {
        w_->pages()->setCurrentIndex(1);
        // Switching to Images manager with an empty strip leaves no current frame.
        QCOMPARE(w_->state().currentCapturedIndex, -1);
        addFrames(3);
        w_->pages()->setCurrentIndex(0);
        w_->strip().view()->select(1);
        // A selection made while Video is shown does not reach the state; only switching to Images
        // manager (index 1) takes the strip's selected frame, here 1.
        QCOMPARE(w_->state().currentCapturedIndex, -1); // selection on "Video" changes nothing
        w_->pages()->setCurrentIndex(1);
        QCOMPARE(w_->state().currentCapturedIndex, 1);
    }

    void closingRemovesTheWorkspace() {
        addFrames(2);
        ::chmod(ws_->storedName(FrameKind::Captured, 0).c_str(), 0400);
        const fs::path root = ws_->root();
        QVERIFY(fs::exists(root));
        // With no animation list, close asks nothing and the workspace root is gone afterwards.
        w_->close();
        QVERIFY(!fs::exists(root));
        QVERIFY(prompts_->texts("message").isEmpty());
    }

    // Closing with an animation that Save GIF has not written asks first: Save runs Save
    // GIF (the window stays open when its dialog is cancelled), Discard closes, Cancel keeps
    // the window and the workspace.
    void closingWithAnUnsavedAnimationAsks_data() {
        // answer indexes the Save, Discard and Cancel buttons; saveTo says whether a file name is
        // queued for Save GIF's dialog, the "dialog cancelled" row queueing none; closed is what
        // close() must return.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveTo");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Save, a file chosen") << 0 << true << true;
        QTest::newRow("Save, its dialog cancelled") << 0 << false << false;
        QTest::newRow("Discard") << 1 << false << true;
        QTest::newRow("Cancel") << 2 << false << false;
    }
    void closingWithAnUnsavedAnimationAsks() {
        QFETCH(int, answer);
        QFETCH(bool, saveTo);
        QFETCH(bool, closed);
        addFrames(2);
        // Loading the captured frames into the animation list gives an animation that Save GIF has
        // not written, which is what makes close ask.
        w_->gifManager()->loadCaptured();
        const fs::path root = ws_->root(), gif = dir_->path() / "out.gif";
        prompts_->choices.enqueue(answer);
        if (saveTo) prompts_->files.enqueue(QString::fromStdString(gif.string()));
        // QWidget::close returns whether the window accepted being closed.
        QCOMPARE(w_->close(), closed);
        QCOMPARE(prompts_->texts("choose"), QStringList{"Save the animation before closing?"});
        QCOMPARE(prompts_->lastAnswers, (QStringList{"Save", "Discard", "Cancel"}));
        QCOMPARE(fs::exists(root), !closed);
        QCOMPARE(w_->isVisible(), !closed);
        QCOMPARE(fs::exists(gif), saveTo);
        // A GIF signature begins "GIF8", so a written file must hold more than six bytes with '8'
        // at index 3.
        if (saveTo) QCOMPARE(test::ReadAll(gif).size() > 6 && test::ReadAll(gif)[3] == '8', true);
    }

    // Nothing to lose, nothing asked: no list, or the list as Save GIF last wrote it.
    void closingAfterSavingAsksNothing() {
        addFrames(2);
        w_->gifManager()->loadCaptured();
        prompts_->files.enqueue(QString::fromStdString((dir_->path() / "out.gif").string()));
        // saveGif takes the queued file name; waitForIdle lets any job it started finish before
        // the file is checked and the window closed.
        w_->gifManager()->saveGif();
        w_->jobs().waitForIdle();
        QVERIFY(fs::exists(dir_->path() / "out.gif"));
        QVERIFY(w_->close());
        // After a save, the list matches what was written, so close asks no question.
        QCOMPARE(prompts_->texts("choose"), QStringList());
    }

    // Ctrl+S with an empty animation list says so and stays on the page shown.
    void saveKeyWithAnEmptyListSaysSo() {
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        // Ctrl+S on the Video page must warn without opening a save dialog and without switching
        // pages.
        QTest::keyClick(w_.get(), Qt::Key_S, Qt::ControlModifier);
        w_->jobs().waitForIdle();
        QCOMPARE(prompts_->texts("warn"), QStringList{"The animation list is empty."});
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(prompts_->texts("save"), QStringList());
        QCOMPARE(w_->pages()->currentIndex(), 0);
        // The same from the page's own command.
        w_->gifManager()->saveGif();
        w_->jobs().waitForIdle();
        QCOMPARE(prompts_->texts("error"), QStringList());
        // The page's own command gives a second warning of the same kind and still no error.
        QCOMPARE(prompts_->texts("warn").size(), 2);
    }

    // The workspace keeps a note of the animation list, rewritten whole as the list changes;
    // a start after an abnormal end offers the list back from it with its order, offsets,
    // canvas and delay.
    void theAnimationListIsOfferedBackFromItsNote() {
        addFrames(3);
        GifManagerPage* gif = w_->gifManager();
        gif->loadCaptured();
        gif->selectRow(2);
        // Moving row 2 up turns the order 0, 1, 2 into 0, 2, 1.
        gif->moveUp();
        // Offsets, canvas width and delay are each changed so the restore can be compared field by
        // field.
        gif->offsetX()->setValue(-7);
        gif->offsetY()->setValue(5);
        gif->canvasWidth()->setValue(90);
        gif->delayField()->setText(QStringLiteral("120"));
        // The manifest is taken after every edit, so it must match the note rewritten on each
        // change.
        const AnimationManifest written = gif->manifest();
        QCOMPARE(IntList(gif->list().numbers()), (QList<int>{0, 2, 1}));
        // Killed here: the frame files and the note stay. The next start restores them.
        const std::vector<std::uint8_t> note = test::ReadAll(ws_->root() / kAnimationNoteName);
        // The note's bytes must equal the manifest's text exactly: the note is the whole manifest
        // written out.
        QCOMPARE(std::string(note.begin(), note.end()), WriteAnimationManifest(written));
        // The window goes before the workspace it was built on, then a new workspace is opened on
        // dir_'s kvltemp folder with Leftovers::Keep so the old files stay for the offer.
        w_.reset();
        ws_.reset();
        ws_ = std::make_unique<Workspace>(dir_->path() / "kvltemp", BmpFrameFiles());
        QVERIFY(ws_->open(Workspace::Leftovers::Keep));
        // Fresh scripted prompts make texts() record only the questions of the restart.
        prompts_ = std::make_unique<ScriptedPrompts>();
        prompts_->confirms << false << true; // not the captured frames, the animation
        w_ = std::make_unique<MainWindow>(*ws_, *prompts_);
        w_->show();
        // The offer asks about the captured frames first and the animation second, consuming the
        // two queued answers in that order.
        w_->OfferLeftoverFrames();
        QCOMPARE(prompts_->texts("confirm"),
                 (QStringList{"Kelvora did not close normally. Restore the 3 captured frames?",
                              "Restore the animation of 3 frames?"}));
        GifManagerPage* back = w_->gifManager();
        QCOMPARE(WriteAnimationManifest(back->manifest()), WriteAnimationManifest(written));
        QCOMPARE(back->delayField()->text(), QString("120"));
        QCOMPARE(back->frameList()->count(), 3);
        // The restored list continues numbering after 0 to 2, so its next number is 3.
        QCOMPARE(w_->gifManager()->list().nextNumber(), 3);
        QCOMPARE(w_->strip().count(), 0);
        // The declined captured frames are neither shown nor kept: their file cf0 is gone.
        QVERIFY(!ws_->exists(FrameKind::Captured, 0));
        // A restored list counts as unsaved, so closing would ask about it.
        QVERIFY(back->hasUnsavedAnimation());
    }

    // A damaged or hostile note restores nothing wrong: no crash, no entry without a frame
    // file that loads, no value out of the fields' ranges.
    void aDamagedNoteRestoresNothingWrong_data() {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QList<int>>("restored"); // empty: nothing offered
        // The head's canvas and delay lines hold the values checked after a restore: width 40,
        // background Rgb(255) and delay 300.
        const QByteArray head = "kelvora animation list 1\ncanvas 40 30 255 0\ndelay 300\n";
        QTest::newRow("whole") << head + "frame 1 0 0\nframe 0 3 4\nend\n" << QList<int>{1, 0};
        QTest::newRow("cut short") << head + "frame 1 0 0\nframe 0 3" << QList<int>{};
        QTest::newRow("no end line") << head + "frame 1 0 0\n" << QList<int>{};
        QTest::newRow("empty") << QByteArray() << QList<int>{};
        QTest::newRow("binary") << QByteArray("\x00\xff\x13GIF89a", 10) << QList<int>{};
        QTest::newRow("other format") << QByteArray("kelvora animation list 2\nend\n") << QList<int>{};
        QTest::newRow("a frame named twice") << head + "frame 1 0 0\nframe 1 0 0\nend\n" << QList<int>{};
        QTest::newRow("negative number") << head + "frame -1 0 0\nend\n" << QList<int>{};
        QTest::newRow("offset out of range") << head + "frame 1 5000 0\nend\n" << QList<int>{};
        QTest::newRow("huge number") << head + "frame 99999999999999999999 0 0\nend\n" << QList<int>{};
        QTest::newRow("canvas too large")
            << QByteArray("kelvora animation list 1\ncanvas 70000 30 255 0\ndelay 300\nframe 1 0 0\nend\n")
            << QList<int>{};
        // Entries are dropped one by one when their frame file is missing (7) or fails to load
        // (2), and the remaining entries are still restored.
        QTest::newRow("missing frame file dropped") << head + "frame 7 0 0\nframe 0 1 1\nend\n" << QList<int>{0};
        QTest::newRow("damaged frame file dropped") << head + "frame 2 0 0\nframe 1 0 0\nend\n" << QList<int>{1};
        QTest::newRow("path in a number") << head + "frame ../cf0 0 0\nend\n" << QList<int>{};
        // Any text after the end line rejects the whole note.
        QTest::newRow("text after the end") << head + "frame 1 0 0\nend\nframe 0 0 0\n" << QList<int>{};
    }
    void aDamagedNoteRestoresNothingWrong() {
        QFETCH(QByteArray, note);
        QFETCH(QList<int>, restored);
        // Animation frames 0 and 1 get loadable files; frame 2 gets a five-byte file that cannot
        // load as a picture.
        for (int n : {0, 1}) ws_->writeFrame(FrameKind::Animation, n, test::MakePattern(20 + n, 10, unsigned(n)));
        test::WriteAll(ws_->storedName(FrameKind::Animation, 2), {'B', 'M', 1, 2, 3});
        // The note is replaced by the row's bytes before the offer reads it.
        test::WriteAll(ws_->root() / kAnimationNoteName, std::vector<std::uint8_t>(note.begin(), note.end()));
        prompts_->confirms.enqueue(true);
        w_->OfferLeftoverFrames();
        QCOMPARE(prompts_->texts("error"), QStringList());
        GifManagerPage* gif = w_->gifManager();
        QCOMPARE(IntList(gif->list().numbers()), restored);
        // A question is asked only when something can be restored; a rejected note raises neither
        // a question nor an error.
        QCOMPARE(prompts_->texts("confirm").size(), restored.isEmpty() ? 0 : 1);
        if (!restored.isEmpty()) {
            QCOMPARE(prompts_->texts("confirm")[0],
                     QString("Kelvora did not close normally. Restore the animation of %1 frames?").arg(restored.size()));
            QCOMPARE(gif->canvasWidth()->value(), 40);
            QCOMPARE(gif->backgroundSwatch()->color(), Rgb(255));
            QCOMPARE(gif->delayField()->text(), QString("300"));
        }
        // Only what was restored stays in the folder, with a fresh note of it.
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(ws_->root())) left.insert(e.path().filename().string());
        std::set<std::string> expected;
        for (int n : restored) expected.insert("gf" + std::to_string(n) + ".kvl");
        if (!restored.isEmpty()) expected.insert(kAnimationNoteName);
        // Afterwards the folder must hold exactly the restored gfN.kvl files plus a note, and
        // nothing at all when the note was rejected, so frames 0 to 2 and the old note are removed
        // too.
        QCOMPARE(left, expected);
    }

    void noBmpFileWhileIdle() {
        addFrames(2);
        // No file in the workspace folder carries a .bmp extension after captures.
        for (const auto& e : fs::directory_iterator(ws_->root())) QVERIFY(e.path().extension() != ".bmp");
    }
};

// The .moc include supplies the meta-object code that Q_OBJECT needs for a class declared in a
// .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
