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
#include <QtTest>
#include <sys/stat.h>

using namespace kv;
namespace fs = std::filesystem;

class MainWindowTest : public test::MainWindowTestBase {
    Q_OBJECT


    void AddFrames(int n) {
        for (int i = 0; i < n; ++i) w_->Strip().AddCapturedFrame(test::MakePattern(40 + i, 30, unsigned(i)));
    }

private slots:
    void init() {
        QVERIFY(StartWindow());
    }
    void cleanup() {
        StopWindow();
    }

    void startUpState() {
        QCOMPARE(w_->windowTitle(), QString("Kelvora 7.0"));
        QCOMPARE(w_->size(), QSize(800, 500));
        QCOMPARE(w_->Pages()->count(), 4);
        const QStringList captions{"Video", "Images manager", "GIF manager", "AVI export"};
        for (int i = 0; i < 4; ++i) QCOMPARE(w_->Pages()->tabText(i), captions[i]);
        QCOMPARE(w_->Pages()->currentIndex(), 0);
        QCOMPARE(w_->State().NextCapturedNumber, 0);
        QCOMPARE(w_->State().CurrentCapturedIndex, -1);
        QCOMPARE(w_->State().AnimationDelay, 500);
        QCOMPARE(w_->State().AviPageDelay, 500);
        QCOMPARE(w_->State().EditorOriginalWidth, 1);
        QVERIFY(!w_->Gauge()->isVisible());
        for (int i = 0; i < 3; ++i) QVERIFY(w_->StatusPanel(i)->text().isEmpty());
        QCOMPARE(w_->RemoveButton()->toolTip(), QString("Remove selected image"));
        QCOMPARE(w_->ClearButton()->toolTip(), QString("Remove all images"));
        QVERIFY(!w_->ClearButton()->isEnabled());
        QVERIFY(!(w_->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    void neverSmallerThan800x500() {
        w_->resize(600, 400);
        QCOMPARE(w_->size(), QSize(800, 500));
        w_->GrowWindow(900, 450);
        QCOMPARE(w_->size(), QSize(900, 500));
        w_->GrowWindow(100, 100);
        QCOMPARE(w_->size(), QSize(900, 500));
    }

    void gaugeSpansFromPanelTwoToTheEdge() {
        w_->ShowGauge(11);
        QVERIFY(w_->Gauge()->isVisible());
        QCOMPARE(w_->Gauge()->maximum(), 11);
        QCOMPARE(w_->Gauge()->x(), 20 + 20 + 20 + 3);
        QCOMPARE(w_->Gauge()->width(), w_->statusBar()->width() - 60 - 5);
        w_->HideGauge();
        QVERIFY(!w_->Gauge()->isVisible());
        QCOMPARE(w_->Gauge()->value(), 0);
    }

    void captureNumbersAndHints() {
        AddFrames(3);
        QCOMPARE(w_->Strip().View()->toolTip(), QString("3 Images"));
        QCOMPARE(w_->Strip().CapImage(), (QStringList{"0", "1", "2"}));
        QVERIFY(ws_->Exists(FrameKind::Captured, 2));
        // Clear keeps the counter: the next capture is cf3.
        prompts_->confirms.enqueue(true);
        w_->ClearButton()->setEnabled(true);
        QTest::mouseClick(w_->ClearButton(), Qt::LeftButton);
        QCOMPARE(prompts_->Texts("confirm"), QStringList{"All images will be removed. Are you sure?"});
        QVERIFY(!ws_->Exists(FrameKind::Captured, 0));
        QCOMPARE(w_->Strip().View()->toolTip(), QString());
        AddFrames(1);
        QCOMPARE(w_->Strip().CapImage(), QStringList{"3"});
        QCOMPARE(w_->Strip().View()->toolTip(), QString("1 Image"));
        QVERIFY(ws_->Exists(FrameKind::Captured, 3));
    }

    void removeAnsweredNoChangesNothing() {
        AddFrames(2);
        w_->Strip().View()->Select(1);
        w_->EnablingTick();
        QVERIFY(w_->RemoveButton()->isEnabled());
        prompts_->confirms.enqueue(false);
        QTest::mouseClick(w_->RemoveButton(), Qt::LeftButton);
        QCOMPARE(w_->Strip().Count(), 2);
        QCOMPARE(w_->Strip().View()->toolTip(), QString("2 Images"));
        prompts_->confirms.enqueue(true);
        QTest::mouseClick(w_->RemoveButton(), Qt::LeftButton);
        QCOMPARE(prompts_->Texts("confirm").last(), QString("Selected image will be deleted. Are you sure?"));
        QCOMPARE(w_->Strip().CapImage(), QStringList{"0"});
        QVERIFY(!ws_->Exists(FrameKind::Captured, 1));
        QCOMPARE(w_->Strip().View()->toolTip(), QString("1 Image"));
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
        QCOMPARE(TThumbnailView::ThumbnailSize(picture.width(), picture.height()), thumb);
    }

    void switchingToImagesManagerWithEmptyStripChangesNothing() {
        w_->Pages()->setCurrentIndex(1);
        QCOMPARE(w_->State().CurrentCapturedIndex, -1);
        AddFrames(3);
        w_->Pages()->setCurrentIndex(0);
        w_->Strip().View()->Select(1);
        QCOMPARE(w_->State().CurrentCapturedIndex, -1); // selection on "Video" changes nothing
        w_->Pages()->setCurrentIndex(1);
        QCOMPARE(w_->State().CurrentCapturedIndex, 1);
    }

    void closingRemovesTheWorkspace() {
        AddFrames(2);
        ::chmod(ws_->StoredName(FrameKind::Captured, 0).c_str(), 0400);
        const fs::path root = ws_->Root();
        QVERIFY(fs::exists(root));
        w_->close();
        QVERIFY(!fs::exists(root));
        QVERIFY(prompts_->Texts("message").isEmpty());
    }

    void noBmpFileWhileIdle() {
        AddFrames(2);
        for (const auto& e : fs::directory_iterator(ws_->Root())) QVERIFY(e.path().extension() != ".bmp");
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
