// The kelvora program's command line: which page takes each file named at start, and the
// files really opening there; --help and --version answering without a display. And the
// help window F1 opens, with a picture of every page.
#include "app/command_line.h"
#include "composer/page/gif_manager_page.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/window_fixture.h"
#include "video/page/video_page.h"

#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

using namespace kv;

// There is no init slot: only the tests that need a window call startWindow and stopWindow
// themselves, so sortStartFiles and the --help checks run without one.
class StartupHelpTest : public test::MainWindowTestBase {
    Q_OBJECT

private slots:
    // Columns are the arguments, the one video chosen, the picture files in order, the files
    // ignored, and an unknown option reported.
    void sortStartFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("ignored");
        QTest::addColumn<QString>("badOption");
        QTest::newRow("a video") << QStringList{"clip.mp4"} << "clip.mp4" << QStringList{} << QStringList{} << "";
        QTest::newRow("a GIF and pictures keep their order")
            << QStringList{"b.png", "a.GIF", "c.jpg"} << "" << QStringList{"b.png", "a.GIF", "c.jpg"}
            << QStringList{} << "";
        // The extension decides the page: a name without one is taken as a video, and "a.GIF"
        // matches without regard to case.
        QTest::newRow("a file without extension is a video")
            << QStringList{"recording"} << "recording" << QStringList{} << QStringList{} << "";
        // Only the first video is kept; a later one goes to ignored while pictures between them
        // stay in frames.
        QTest::newRow("one video at a time")
            << QStringList{"one.avi", "x.bmp", "two.mkv"} << "one.avi" << QStringList{"x.bmp"}
            << QStringList{"two.mkv"} << "";
        QTest::newRow("after -- a dash starts a file name")
            << QStringList{"--", "-odd.gif"} << "" << QStringList{"-odd.gif"} << QStringList{} << "";
        // An unknown option is reported in badOption while the remaining arguments are still
        // sorted.
        QTest::newRow("an unknown option") << QStringList{"--fast", "a.gif"} << "" << QStringList{"a.gif"}
                                           << QStringList{} << "--fast";
        QTest::newRow("a lone dash is a file") << QStringList{"-"} << "-" << QStringList{} << QStringList{} << "";
    }
    void sortStartFiles() {
        QFETCH(QStringList, arguments);
        // SortStartFiles works on the argument list alone, so no window is needed.
        const StartFiles f = SortStartFiles(arguments);
        QTEST(f.video, "video");
        QTEST(f.frames, "frames");
        QTEST(f.ignored, "ignored");
        QTEST(f.badOption, "badOption");
    }

    // What a file manager's "Open with Kelvora" does: the video on the Video page, the
    // GIF's frames and the picture in the animation, and the GIF manager page in front.
    void startFilesOpenOnTheirPages() {
        // The test needs the external convert and ffmpeg tools to make its input files.
        KV_QREQUIRE_TOOL("convert");
        KV_QREQUIRE_TOOL("ffmpeg");
        QVERIFY(startWindow());
        const auto gif = dir_->path() / "three.gif", png = dir_->path() / "one.png", video = dir_->path() / "clip.mp4";
        // The inputs are a three-frame 20x10 GIF, a 12x8 PNG and a ten-frame 64x48 video from
        // ffmpeg's lavfi test source.
        QCOMPARE(test::run("convert -size 20x10 xc:red xc:lime xc:blue -loop 0 " + test::Quote(gif)), 0);
        QCOMPARE(test::run("convert -size 12x8 xc:orange " + test::Quote(png)), 0);
        QCOMPARE(test::run("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 10 -pix_fmt yuv420p " +
                           test::Quote(video)),
                 0);
        const StartFiles files = SortStartFiles(
            {QString::fromStdString(video.string()), QString::fromStdString(gif.string()), QString::fromStdString(png.string())});
        OpenStartFiles(*w_, files);
        // QTRY_COMPARE polls because the files load after OpenStartFiles returns; 4 is the GIF's
        // three frames plus the PNG.
        QTRY_COMPARE(w_->gifManager()->count(), 4);
        // The Video page reports the file name without its folder.
        QCOMPARE(w_->video()->videoFileName(), QString("clip.mp4"));
        // Index 2 is the "GIF manager" tab, brought to the front.
        QCOMPARE(w_->pages()->currentIndex(), 2);
        stopWindow();
    }

    // F1 opens the help in a window of the program's own; every picture in it is there
    // (a page picture, not a placeholder) and every page of the window has its section.
    void f1ShowsTheHelpWithItsPictures() {
        QVERIFY(startWindow());
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClick(w_.get(), Qt::Key_F1);
        QTextBrowser* help = w_->HelpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(help->isWindow());
        int pictures = 0;
        // Each text fragment is visited; image fragments name a document resource, which may be
        // stored as a QImage or a QPixmap, so both are tried.
        for (QTextBlock b = help->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (!f.isImageFormat()) continue;
                const QString name = f.toImageFormat().name();
                const QVariant r = help->document()->resource(QTextDocument::ImageResource, QUrl(name));
                const QImage image = r.value<QImage>().isNull() ? r.value<QPixmap>().toImage() : r.value<QImage>();
                // At least 400x250 pixels tells a page picture from a placeholder; the resource
                // name identifies any failure.
                QVERIFY2(image.width() >= 400 && image.height() >= 250, qPrintable(name));
                ++pictures;
            }
        // There is one picture per page, so with the five tabs the help must hold five.
        QCOMPARE(pictures, w_->pages()->count());
        const QString text = help->toPlainText();
        for (int i = 0; i < w_->pages()->count(); ++i)
            QVERIFY2(text.contains(QStringLiteral("The ") + w_->pages()->tabText(i) + QStringLiteral(" page")),
                     qPrintable(w_->pages()->tabText(i)));
        for (const char* way : {"A video to a GIF", "Pictures to a GIF", "A screen recording to a GIF"})
            QVERIFY2(text.contains(QLatin1String(way)), way);
        stopWindow();
    }

    // The program answers --help and --version before it needs a display.
    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--version") << "--version" << "kelvora 7.0";
        QTest::newRow("-v") << "-v" << "kelvora 7.0";
        QTest::newRow("--help") << "--help" << "usage: kelvora [options] [FILE...]";
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables the process has no display to open, so exit code 0 shows the
        // option is answered before the program needs one.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(v));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KV_APP), {option});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        // Only the first line of standard output is compared.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0), firstLine);
    }
};

QTEST_MAIN(StartupHelpTest)
#include "startup_help_test.moc"
