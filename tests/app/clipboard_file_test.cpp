// The saved animation on the clipboard, offscreen: its URL, the file managers' list and its
// bytes under its own MIME type, for every animation format; the action's enabled state
// and its error for a file that went away.
#include "shell/clipboard_file.h"
#include "shell/command_guard.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

using namespace kv;
namespace fs = std::filesystem;

class ClipboardFileTest : public QObject {
    Q_OBJECT

    // A PNG signature, an IHDR and the next chunk's type (acTL makes it animated).
    static QByteArray Png(const char* next) {
        QByteArray b("\x89PNG\r\n\x1a\n", 8);
        b += QByteArray("\0\0\0\x0dIHDR", 8) + QByteArray(13, '\1') + QByteArray(4, '\0');
        b += QByteArray("\0\0\0\x08", 4) + next + QByteArray(12, '\0');
        return b;
    }

private slots:
    void copiesTheFileWithItsType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::newRow("gif") << "a.gif" << QByteArray("GIF89a....") << "image/gif";
        QTest::newRow("webp") << "a.webp" << QByteArray("RIFF\4\0\0\0WEBP") << "image/webp";
        QTest::newRow("apng") << "a.png" << Png("acTL") << "image/apng";
        QTest::newRow("apngByName") << "a.APNG" << Png("acTL") << "image/apng";
        QTest::newRow("stillPng") << "a.png" << Png("IDAT") << "image/png";
        QTest::newRow("mp4") << "a.mp4" << QByteArray("\0\0\0\x18" "ftypmp42", 12) << "video/mp4";
        QTest::newRow("webm") << "a.webm" << QByteArray("\x1a\x45\xdf\xa3") << "video/webm";
        QTest::newRow("mkv") << "a.mkv" << QByteArray("\x1a\x45\xdf\xa3") << "video/x-matroska";
        QTest::newRow("avi") << "a.avi" << QByteArray("RIFF\0\0\0\0AVI ", 12) << "video/x-msvideo";
    }
    void copiesTheFileWithItsType() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        test::TempDir dir;
        const fs::path file = dir.path() / name.toStdString();
        test::WriteAll(file, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        const QString path = QString::fromStdString(file.string());
        QCOMPARE(AnimationMimeType(path), type);
        CopyFileToClipboard(path);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasFormat("text/uri-list"));
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(data->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(path).toEncoded());
        QVERIFY2(data->hasFormat(type), qPrintable(data->formats().join(' ')));
        QCOMPARE(data->data(type), bytes);
    }

    // Disabled until a file is set; a file gone since shows an error box and leaves the
    // clipboard as it was.
    void actionCopiesTheFileSet() {
        ScriptedPrompts prompts;
        CommandGuard guard(prompts);
        CopyFileAction action(guard);
        QVERIFY(!action.isEnabled());
        QCOMPARE(action.text(), QString("Copy to clipboard"));
        test::TempDir dir;
        const fs::path file = dir.path() / "saved.webp";
        test::WriteAll(file, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'});
        action.setFile(QString::fromStdString(file.string()));
        QVERIFY(action.isEnabled());
        action.trigger();
        QVERIFY(prompts.texts("error").isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("image/webp").size(), 12);
        fs::remove(file);
        QGuiApplication::clipboard()->setText("before");
        action.trigger();
        QCOMPARE(prompts.texts("error").size(), 1);
        QVERIFY(prompts.texts("error")[0].contains("saved.webp"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }
};

QTEST_MAIN(ClipboardFileTest)
#include "clipboard_file_test.moc"
