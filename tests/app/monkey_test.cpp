// The monkey: thousands of random presses of the window's buttons, random keys, undo and
// redo, jobs started, cancelled and waited for, with every question answered at random,
// on a fixed seed (KV_MONKEY_SEED and KV_MONKEY_SECONDS change it: scripts/monkey.sh).
// Built with AddressSanitizer and UBSan in build-asan; passing means no crash and no
// sanitizer report.
#include "app/main_window.h"
#include "core/workspace.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/bmp/frame_file.h"
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

using namespace kv;

namespace {

std::uint32_t EnvNumber(const char* name, std::uint32_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

} // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

private slots:
    void randomActionsAndAnswers() {
        const std::uint32_t seed = EnvNumber("KV_MONKEY_SEED", 20261213);
        const std::uint32_t seconds = EnvNumber("KV_MONKEY_SECONDS", 0);
        const int steps = int(EnvNumber("KV_MONKEY_STEPS", 800));
        std::printf("monkey seed %u\n", unsigned(seed));
        std::fflush(stdout);

        test::TempDir dir;
        const QString files = QString::fromStdString((dir.path() / "files").string());
        QDir().mkpath(files);
        // Pictures an open dialog may hand over, one of them damaged.
        for (int i = 0; i < 3; ++i) {
            const Raster r = test::MakePattern(8 + 9 * i, 6 + 5 * i, unsigned(i + 1));
            SaveBitmapFile(dir.path() / "files" / ("p" + std::to_string(i) + ".bmp"), r);
        }
        test::WriteAll(dir.path() / "files" / "broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});

        Workspace ws(dir.path() / "kvltemp", BmpFrameFiles());
        QVERIFY(ws.open());
        RandomPrompts prompts(seed, files);
        auto w = std::make_unique<MainWindow>(ws, prompts);
        w->show();

        // A dialog that is not a prompt (About, a sample player) is closed again at once.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        closer.start();

        QElapsedTimer clock;
        clock.start();
        for (int step = 0; seconds ? clock.elapsed() < qint64(seconds) * 1000 : step < steps; ++step) {
            switch (prompts.pick(12)) {
            case 0: // a frame as Capture writes it
                if (w->strip().count() < 40)
                    w->strip().addCapturedFrame(
                        test::MakePattern(1 + prompts.pick(90), 1 + prompts.pick(70), unsigned(step)));
                break;
            case 1:
                if (w->strip().count() > 0) w->strip().view()->select(prompts.pick(w->strip().count()));
                break;
            case 2: w->pages()->setCurrentIndex(prompts.pick(w->pages()->count())); break;
            case 3:
                if (prompts.pick(2)) w->undoStack()->undo();
                else w->undoStack()->redo();
                break;
            case 4:
                switch (prompts.pick(3)) {
                case 0: w->jobs().cancel(); break;
                case 1: w->jobs().waitForIdle(); break;
                default: w->jobs().cancelAndWait(); break;
                }
                break;
            case 5: w->strip().moveSelected(prompts.pick(2) ? 1 : -1); break;
            case 6: { // a value typed into a field of the page shown
                const auto boxes = w->pages()->currentWidget()->findChildren<QSpinBox*>();
                if (!boxes.isEmpty()) {
                    QSpinBox* b = boxes[prompts.pick(int(boxes.size()))];
                    if (b->isVisible() && b->isEnabled())
                        b->setValue(b->minimum() + prompts.pick(std::min(b->maximum() - b->minimum() + 1, 2000)));
                }
                const auto lists = w->pages()->currentWidget()->findChildren<QComboBox*>();
                if (!lists.isEmpty()) {
                    QComboBox* c = lists[prompts.pick(int(lists.size()))];
                    if (c->isVisible() && c->isEnabled() && c->count() > 0) c->setCurrentIndex(prompts.pick(c->count()));
                }
                break;
            }
            default: { // any button of the window that can be pressed now
                QList<QAbstractButton*> buttons;
                for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                    if (b->isVisible() && b->isEnabled() && !b->toolTip().contains(QStringLiteral("About")) &&
                        b->objectName() != QStringLiteral("openButton"))
                        buttons << b;
                if (!buttons.isEmpty()) buttons[prompts.pick(int(buttons.size()))]->click();
                break;
            }
            }
            QCoreApplication::processEvents();
        }
        w->jobs().cancelAndWait();
        w->close();
        w.reset();
        std::printf("monkey done: %d questions answered\n", int(prompts.asked.size()));
    }
};

QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
