// The main window through its real widgets: start-up state, size limits, the strip's
// commands, page switching and shut-down with the workspace removal.
#include "shell/scripted_prompts.h"
#include "app/main_window.h"
#include "core/workspace.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>
#include <sys/stat.h>

using namespace kv;
namespace fs = std::filesystem;

class MainWindowTest : public test::MainWindowTestBase {
    Q_OBJECT


    void addFrames(int n) {
        for (int i = 0; i < n; ++i) w_->strip().addCapturedFrame(test::MakePattern(40 + i, 30, unsigned(i)));
    }

private slots:
    void init() {
        QVERIFY(startWindow());
    }
    void cleanup() {
        stopWindow();
    }

    void startUpState() {
        QCOMPARE(w_->windowTitle(), QString("Kelvora 7.0"));
        QCOMPARE(w_->size(), QSize(800, 500));
        QCOMPARE(w_->pages()->count(), 4);
        const QStringList captions{"Video", "Images manager", "GIF manager", "AVI export"};
        for (int i = 0; i < 4; ++i) QCOMPARE(w_->pages()->tabText(i), captions[i]);
        QCOMPARE(w_->pages()->currentIndex(), 0);
        QCOMPARE(w_->state().NextCapturedNumber, 0);
        QCOMPARE(w_->state().CurrentCapturedIndex, -1);
        QCOMPARE(w_->state().AnimationDelay, 500);
        QCOMPARE(w_->state().AviPageDelay, 500);
        QCOMPARE(w_->state().EditorOriginalWidth, 1);
        QVERIFY(!w_->gauge()->isVisible());
        for (int i = 0; i < 3; ++i) QVERIFY(w_->statusPanel(i)->text().isEmpty());
        QCOMPARE(w_->removeButton()->toolTip(), QString("Remove selected image"));
        QCOMPARE(w_->clearButton()->toolTip(), QString("Remove all images"));
        QVERIFY(!w_->clearButton()->isEnabled());
        QVERIFY(!(w_->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // Without a browser or file launcher (none on the test machine's path), Help shows the
    // help page in a window of the program's own.
    void helpWithoutABrowserShowsItsOwnWindow() {
        const QByteArray path = qgetenv("PATH");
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
        QCOMPARE(w_->findChildren<QTextBrowser*>().size(), 1);
    }

    // Delete on the strip removes the selected thumbnail after the usual question.
    void deleteKeyOnTheStrip() {
        for (int i = 0; i < 3; ++i) w_->strip().addCapturedFrame(test::MakePattern(20, 10, i));
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        w_->strip().view()->select(1);
        w_->strip().view()->setFocus();
        prompts_->confirms.enqueue(true);
        QTest::keyClick(w_->strip().view(), Qt::Key_Delete);
        QCOMPARE(prompts_->texts("confirm"), QStringList{"Selected image will be deleted. Are you sure?"});
        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{0, 2}));
        QVERIFY(!ws_->exists(FrameKind::Captured, 1));
    }

    void neverSmallerThan800x500() {
        w_->resize(600, 400);
        QCOMPARE(w_->size(), QSize(800, 500));
        w_->growWindow(900, 450);
        QCOMPARE(w_->size(), QSize(900, 500));
        w_->growWindow(100, 100);
        QCOMPARE(w_->size(), QSize(900, 500));
    }

    void gaugeSpansFromPanelTwoToTheEdge() {
        w_->showGauge(11);
        QVERIFY(w_->gauge()->isVisible());
        QCOMPARE(w_->gauge()->maximum(), 11);
        QCOMPARE(w_->gauge()->x(), 20 + 20 + 20 + 3);
        QCOMPARE(w_->gauge()->width(), w_->statusBar()->width() - 60 - 5);
        w_->hideGauge();
        QVERIFY(!w_->gauge()->isVisible());
        QCOMPARE(w_->gauge()->value(), 0);
    }

    void captureNumbersAndHints() {
        addFrames(3);
        QCOMPARE(w_->strip().view()->toolTip(), QString("3 Images"));
        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{0, 1, 2}));
        QVERIFY(ws_->exists(FrameKind::Captured, 2));
        // Clear keeps the counter: the next capture is cf3.
        prompts_->confirms.enqueue(true);
        w_->clearButton()->setEnabled(true);
        QTest::mouseClick(w_->clearButton(), Qt::LeftButton);
        QCOMPARE(prompts_->texts("confirm"), QStringList{"All images will be removed. Are you sure?"});
        QVERIFY(!ws_->exists(FrameKind::Captured, 0));
        QCOMPARE(w_->strip().view()->toolTip(), QString());
        addFrames(1);
        QCOMPARE(IntList(w_->strip().capturedNumbers()), (QList<int>{3}));
        QCOMPARE(w_->strip().view()->toolTip(), QString("1 Image"));
        QVERIFY(ws_->exists(FrameKind::Captured, 3));
    }

    void removeAnsweredNoChangesNothing() {
        addFrames(2);
        w_->strip().view()->select(1);
        w_->enablingTick();
        QVERIFY(w_->removeButton()->isEnabled());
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
        QCOMPARE(ThumbnailStrip::thumbnailSize(picture.width(), picture.height()), thumb);
    }

    void switchingToImagesManagerWithEmptyStripChangesNothing() {
        w_->pages()->setCurrentIndex(1);
        QCOMPARE(w_->state().CurrentCapturedIndex, -1);
        addFrames(3);
        w_->pages()->setCurrentIndex(0);
        w_->strip().view()->select(1);
        QCOMPARE(w_->state().CurrentCapturedIndex, -1); // selection on "Video" changes nothing
        w_->pages()->setCurrentIndex(1);
        QCOMPARE(w_->state().CurrentCapturedIndex, 1);
    }

    void closingRemovesTheWorkspace() {
        addFrames(2);
        ::chmod(ws_->storedName(FrameKind::Captured, 0).c_str(), 0400);
        const fs::path root = ws_->root();
        QVERIFY(fs::exists(root));
        w_->close();
        QVERIFY(!fs::exists(root));
        QVERIFY(prompts_->texts("message").isEmpty());
    }

    void noBmpFileWhileIdle() {
        addFrames(2);
        for (const auto& e : fs::directory_iterator(ws_->root())) QVERIFY(e.path().extension() != ".bmp");
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
