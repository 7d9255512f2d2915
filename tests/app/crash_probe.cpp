// The kelvora start-up (workspace keeping a crashed run's files, main window, the offer of
// leftover frames) with scripted answers, for the crash test: `crash_probe yes|no [VIDEO]`
// prints what it was asked, what the strip and the animation list hold, then with VIDEO
// captures frames of it without end, printing each number, until it is killed. With
// `--list` in place of VIDEO it captures 10 frames, builds an animation list of 133 frames
// with offsets, canvas and delay of its own, prints it and waits to be killed.
#include "tests/support/scripted_prompts.h"
#include "app/main_window.h"
#include "composer/page/gif_manager_page.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "video/page/video_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>

namespace {

// The list as one line: number@x,y for each entry, then the canvas and the delay.
void PrintList(kv::MainWindow& window) {
    const kv::AnimationManifest m = window.gifManager()->manifest();
    QStringList entries;
    for (const kv::FrameEntry& e : m.entries) entries << QStringLiteral("%1@%2,%3").arg(e.number).arg(e.offX).arg(e.offY);
    std::printf("list:%s\n", qPrintable(entries.join(QLatin1Char(' '))));
    std::printf("canvas:%dx%d %06x %d delay %d\n", m.canvas.width, m.canvas.height, unsigned(m.canvas.background),
                int(m.canvas.stretch), m.delayMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    kv::Workspace workspace(kv::Workspace::defaultRoot(), kv::BmpFrameFiles());
    if (!workspace.open(kv::Workspace::Leftovers::Keep)) return 1;
    kv::ScriptedPrompts prompts;
    const bool yes = std::strcmp(argv[1], "yes") == 0;
    prompts.confirms << yes << yes; // the captured frames, the animation list
    kv::MainWindow window(workspace, prompts);
    window.show();
    window.OfferLeftoverFrames();
    std::printf("asked:%s\n", qPrintable(prompts.texts(QStringLiteral("confirm")).join(QLatin1Char('|'))));
    QStringList strip;
    for (const int n : window.strip().capturedNumbers()) strip << QString::number(n);
    std::printf("strip:%s\n", qPrintable(strip.join(QLatin1Char(','))));
    std::printf("next:%d\n", window.state().nextCapturedNumber);
    PrintList(window);
    if (argc < 3) return app.exec(); // waits to be killed, the folder left for inspection

    if (std::strcmp(argv[2], "--list") == 0) {
        for (int i = 0; i < 10; ++i) {
            kv::Raster frame(30 + i, 20);
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width() * 3; ++x) frame.scanLine(y)[x] = std::uint8_t(x * 7 + y * 3 + i * 40);
            window.strip().addCapturedFrame(frame);
        }
        kv::GifManagerPage* gif = window.gifManager();
        for (int i = 0; i < 13; ++i) gif->loadCaptured();
        for (int row : {5, 50, 100}) {
            gif->selectRow(row);
            gif->duplicate();
        }
        gif->selectRow(7);
        gif->moveDown();
        gif->offsetX()->setValue(11);
        gif->offsetY()->setValue(-3);
        gif->canvasHeight()->setValue(64);
        gif->delayField()->setText(QStringLiteral("250"));
        PrintList(window);
        return app.exec();
    }

    prompts.files.enqueue(QString::fromLocal8Bit(argv[2]));
    window.video()->openButton()->click();
    window.video()->pauseButton()->click();
    QTimer capture;
    QObject::connect(&capture, &QTimer::timeout, [&] {
        window.video()->stepButton()->click();
        window.video()->captureButton()->click();
        std::printf("captured:%d\n", window.state().nextCapturedNumber - 1);
        std::fflush(stdout);
    });
    capture.start(5);
    return app.exec();
}
