// How the window answers while Save GIF runs. Starts Save GIF of 300 frames of 1280x720
// from the File menu of the real main window (offscreen unless QT_QPA_PLATFORM says
// otherwise), opens the About box half way and reports how long it took to be painted,
// posts an event every 5 ms and reports how long the longest one waited, then presses the
// status bar's Cancel and checks that the target file is as it was.
//   build/bench/app/save_responsiveness_bench [FRAMES] [WIDTH] [HEIGHT]
// Exit status 0 when the About box was painted within 0.5 s and the target is untouched.
#include "app/main_actions.h"
#include "app/main_window.h"
#include "composer/animation_model.h"
#include "composer/page/gif_manager_page.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "shell/job_runner.h"
#include "shell/user_prompts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace kv;

namespace {

// Answers the window's questions without dialogs: Save GIF saves to `target`.
class BenchPrompts : public UserPrompts {
public:
    QString target;
    QStringList errors;
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return target; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<Rgb> chooseColor(Rgb) override { return std::nullopt; }
    int chooseItem(const QString&, const QStringList&, int) override { return -1; }
    std::optional<CompressorChoice> chooseCompressor(const QList<CompressorOption>&, const CompressorChoice&) override {
        return std::nullopt;
    }
    bool confirm(const QString&) override { return true; }
    void warn(const QString& text) override { errors << text; }
    void error(const QString& text) override { errors << text; }
    void errorWithDetails(const QString& text, const QString&) override { errors << text; }
    int choose(const QString&, const QStringList&, int defaultAnswer, int) override { return defaultAnswer; }
    void message(const QString&) override {}
    std::optional<double> askNumber(const QString&, const QString&, double, double, double, int) override {
        return std::nullopt;
    }
    bool askSaveOptions(ExportFormat, const Raster&, ExportSettings&) override { return false; }
};

// A frame of a moving scene: a gradient, a square that moves and grain, so that every
// frame differs and the colour reduction has work to do.
Raster Frame(int width, int height, int k) {
    Raster r(width, height, PixelFormat::Bgr24);
    std::uint32_t seed = 12345u + std::uint32_t(k);
    const int sx = (k * 7) % std::max(1, width - 100), sy = (k * 3) % std::max(1, height - 100);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = r.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const bool square = x >= sx && x < sx + 100 && y >= sy && y < sy + 100;
            p[0] = std::uint8_t(std::clamp(square ? 40 : 255 * x / width + grain, 0, 255));
            p[1] = std::uint8_t(std::clamp(square ? 200 : 255 * y / height + grain, 0, 255));
            p[2] = std::uint8_t(std::clamp(square ? 60 : (x + y + k) % 256 + grain, 0, 255));
        }
    }
    return r;
}

// Posts an event now and then and keeps the longest wait before it was delivered.
class LatencyProbe : public QObject {
public:
    qint64 maxMs = 0, samples = 0;
    qint64 maxAt = 0; // when the longest wait ended, on `clock`
    const QElapsedTimer* clock = nullptr;
    bool measuring = false;
    LatencyProbe() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (pending_) return;
            pending_ = true;
            sent_.start();
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        });
        timer_.start();
    }
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        pending_ = false;
        if (measuring) {
            if (sent_.elapsed() > maxMs) {
                maxMs = sent_.elapsed();
                maxAt = clock ? clock->elapsed() : 0;
            }
            ++samples;
        }
        return true;
    }

private:
    QTimer timer_;
    QElapsedTimer sent_;
    bool pending_ = false;
};

// Notes when the About box is first painted.
class PaintWatch : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    qint64 paintedAt = -1;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && paintedAt < 0)
            if (auto* w = qobject_cast<QWidget*>(o); w && qobject_cast<QMessageBox*>(w->window())) paintedAt = clock->elapsed();
        return false;
    }
};

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    const int width = argc > 2 ? std::atoi(argv[2]) : 1280;
    const int height = argc > 3 ? std::atoi(argv[3]) : 720;

    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    Workspace ws(root / "kvltemp", BmpFrameFiles());
    if (!ws.open()) return 2;
    BenchPrompts prompts;
    std::filesystem::create_directories(root / "out");
    prompts.target = dir.filePath(QStringLiteral("out/target.gif"));
    const QByteArray before = "GIF89a: the file that was here before the save";
    {
        QFile f(prompts.target);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        f.write(before);
    }

    MainWindow w(ws, prompts);
    w.show();
    GifManagerPage* page = w.gifManager();
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < frames; ++k) page->model().append(page->model().store().add(Frame(width, height, k)));
    page->model().setCanvasSize(width, height);
    std::printf("frames: %d of %dx%d made in %.1f s\n", frames, width, height, clock.elapsed() / 1000.0);
    QCoreApplication::processEvents();

    LatencyProbe probe;
    probe.clock = &clock;
    PaintWatch paints;
    paints.clock = &clock;
    app.installEventFilter(&paints);

    // Save GIF from the File menu.
    w.pages()->setCurrentWidget(page);
    w.enablingTick();
    QAction* save = w.menus().action(QStringLiteral("actionSaveGif"));
    if (!save || !save->isEnabled()) {
        std::printf("Save GIF is not enabled\n");
        return 2;
    }
    clock.restart();
    probe.measuring = true;
    save->trigger();
    const qint64 startMs = clock.elapsed();
    JobRunner& jobs = w.jobs();
    if (!jobs.busy()) {
        std::printf("no job started (%s)\n", qPrintable(prompts.errors.join(QStringLiteral("; "))));
        return 2;
    }
    std::printf("Save GIF: trigger returned after %lld ms\n", static_cast<long long>(startMs));
    // Until a tenth of the frames are written.
    int value = 0, maximum = 1;
    QObject::connect(&jobs, &JobRunner::progressChanged, [&](int v, int m) {
        value = v;
        maximum = std::max(m, 1);
    });
    WaitFor([&] { return !jobs.busy() || value * 10 >= maximum; }, 600000);
    std::printf("progress %d / %d after %.1f s\n", value, maximum, clock.elapsed() / 1000.0);

    // The About box, opened from the Help menu while the save runs; closed once painted.
    qint64 aboutAsked = -1;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (paints.paintedAt >= 0)
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start();
    QAction* about = w.menus().action(QStringLiteral("actionAbout"));
    aboutAsked = clock.elapsed();
    about->trigger(); // returns when the box is closed again
    closer.stop();
    const qint64 aboutMs = paints.paintedAt < 0 ? -1 : paints.paintedAt - aboutAsked;
    std::printf("About box painted %lld ms after it was asked for (job still running: %s)\n",
                static_cast<long long>(aboutMs), jobs.busy() ? "yes" : "no");

    // Half way: Cancel in the status bar.
    WaitFor([&] { return !jobs.busy() || value * 2 >= maximum; }, 600000);
    const bool runningAtCancel = jobs.busy();
    QPushButton* cancel = nullptr;
    for (QPushButton* b : w.statusBar()->findChildren<QPushButton*>())
        if (b->accessibleName() == QLatin1String("Cancel the running job")) cancel = b;
    const qint64 cancelAsked = clock.elapsed();
    std::printf("progress %d / %d at Cancel, %.1f s after the start\n", value, maximum, cancelAsked / 1000.0);
    if (cancel && runningAtCancel) cancel->click();
    WaitFor([&] { return !jobs.busy(); }, 600000);
    const qint64 cancelMs = clock.elapsed() - cancelAsked;
    probe.measuring = false;

    QFile f(prompts.target);
    const bool untouched = f.open(QIODevice::ReadOnly) && f.readAll() == before;
    int leftovers = 0;
    for (const auto& e : std::filesystem::directory_iterator(root / "out"))
        if (e.path().filename() != "target.gif") {
            std::printf("left beside the target: %s\n", e.path().filename().c_str());
            ++leftovers;
        }
    std::printf("Cancel: job ended %lld ms after the press, outcome %s\n", static_cast<long long>(cancelMs),
                jobs.lastOutcome() == JobOutcome::Cancelled ? "cancelled" : "NOT cancelled");
    std::printf("target untouched: %s, files left beside it: %d\n", untouched ? "yes" : "NO", leftovers);
    std::printf("input latency: longest wait of a posted event %lld ms over %lld samples (ended %.2f s after the "
                "start; About asked at %.2f s)\n",
                static_cast<long long>(probe.maxMs), static_cast<long long>(probe.samples), probe.maxAt / 1000.0,
                aboutAsked / 1000.0);
    const bool ok = runningAtCancel && untouched && leftovers == 0 && jobs.lastOutcome() == JobOutcome::Cancelled &&
                    aboutMs >= 0 && aboutMs < 500;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
