// Kelvora's start-up: splash picture, workspace lock, main window, message loop.
// SIGINT and SIGTERM close the main window the normal way, so the workspace is removed.
#include "app/command_line.h"
#include "app/main_window.h"

#include "core/workspace.h"
#include "formats/bmp/frame_file.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <QTranslator>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

QPixmap SplashPicture() {
    // Drawn at the screen's scale, so it is sharp at 200 % too.
    const qreal dpr = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    QPixmap p(QSize(360, 180) * dpr);
    p.setDevicePixelRatio(dpr);
    p.fill(QColor(0x20, 0x30, 0x60));
    QPainter g(&p);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPointSize(28);
    f.setBold(true);
    g.setFont(f);
    const QRect area(0, 0, 360, 180);
    g.drawText(area.adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Kelvora 7.0"));
    f.setPointSize(10);
    f.setBold(false);
    g.setFont(f);
    g.drawText(area.adjusted(0, 80, 0, 0), Qt::AlignCenter, QStringLiteral("video to animated GIF"));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display.
    switch (kv::RequestOf(argc, argv)) {
    case kv::StartRequest::Help: std::fputs(kv::CommandLineHelp().c_str(), stdout); return 0;
    case kv::StartRequest::Version: std::printf("%s\n", kv::VersionText().c_str()); return 0;
    case kv::StartRequest::Run: break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora 7.0"));
    QApplication::setOrganizationName(QStringLiteral("Kelvora")); // where QSettings keeps what is remembered
    // The user's language, where a translation is installed beside the program or in data/.
    QTranslator translator;
    for (const QString& dir : {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kelvora/translations")})
        if (translator.load(QLocale(), QStringLiteral("kelvora"), QStringLiteral("_"), dir)) {
            QApplication::installTranslator(&translator);
            break;
        }
    // The desktop entry and icon installed under this id (data/).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kelvora.Kelvora"));
    Q_INIT_RESOURCE(help); // the icon and help pages, compiled into kelvora_app
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.kelvora.Kelvora"),
                                                 QIcon(QStringLiteral(":/kelvora/io.github.kelvora.Kelvora.svg"))));
    // Qt took its own options out of argv: what is left are files to open.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const kv::StartFiles startFiles = kv::SortStartFiles(arguments);
    if (!startFiles.badOption.isEmpty()) {
        std::fprintf(stderr, "kelvora: unknown option %s\n%s", startFiles.badOption.toLocal8Bit().constData(),
                     kv::CommandLineHelp().c_str());
        return 2;
    }
    for (const QString& f : startFiles.ignored)
        std::fprintf(stderr, "kelvora: one video opens at a time: %s is not opened\n", f.toLocal8Bit().constData());

    // Signals are caught from the start; the main window reads the pipe once it exists.
    const bool signalsCaught = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0;
    if (signalsCaught) {
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &sa, nullptr);
        ::sigaction(SIGTERM, &sa, nullptr);
    }

    kv::Workspace workspace(kv::Workspace::defaultRoot(), kv::BmpFrameFiles());
    if (!workspace.open(kv::Workspace::Leftovers::Keep)) {
        // No problem named means another instance holds the workspace.
        const QString text = workspace.Problem().empty() ? QStringLiteral("Kelvora is already running.")
                                                         : QString::fromStdString(workspace.Problem());
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::warning(nullptr, QStringLiteral("Kelvora 7.0"), text);
        return 1;
    }

    QSplashScreen splash(SplashPicture());
    splash.show();
    app.processEvents();

    kv::QtUserPrompts prompts;
    kv::MainWindow window(workspace, prompts);
    prompts.setParent(&window);

    if (signalsCaught) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
            // A signal always ends the program: open dialogs are dismissed, closing asks
            // nothing, and a second signal takes the default action at once. Should a
            // running command hold the window open, the workspace is removed and the
            // program ends after a short grace period.
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            for (int i = 0; i < 16; ++i) {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal) break;
                modal->close();
            }
            window.CloseWithoutQuestions();
            QTimer::singleShot(3000, [&workspace] {
                if (workspace.isOpen()) workspace.close();
                std::fflush(nullptr);
                ::_exit(0);
            });
            if (!window.isVisible()) QCoreApplication::exit(0);
        });
    }

    window.RestoreSettings();
    window.show();
    splash.finish(&window);
    // Frames of a run that crashed are offered back once the window is on screen.
    QTimer::singleShot(0, &window, [&window] { window.OfferLeftoverFrames(); });
    // Files named on the command line (or by the file manager) open once the window is up.
    QTimer::singleShot(0, &window, [&window, startFiles] { kv::OpenStartFiles(window, startFiles); });

    // KELVORA_SCREENSHOT=FILE writes a picture of the main window once it is up.
    if (const QByteArray shot = qgetenv("KELVORA_SCREENSHOT"); !shot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&window, shot] {
            const bool ok = window.grab().save(QString::fromLocal8Bit(shot));
            std::fprintf(stderr, ok ? "Screenshot written to %s\n" : "Could not write %s\n", shot.constData());
        });
    }
    const int rc = app.exec();
    // The window closed without a close event (e.g. the session ended): still remove the folder.
    if (workspace.isOpen()) workspace.close();
    return rc;
}
