// The window as a keyboard and a screen reader use it: the menu bar and its keys, one
// enabled state per command (set by changes, not by a timer, and off while a job runs),
// names on every control of the window and its dialogs, and what the window remembers.
#include "app/main_actions.h"
#include "app/main_window.h"
#include "composer/page/add_sequence_dialog.h"
#include "composer/page/compressor_dialog.h"
#include "composer/page/gif_manager_page.h"
#include "editing/page/images_manager_page.h"
#include "export/page/save_options_dialog.h"
#include "shell/accessible_names.h"
#include "shell/job_runner.h"
#include "tests/support/window_fixture.h"
#include "transitions/page/transition_group.h"
#include "transitions/page/transition_sample_dialog.h"
#include "video/page/video_page.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <atomic>

using namespace kv;

namespace {

// A change the undo stack can name and take back.
class CountChange : public QUndoCommand {
public:
    CountChange(int& value, const QString& text) : value_(value) { setText(text); }
    void redo() override { ++value_; }
    void undo() override { --value_; }

private:
    int& value_;
};

} // namespace

class WindowAccessTest : public test::MainWindowTestBase {
    Q_OBJECT

    QAction* action(const char* name) {
        QAction* a = w_->menus().action(QLatin1String(name));
        if (!a) qWarning("no action %s", name);
        return a;
    }
    void activate() {
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }
    void expectNamed(QWidget* window) {
        const QStringList unnamed = UnnamedControls(window);
        if (!unnamed.isEmpty()) qWarning("%s", qPrintable(unnamed.join(QLatin1Char('\n'))));
        QVERIFY2(unnamed.isEmpty(), qPrintable(window->metaObject()->className()));
    }

private slots:
    void initTestCase() {
        // What the window remembers goes to a folder of the test's own.
        QCoreApplication::setOrganizationName(QStringLiteral("KelvoraTest"));
        QCoreApplication::setApplicationName(QStringLiteral("window_access_tests"));
    }
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void theMenuBarHoldsTheCommands() {
        QStringList titles;
        for (QAction* m : w_->menuBar()->actions()) titles << m->text().remove(QLatin1Char('&'));
        QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Frames", "Animation", "Help"}));
        // Every action is in a menu, has a name for the screen reader and a tool tip.
        for (QAction* a : w_->menus().actions()) {
            bool inMenu = false;
            for (QObject* o : a->associatedObjects()) inMenu |= qobject_cast<QMenu*>(o) != nullptr;
            QVERIFY2(inMenu, qPrintable(a->objectName()));
            QVERIFY2(!a->text().isEmpty(), qPrintable(a->objectName()));
        }
    }

    // Without an icon theme (offscreen has none) the commands keep their icons: the bundled
    // drawings, sharp at any size.
    void commandsHaveIconsWithoutATheme() {
        for (const char* name : {"actionOpen", "actionUndo", "actionRedo", "actionDelete", "actionHelp", "actionAbout",
                                 "actionQuit"}) {
            QAction* a = w_->menus().action(QString::fromLatin1(name));
            QVERIFY2(a && !a->icon().isNull(), name);
            QCOMPARE(a->icon().pixmap(QSize(64, 64)).size(), QSize(64, 64));
        }
        auto* record = w_->findChild<QAction*>(QStringLiteral("recordAction"));
        QVERIFY(record && !record->icon().isNull());
    }

    void standardKeysAreOnTheirActions_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("open") << "actionOpen" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("save GIF") << "actionSaveGif" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("export") << "actionSaveImages" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        QTest::newRow("undo") << "actionUndo" << QKeySequence(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("redo") << "actionRedo" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        QTest::newRow("redo Y") << "actionRedo" << QKeySequence(Qt::CTRL | Qt::Key_Y);
        QTest::newRow("delete") << "actionDelete" << QKeySequence(Qt::Key_Delete);
        QTest::newRow("select all") << "actionSelectAll" << QKeySequence(Qt::CTRL | Qt::Key_A);
        QTest::newRow("play/pause") << "actionPlayPause" << QKeySequence(Qt::Key_Space);
        QTest::newRow("step back") << "actionStepBack" << QKeySequence(Qt::Key_Left);
        QTest::newRow("step forward") << "actionStepForward" << QKeySequence(Qt::Key_Right);
        QTest::newRow("first") << "actionFirstFrame" << QKeySequence(Qt::Key_Home);
        QTest::newRow("last") << "actionLastFrame" << QKeySequence(Qt::Key_End);
        QTest::newRow("help") << "actionHelp" << QKeySequence(Qt::Key_F1);
        QTest::newRow("quit") << "actionQuit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
    void standardKeysAreOnTheirActions() {
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        QAction* a = w_->menus().action(action);
        QVERIFY(a);
        QVERIFY2(a->shortcuts().contains(key), qPrintable(a->shortcut().toString()));
        // The tool tip names the (first) key.
        QVERIFY2(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)), qPrintable(a->toolTip()));
    }

    // Edit names the change it would take back; the keys run the stack.
    void undoAndRedoFromTheMenuAndTheKeys() {
        int value = 0;
        w_->undoStack()->push(new CountChange(value, QStringLiteral("Delete 3 frames")));
        QCOMPARE(value, 1);
        QCOMPARE(action("actionUndo")->text().remove(QLatin1Char('&')), QString("Undo Delete 3 frames"));
        QVERIFY(action("actionUndo")->toolTip().startsWith(QStringLiteral("Undo Delete 3 frames")));
        QVERIFY(!action("actionRedo")->isEnabled());
        activate();
        QTest::keyClick(w_.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(value, 0);
        QCOMPARE(action("actionRedo")->text().remove(QLatin1Char('&')), QString("Redo Delete 3 frames"));
        QTest::keyClick(w_.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(value, 1);
        QTest::keyClick(w_.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(w_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(value, 1);
    }

    // F1 shows the help, Ctrl+Q closes the window (the workspace goes with it).
    void helpAndQuitKeys() {
        activate();
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        QTest::keyClick(w_.get(), Qt::Key_F1);
        qputenv("PATH", path);
        QVERIFY(w_->HelpWindow() && w_->HelpWindow()->isVisible());
        w_->HelpWindow()->close();
        activate();
        const auto root = ws_->root();
        QTest::keyClick(w_.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!w_->isVisible());
        QVERIFY(!std::filesystem::exists(root));
    }

    // The strip's buttons and their menu items follow the strip at once: no timer tick.
    void enabledStateFollowsChanges() {
        QAction* clear = action("actionClearCaptured");
        QAction* remove = action("actionRemoveCaptured");
        QVERIFY(!clear->isEnabled() && !w_->clearButton()->isEnabled());
        for (int i = 0; i < 2; ++i) w_->strip().addCapturedFrame(test::MakePattern(30, 20, unsigned(i)));
        QVERIFY(clear->isEnabled() && w_->clearButton()->isEnabled());
        QVERIFY(!remove->isEnabled());
        w_->strip().view()->select(1);
        QVERIFY(remove->isEnabled() && w_->removeButton()->isEnabled());
        // The menu item runs the button's command, question included.
        prompts_->confirms.enqueue(true);
        remove->trigger();
        QCOMPARE(prompts_->texts("confirm"), QStringList{"Selected image will be deleted. Are you sure?"});
        QCOMPARE(w_->strip().count(), 1);
        QVERIFY(!remove->isEnabled());
        // The GIF page's list commands too, and the menu shows their page.
        QAction* load = action("actionLoadCaptured");
        QVERIFY(load->isEnabled());
        load->trigger();
        QCOMPARE(w_->pages()->currentIndex(), int(PageId::GifManager));
        QCOMPARE(w_->gifManager()->count(), 1);
        QVERIFY(action("actionRemoveAll")->isEnabled());
        QVERIFY(!action("actionExportAvi")->isEnabled()); // two frames at least
    }

    // A running job turns off what would conflict with it and leaves the rest; its end
    // gives back what the pages set.
    void aRunningJobDisablesConflictingCommands() {
        w_->strip().addCapturedFrame(test::MakePattern(30, 20, 1));
        QVERIFY(w_->video()->openButton()->isEnabled());
        std::atomic<bool> release{false};
        QVERIFY(w_->jobs().start(QStringLiteral("Waiting"), [&](JobProgress& p) {
            while (!release.load() && !p.cancelRequested()) QThread::msleep(2);
        }));
        for (const char* name : {"actionOpen", "actionSaveGif", "actionClearCaptured", "actionLoadCaptured",
                                 "actionDelete", "actionUndo", "actionCapture"})
            QVERIFY2(!action(name)->isEnabled(), name);
        QVERIFY(!w_->video()->openButton()->isEnabled());
        QVERIFY(!w_->clearButton()->isEnabled());
        for (const char* name : {"actionHelp", "actionAbout", "actionShowGif", "actionPlayPause", "actionQuit"})
            QVERIFY2(action(name)->isEnabled(), name);
        // A page setting its button meanwhile is kept for later, not shown.
        w_->video()->openButton()->setEnabled(true);
        QVERIFY(!w_->video()->openButton()->isEnabled());
        release = true;
        QCOMPARE(w_->jobs().waitForIdle(), JobOutcome::Done);
        QVERIFY(action("actionOpen")->isEnabled() && w_->video()->openButton()->isEnabled());
        QVERIFY(action("actionClearCaptured")->isEnabled() && w_->clearButton()->isEnabled());
    }

    // The video keys act while "Video" is shown only; elsewhere the arrows are the lists'.
    void videoKeysOnlyOnTheVideoPage() {
        QVERIFY(action("actionStepForward")->shortcut() == QKeySequence(Qt::Key_Right));
        QVERIFY(action("actionPlayPause")->isEnabled());
        w_->pages()->setCurrentIndex(int(PageId::GifManager));
        for (const char* name : {"actionPlayPause", "actionStepForward", "actionStepBack", "actionFirstFrame",
                                 "actionLastFrame"})
            QVERIFY2(!action(name)->isEnabled(), name);
        w_->pages()->setCurrentIndex(int(PageId::Video));
        QVERIFY(action("actionFirstFrame")->isEnabled());
    }

    // Every page and every dialog a page opens: no control a screen reader reads without
    // a name.
    void everyControlHasAName() {
        for (int i = 0; i < w_->pages()->count(); ++i) w_->pages()->setCurrentIndex(i);
        expectNamed(w_.get());
        GifManagerPage* gif = w_->gifManager();
        QList<QWidget*> dialogs{gif->sequenceDialog(), w_->findChild<SaveOptionsDialog*>()};
        if (TransitionGroupControls* t = FindTransitionGroup(*gif)) dialogs << t->sampleDialog();
        CompressorDialog compressor({{QStringLiteral("mjpeg"), QStringLiteral("Motion JPEG"), true}}, {}, w_.get());
        dialogs << &compressor;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        w_->showHelp();
        qputenv("PATH", path);
        dialogs << w_->HelpWindow();
        for (QWidget* d : dialogs) {
            QVERIFY(d);
            d->show();
            expectNamed(d);
            d->hide();
        }
    }

    // The check itself finds a nameless control.
    void aNamelessControlIsFound() {
        auto* bare = new QToolButton(w_->centralWidget());
        bare->setObjectName(QStringLiteral("bareButton"));
        const QStringList unnamed = UnnamedControls(w_.get());
        QCOMPARE(unnamed.size(), 1);
        QVERIFY(unnamed.first().contains(QStringLiteral("bareButton")));
        bare->setToolTip(QStringLiteral("Bare"));
        NameControls(w_.get());
        QVERIFY(UnnamedControls(w_.get()).isEmpty());
        QCOMPARE(bare->accessibleName(), QString("Bare"));
    }

    // The window opens at a size that uses the screen and never passes it; after a large
    // picture it comes back for a small one, unless the user sized it meanwhile.
    void sizeUsesTheScreenAndShrinksBack() {
        const QSize start = w_->StartSize(), room = w_->ScreenRoom();
        QVERIFY(start.width() >= std::min(1000, room.width()) && start.width() <= room.width());
        QVERIFY(start.height() >= std::min(650, room.height()) && start.height() <= room.height());
        w_->resize(start);
        w_->growWindow(start.width() + 100, start.height() + 50);
        QVERIFY(w_->width() > start.width());
        w_->shrinkToBase();
        QCOMPARE(w_->size(), start);
        w_->growWindow(start.width() + 100, start.height() + 50);
        w_->resize(start.width() + 40, start.height() + 20); // the user's choice
        w_->shrinkToBase();
        QCOMPARE(w_->size(), QSize(start.width() + 40, start.height() + 20));
    }

    // Size, place, recent files and the save folder come back at the next run.
    void settingsAreRememberedBetweenRuns() {
        QSettings().clear();
        w_->RestoreSettings();
        QCOMPARE(w_->size(), w_->StartSize());
        w_->resize(1010, 660);
        const QString picture = QString::fromStdString((dir_->path() / "a.png").string());
        QImage(8, 6, QImage::Format_RGB32).save(picture);
        w_->menus().addRecentFile(picture);
        w_->state().lastSaveFolder = QString::fromStdString(dir_->path().string());
        QVERIFY(w_->close());
        w_ = std::make_unique<MainWindow>(*ws_, *prompts_);
        w_->RestoreSettings();
        QCOMPARE(w_->size(), QSize(1010, 660));
        QCOMPARE(w_->menus().recentFiles(), QStringList{picture});
        QCOMPARE(w_->state().lastSaveFolder, QString::fromStdString(dir_->path().string()));
        QSettings().clear();
    }

    // A picture dropped on the window goes into the animation, on its page.
    void droppedPictureJoinsTheAnimation() {
        const QString picture = QString::fromStdString((dir_->path() / "drop.png").string());
        QImage image(12, 9, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(picture)});
        const QPoint at = w_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &drop);
        QTRY_COMPARE(w_->gifManager()->count(), 1);
        QCOMPARE(w_->pages()->currentIndex(), int(PageId::GifManager));
        QCOMPARE(w_->menus().recentFiles(), QStringList{picture});
    }

    // The status bar says where one is; empty places say what to do.
    void statusBarAndEmptyPlacesSaySomething() {
        QCOMPARE(w_->statusInfo()->text(), QString("No video open"));
        QList<QLabel*> hints;
        for (QLabel* l : w_->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Open a video or drop pictures here")) hints << l;
        QCOMPARE(hints.size(), 1);
        QVERIFY(hints.first()->isVisible());
        for (int i = 0; i < 3; ++i) QCOMPARE(w_->statusPanel(i)->frameShape(), QFrame::NoFrame);
        for (int i = 0; i < 2; ++i) w_->strip().addCapturedFrame(test::MakePattern(40, 30, unsigned(i)));
        w_->gifManager()->loadCaptured();
        w_->pages()->setCurrentIndex(int(PageId::GifManager));
        w_->gifManager()->selectRow(1);
        w_->enablingTick();
        QCOMPARE(w_->statusInfo()->text(), QString::fromUtf8("Frame 2 of 2 · canvas 40 × 30"));
    }
};

QTEST_MAIN(WindowAccessTest)
#include "window_access_test.moc"
