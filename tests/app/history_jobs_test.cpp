// The captured strip's undo history and the window's jobs: undo brings back exactly the
// frame files each kind of change took (bytes compared, also when the history holds them
// beside the frames beyond its memory budget), Cancel half way leaves targets and lists
// as they were, and the window's own timers keep running while a job works.
#include "app/main_window.h"
#include "core/workspace.h"
#include "editing/page/colour_tools.h"
#include "editing/page/images_manager_page.h"
#include "editing/page/resample_tool.h"
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <tuple>

using namespace kv;
namespace fs = std::filesystem;

class HistoryJobsTest : public test::MainWindowTestBase {
    Q_OBJECT

    // What the strip shows: each frame's number, file bytes and recorded delay, in order.
    using Snapshot = std::vector<std::tuple<int, std::vector<std::uint8_t>, int>>;
    Snapshot snapshot() const {
        Snapshot s;
        const CapturedStrip& strip = w_->strip();
        for (int i = 0; i < strip.count(); ++i) {
            const int n = strip.frameNumber(i);
            s.emplace_back(n, test::ReadAll(ws_->storedName(FrameKind::Captured, n)), strip.delayMs(i));
        }
        return s;
    }
    void addFrames(int count, int width, int height) {
        for (int i = 0; i < count; ++i)
            w_->strip().addCapturedFrame(test::MakePattern(width, height, unsigned(w_->strip().count() + 3)));
    }
    ImagesManagerPage* images() const { return w_->imagesManager(); }
    void negativeTool() {
        w_->pages()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        images()->toolButton(EditTool::Color)->click();
        images()->colorTool()->negativeBox()->setChecked(true);
    }
    // Cancels the running job once it reported progress part of the way; false when it
    // ended before that could be seen.
    bool cancelHalfWay() {
        bool cancelled = false;
        auto c = connect(&w_->jobs(), &JobRunner::progressChanged, this, [&](int value, int maximum) {
            if (!cancelled && value > 0 && value < maximum) {
                cancelled = true;
                w_->jobs().cancel();
            }
        });
        w_->jobs().waitForIdle();
        disconnect(c);
        return cancelled;
    }

private slots:
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void undoBringsBackEveryKindOfChange_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("overBudget");
        QTest::addColumn<QString>("text");
        for (const bool over : {false, true}) {
            const char* where = over ? " (beside the frames)" : " (in memory)";
            QTest::addRow("capture%s", where) << "capture" << over << "Capture 1 frame";
            QTest::addRow("delete%s", where) << "delete" << over << "Delete 1 frame";
            QTest::addRow("clear%s", where) << "clear" << over << "Clear 3 frames";
            QTest::addRow("move%s", where) << "move" << over << "Move frame";
            QTest::addRow("apply%s", where) << "apply" << over << "Color 1 frame";
            QTest::addRow("apply all%s", where) << "apply all" << over << "Color 3 frames";
        }
    }
    void undoBringsBackEveryKindOfChange() {
        QFETCH(QString, kind);
        QFETCH(bool, overBudget);
        QFETCH(QString, text);
        addFrames(3, 40, 30);
        // As a recording leaves them: each frame with how long it was on screen.
        for (int i = 0; i < 3; ++i) w_->strip().setDelayMs(i, 40 + 30 * i);
        if (overBudget) w_->strip().stashBudget().limit = 0;
        if (kind.startsWith("apply")) negativeTool();
        prompts_->confirms << true << true;
        w_->enablingTick(); // the buttons follow the strip on the timer's tick
        const Snapshot before = snapshot();
        QImage thumbnail1 = w_->strip().view()->thumbnail(1);

        if (kind == "capture") w_->strip().addCapturedFrame(test::MakePattern(20, 10, 99));
        else if (kind == "delete") {
            w_->strip().view()->select(1);
            w_->enablingTick();
            w_->removeButton()->click();
        } else if (kind == "clear") w_->clearButton()->click();
        else if (kind == "move") {
            w_->strip().view()->select(0);
            w_->strip().moveSelected(+1);
        } else if (kind == "apply") {
            w_->strip().view()->select(1);
            images()->applyButton()->click();
        } else {
            images()->applyAllButton()->click();
            QCOMPARE(w_->jobs().waitForIdle(), JobOutcome::Done);
        }
        const Snapshot after = snapshot();
        QVERIFY(after != before);
        QCOMPARE(w_->undoStack()->undoText(), text);

        w_->undoStack()->undo();
        QVERIFY(snapshot() == before);
        QCOMPARE(w_->strip().view()->thumbnail(1), thumbnail1);
        QCOMPARE(w_->strip().view()->toolTip(), QStringLiteral("3 Images"));
        w_->undoStack()->redo();
        QVERIFY(snapshot() == after);
        w_->undoStack()->undo();
        QVERIFY(snapshot() == before);
        // Nothing the history held is left over once it lets go.
        w_->undoStack()->clear();
        for (const auto& e : fs::directory_iterator(ws_->root()))
            QVERIFY2(e.path().extension() != ".kvu", e.path().c_str());
    }

    // Cancel half way through each job: no target file changed, no list changed.
    void cancelHalfWayChangesNothing_data() {
        QTest::addColumn<QString>("job");
        QTest::newRow("apply all") << "apply all";
        QTest::newRow("save images") << "save images";
    }
    void cancelHalfWayChangesNothing() {
        QFETCH(QString, job);
        addFrames(60, 640, 480);
        const Snapshot before = snapshot();
        const test::TempDir out;
        const fs::path existing = out.path() / "frame1.bmp";
        test::WriteAll(existing, {'o', 'l', 'd'});
        const int history = w_->undoStack()->count();
        if (job == "apply all") {
            negativeTool();
            images()->toolButton(EditTool::Resample)->click();
            images()->resampleTool()->widthBox()->setValue(1200);
            images()->resampleTool()->resFilter()->setCurrentIndex(5); // " Lanczos3"
            images()->applyAllButton()->click();
        } else {
            prompts_->files.enqueue(QString::fromStdString(out.path().string()));
            prompts_->saveOptions.enqueue(ExportSettings{});
            w_->stripSaveFormat()->setCurrentIndex(5); // PNG
            w_->enablingTick();
            w_->saveButton()->click();
        }
        QVERIFY(w_->jobs().busy());
        if (!cancelHalfWay()) QSKIP("the job ended before it could be cancelled half way");
        QCOMPARE(w_->jobs().lastOutcome(), JobOutcome::Cancelled);
        QVERIFY(snapshot() == before);
        QCOMPARE(w_->undoStack()->count(), history);
        QCOMPARE(test::ReadAll(existing), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        int files = 0;
        for (const auto& e : fs::directory_iterator(out.path())) ++files, (void)e;
        QCOMPARE(files, 1);
        for (const auto& e : fs::directory_iterator(ws_->root()))
            QVERIFY2(e.path().extension() != ".bmp", e.path().c_str());
        w_->enablingTick();
        QVERIFY(w_->clearButton()->isEnabled()); // the strip's commands are back
    }

    // While a job works the window's thread keeps running its timers.
    void aTimerFiresWithin100msWhileAJobRuns() {
        addFrames(40, 640, 480);
        negativeTool();
        images()->toolButton(EditTool::Resample)->click();
        images()->resampleTool()->widthBox()->setValue(1600);
        images()->resampleTool()->resFilter()->setCurrentIndex(5);
        QElapsedTimer clock;
        qint64 last = 0;
        int ticks = 0, late = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            if (now - last >= 100) ++late;
            last = now;
            ++ticks;
        });
        images()->applyAllButton()->click();
        QVERIFY(w_->jobs().busy());
        clock.start();
        timer.start();
        w_->jobs().waitForIdle();
        timer.stop();
        // A window blocked by the job would see no tick until it ended; a loaded machine
        // may delay one now and then.
        QVERIFY(ticks >= 3);
        QVERIFY2(late * 10 <= ticks, qPrintable(QString("%1 of %2 ticks late").arg(late).arg(ticks)));
    }

    // Closing during a job asks; No keeps the job and the window, Yes cancels and waits.
    void closingDuringAJobAsks() {
        addFrames(40, 640, 480);
        negativeTool();
        images()->applyAllButton()->click();
        QVERIFY(w_->jobs().busy());
        prompts_->confirms.clear();
        prompts_->confirms << false;
        QVERIFY(!w_->close());
        QVERIFY(w_->jobs().busy());
        QCOMPARE(prompts_->texts("confirm").size(), 1);
        prompts_->confirms << true;
        QVERIFY(w_->close());
        QVERIFY(!w_->jobs().busy());
    }
};

QTEST_MAIN(HistoryJobsTest)
#include "history_jobs_test.moc"
