// The kelvora start-up (workspace keeping a crashed run's files, main window, the offer of
// leftover frames) with scripted answers, for the crash test: `crash_probe yes|no [VIDEO]`
// prints what it was asked and what the strip holds, then with VIDEO captures frames of
// it without end, printing each number, until it is killed.
#include "shell/scripted_prompts.h"
#include "app/main_window.h"
#include "core/workspace.h"
#include "formats/bmp/frame_file.h"
#include "video/page/video_page.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    kv::Workspace workspace(kv::Workspace::defaultRoot(), kv::BmpFrameFiles());
    if (!workspace.open(kv::Workspace::Leftovers::Keep)) return 1;
    kv::ScriptedPrompts prompts;
    prompts.confirms.enqueue(std::strcmp(argv[1], "yes") == 0);
    kv::MainWindow window(workspace, prompts);
    window.show();
    window.OfferLeftoverFrames();
    std::printf("asked:%s\n", qPrintable(prompts.texts(QStringLiteral("confirm")).join(QLatin1Char('|'))));
    QStringList strip;
    for (const int n : window.strip().capturedNumbers()) strip << QString::number(n);
    std::printf("strip:%s\n", qPrintable(strip.join(QLatin1Char(','))));
    std::printf("next:%d\n", window.state().NextCapturedNumber);
    std::fflush(stdout);
    if (argc < 3) return app.exec(); // waits to be killed, the folder left for inspection

    prompts.files.enqueue(QString::fromLocal8Bit(argv[2]));
    window.video()->openButton()->click();
    window.video()->pauseButton()->click();
    QTimer capture;
    QObject::connect(&capture, &QTimer::timeout, [&] {
        window.video()->stepButton()->click();
        window.video()->captureButton()->click();
        std::printf("captured:%d\n", window.state().NextCapturedNumber - 1);
        std::fflush(stdout);
    });
    capture.start(5);
    return app.exec();
}
