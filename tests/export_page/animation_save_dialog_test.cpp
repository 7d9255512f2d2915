// "Save animation as" offscreen: the file name asked first, each format's options and the
// file's extension following the format list, the estimate arriving from its thread, and
// every control named for assistive technology.
#include "export/page/animation_save_dialog.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace kv;
namespace fs = std::filesystem;

// Each slot builds its own ScriptedPrompts and AnimationSaveDialog on the stack, so no answers,
// queued files or dialog state carry from one test to the next.
class AnimationSaveDialogTest : public QObject {
    Q_OBJECT

    static AnimationClip Sample() {
        // Three 32 x 24 frames from pattern seeds 1, 2 and 3, so that no two frames are equal;
        // each frame gets a 200 ms delay, which keeps frames and delaysMs the same length.
        AnimationClip clip;
        for (int k = 0; k < 3; ++k) {
            clip.frames.push_back(test::MakePattern(32, 24, unsigned(k + 1)));
            clip.delaysMs.push_back(200);
        }
        return clip;
    }
    // findText gives -1 for a name that is not in the list, and setCurrentIndex(-1) then leaves no
    // format selected, so a misspelled name shows up as failed checks further on.
    static int IndexOf(QComboBox* list, const char* name) { return list->findText(QString::fromLatin1(name)); }

private slots:
    // Each format enables its own options; the file takes its extension.
    void optionsFollowTheFormat_data() {
        // The format column holds the text as the list shows it; the three booleans say which
        // option controls that format enables, and the smallest box is expected to follow the
        // lossless column.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("quality");
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<bool>("loop");
        // Only WebP enables all three options; animated PNG enables only the loop, and the three
        // video rows enable only the quality.
        QTest::newRow("webp") << "animated WebP" << "clip.webp" << true << true << true;
        QTest::newRow("apng") << "animated PNG" << "clip.png" << false << false << true;
        QTest::newRow("mp4") << "MP4 (H.264)" << "clip.mp4" << true << false << false;
        QTest::newRow("webm") << "WebM (VP9)" << "clip.webm" << true << false << false;
        QTest::newRow("mkv") << "Matroska (H.264)" << "clip.mkv" << true << false << false;
    }
    void optionsFollowTheFormat() {
        QFETCH(QString, format);
        QFETCH(QString, file);
        QFETCH(bool, quality);
        QFETCH(bool, lossless);
        QFETCH(bool, loop);
        ScriptedPrompts prompts;
        AnimationSaveDialog d(prompts);
        // The .webp in the proposed path is what makes animated WebP the starting format, as the
        // next line checks.
        d.prepare("/tmp/x/clip.webp", Sample(), 30);
        QCOMPARE(d.formatList()->currentText(), QString("animated WebP"));
        // Changing the format rewrites only the extension of the file field, e.g. clip.webp
        // becomes clip.mkv for the Matroska row, so only the file name is compared.
        d.formatList()->setCurrentIndex(d.formatList()->findText(format));
        QCOMPARE(QFileInfo(d.fileField()->text()).fileName(), file);
        QCOMPARE(d.qualitySlider()->isEnabled(), quality);
        QCOMPARE(d.losslessBox()->isEnabled(), lossless);
        QCOMPARE(d.smallestBox()->isEnabled(), lossless);
        QCOMPARE(d.loopField()->isEnabled(), loop);
        // choice() has to agree with the controls: the same file name, and the format whose name
        // is the list's text.
        QCOMPARE(d.choice().path.filename().string(), file.toStdString());
        QCOMPARE(QString::fromLatin1(d.choice().format->name), format);
        // The estimate is computed on another thread; QTRY keeps the event loop running for up to
        // 20 s until it is delivered, and only then is the label text checked.
        QTRY_VERIFY_WITH_TIMEOUT(!d.estimatePending(), 20000);
        QVERIFY2(d.estimateLabel()->text().startsWith("about "), qPrintable(d.estimateLabel()->text()));
    }

    // Lossless WebP turns the quality off; the choice carries the options.
    void choiceCarriesTheOptions() {
        ScriptedPrompts prompts;
        AnimationSaveDialog d(prompts);
        d.prepare("/tmp/x/clip.apng", Sample(), 3);
        QCOMPARE(d.formatList()->currentText(), QString("animated PNG"));
        // An .apng name stays as it is, although picking animated PNG from the list gives clip.png
        // in the test above.
        QCOMPARE(d.choice().path.filename().string(), std::string("clip.apng")); // its own extension stays
        d.formatList()->setCurrentIndex(IndexOf(d.formatList(), "animated WebP"));
        d.losslessBox()->setChecked(true);
        QVERIFY(!d.qualitySlider()->isEnabled());
        d.loopField()->setValue(3);
        const AnimationSaveChoice c = d.choice();
        QVERIFY(c.options.lossless);
        QCOMPARE(c.options.loop, 3);
        QCOMPARE(c.path.filename().string(), std::string("clip.webp"));
        // The slot waits for the pending estimate before the dialog goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(!d.estimatePending(), 20000);
    }

    // The file name comes first, offering every format; a name without a format's
    // extension is saved as WebP; cancelling the name shows no dialog.
    void asksForTheFileFirst() {
        ScriptedPrompts prompts;
        test::TempDir dir;
        AnimationSaveDialog d(prompts);
        // A name with no extension is answered to the file prompt; the expected choice is then
        // out.webp with the WebP format.
        prompts.files.enqueue(QString::fromStdString((dir.path() / "out").string()));
        // The zero-delay timer fires only once ask() has entered its modal loop; it waits until
        // the dialog is shown and then presses OK, which makes ask() return true.
        QTimer::singleShot(0, &d, [&d] { QTRY_VERIFY(d.isVisible()); d.okButton()->click(); });
        AnimationSaveChoice c;
        QVERIFY(d.ask("animation.webp", Sample(), 3, c));
        // The prompt records the name it was offered and the filter, and the filter must hold
        // every extension of the format list.
        QCOMPARE(prompts.lastProposed, QString("animation.webp"));
        for (const char* pattern : {"*.webp", "*.png", "*.apng", "*.mp4", "*.webm", "*.mkv"})
            QVERIFY2(prompts.lastFilter.contains(pattern), pattern);
        QCOMPARE(c.path, dir.path() / "out.webp");
        QCOMPARE(QString::fromLatin1(c.format->name), QString("animated WebP"));
        // The queue of files is empty now, so the file prompt counts as cancelled: ask() returns
        // false and the dialog is never shown.
        AnimationSaveDialog cancelled(prompts);
        QVERIFY(!cancelled.ask("animation.webp", Sample(), 3, c)); // no file queued: cancelled
        QVERIFY(!cancelled.isVisible());
    }

    void everyControlHasAnAccessibleName() {
        ScriptedPrompts prompts;
        AnimationSaveDialog d(prompts);
        // On a failure the object name tells which of the eight controls has no accessible name.
        for (QWidget* w : std::initializer_list<QWidget*>{d.formatList(), d.qualitySlider(), d.losslessBox(), d.smallestBox(),
                                                          d.loopField(), d.okButton(), d.estimateLabel(), d.fileField()})
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn.
QTEST_MAIN(AnimationSaveDialogTest)
#include "animation_save_dialog_test.moc"
