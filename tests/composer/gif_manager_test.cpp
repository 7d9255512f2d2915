// The "GIF manager" page through the real main window, offscreen, answering every
// question through ScriptedPrompts: the road of one GIF, the list commands and their edge
// cases, Save GIF (checked with giflib), Add image, the sequence dialog and kelvora-cli.
#include "tests/composer/gif_oracle.h"

#include "tests/support/scripted_prompts.h"
#include "app/main_window.h"
#include "composer/page/add_sequence_dialog.h"
#include "composer/composition.h"
#include "composer/gif_save.h"
#include "composer/page/pipette_cursor.h"
#include "formats/bmp/bmp_reader.h"
#include "formats/picture_formats.h"
#include "formats/bmp/bmp_writer.h"
#include "core/workspace.h"
#include "tests/support/test_support.h"
#include "tests/support/gif_page_fixture.h"
#include "shell/job_runner.h"
#include "shell/captured_strip.h"
#include <QElapsedTimer>
#include <QUndoStack>
#include "tests/support/oracle_tools.h"
#include "transitions/effect_list.h"
#include "transitions/page/transition_group.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QUrl>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QMimeData>
#include <QtTest>

using namespace kv;
namespace fs = std::filesystem;
using B = GifManagerPage::Button;

// Drives the GIF manager page of a real main window, one fresh window per test, answering its
// questions through the base's scripted prompts; each private slot is one test, and the `_data`
// slots feed rows to the slot of the same name.
class GifManagerTest : public test::GifPageTestBase {
    Q_OBJECT

    QListWidget* list() { return gifPage()->frameList(); }
    // Writes `b` as a bitmap under the test's temporary folder and returns the path, so a test can
    // hand the same file to Add image, the sequence dialog, a drop or the CLI. A second call with
    // the same name writes over the first.
    fs::path picture(const std::string& name, const Raster& b) {
        const fs::path p = dir_->path() / name;
        SaveBitmapFile(p, b);
        return p;
    }
    // Add an image sequence with these files, confirmed with OK.
    void addSequence(const std::vector<fs::path>& files) {
        // The timer is queued before the click because the click opens the dialog and only returns
        // once it closes. The zero-delay callback then runs from inside the dialog's event loop.
        AddSequenceDialog* d = gifPage()->sequenceDialog();
        // `files` is captured by value, so the callback reads its own copy of the list whenever it
        // fires.
        QTimer::singleShot(0, d, [d, files] {
            for (const fs::path& f : files) d->sequenceList()->addItem(QString::fromStdString(f.string()));
            d->accept();
        });
        click(B::AddSequenceButton);
    }
    // Three distinct solid frames A (red), B (green), C (blue), 20 x 10.
    void addAbc() {
        // The names a.bmp, b.bmp and c.bmp are reused by later tests that read the same files
        // straight from `dir_`. Examples are removeTheLastOfFive and cancelledDialogs.
        addSequence({picture("a.bmp", test::MakeSolid(20, 10, MakeRgb(255, 0, 0))), picture("b.bmp", test::MakeSolid(20, 10, MakeRgb(0, 255, 0))),
                     picture("c.bmp", test::MakeSolid(20, 10, MakeRgb(0, 0, 255)))});
    }
    QStringList labels() {
        QStringList out;
        // The list widget's texts in row order. Labels follow the row, not the frame number, so a
        // move keeps "Image 1, 2, 3" while `numbers()` changes.
        for (int i = 0; i < list()->count(); ++i) out << list()->item(i)->text();
        return out;
    }
    // The user clicks row r.
    void clickRow(int r) {
        // Clicks the centre of the row's visual rectangle on the viewport. Selection then goes
        // through the list's own mouse handling, as it does for a user, rather than through a
        // setter.
        QListWidgetItem* item = list()->item(r);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
    }
    fs::path saveGif(const std::string& name) {
        // The returned path is where the save is expected to land. Tests read it back after the
        // click.
        const fs::path out = queueFile(name);
        click(B::SaveGifButton);
        return out;
    }

    // Drops `files` on `target` as a file manager would.
    static void DropFiles(QWidget* target, const std::vector<fs::path>& files) {
        // The mime data lives on this stack frame. Both events are sent synchronously, so it
        // outlives every use.
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        // A drop is only delivered to a target that accepted the drag enter. The enter is
        // therefore sent and checked first.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // QVERIFY in a void helper only returns from the helper on failure. The calling test still
        // records the failure.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        // Lets work that the drop queued finish before the caller inspects the list.
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        // Each test gets a new window, so no entries, selection or frame files carry over between
        // tests.
        QVERIFY(startWindow());
        w_->pages()->setCurrentIndex(2);
    }
    // Runs after every test, whether it passed or failed.
    void cleanup() { stopWindow(); }

    // The picture choices end with "All files" (the loader reads no WebP, so none is offered).
    void pictureChoicesOfferAllFiles() {
        // The filter combo of the sequence dialog. Its item data holds the patterns separated by
        // ';', and its text holds the entry's name.
        QComboBox* masks = gifPage()->sequenceDialog()->filterList();
        QCOMPARE(masks->itemText(masks->count() - 1), QString("All files"));
        QCOMPARE(masks->itemData(masks->count() - 1).toString(), QString("*"));
        // Checks every entry's patterns, the first and last included.
        for (int i = 0; i < masks->count(); ++i) QVERIFY(!masks->itemData(i).toString().contains("webp"));
        // Every extension the loader reads is offered, among all graphics and in its own entry.
        for (const auto& e : PictureExtensions()) {
            // For an extension ".bmp", for example, this builds "*.bmp".
            const QString pattern = QStringLiteral("*") + QString::fromLatin1(e.Extension);
            int own = 0;
            // Only the entries between the first ("all graphics") and the last ("All files")
            // count, so an extension must appear in exactly one entry of its own.
            for (int i = 1; i + 1 < masks->count(); ++i) own += masks->itemData(i).toString().split(';').contains(pattern);
            QVERIFY2(masks->itemData(0).toString().split(';').contains(pattern), e.Extension);
            QCOMPARE(own, 1);
        }
    }

    // Import takes an animated WebP and an APNG too (by content): one whole frame each shown
    // frame; an .apng dropped on the list is imported the same way.
    void importTakesWebpAndApng() {
        std::string inputs;
        // Three 24 x 16 solid frames whose red goes 0, 40, 80. The CLI then saves them as a
        // lossless WebP and as an APNG.
        for (int k = 0; k < 3; ++k)
            inputs += " " + test::Quote(picture("f" + std::to_string(k) + ".bmp", test::MakeSolid(24, 16, MakeRgb(40 * k, 90, 200))));
        const fs::path webp = dir_->path() / "anim.webp", apng = dir_->path() / "anim.apng";
        QCOMPARE(test::run(std::string(KV_CLI) + " save --lossless -o " + test::Quote(webp) + inputs), 0);
        QCOMPARE(test::run(std::string(KV_CLI) + " save -o " + test::Quote(apng) + inputs), 0);
        prompts_->files.enqueue(QString::fromStdString(webp.string()));
        // The WebP is taken by content through Import GIF, giving one entry per shown frame: 3.
        click(B::ImportGifButton);
        QVERIFY(prompts_->texts("error").isEmpty());
        QVERIFY(prompts_->lastFilter.contains("*.webp"));
        QCOMPARE(list()->count(), 3);
        // The APNG is dropped rather than chosen, adding its 3 frames after the first 3 for a
        // total of 6.
        DropFiles(list()->viewport(), {apng});
        QVERIFY(prompts_->texts("error").isEmpty());
        QCOMPARE(list()->count(), 6);
        QCOMPARE(gifPage()->lastImportName(), QString::fromStdString(apng.string()));
    }

    // Save as: the list saved as the format the dialog shows (an APNG here; FFmpeg counts
    // its frames), and the saved file returned for the clipboard.
    void saveAsWritesTheChosenFormat() {
        addAbc();
        const fs::path out = queueFile("saved.apng");
        // Save as opens a modal dialog and blocks. This timer polls every 20 ms for the active
        // modal widget, accepts it once, and stops so it cannot accept a later dialog.
        QTimer accept;
        connect(&accept, &QTimer::timeout, this, [&accept] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                accept.stop();
                d->accept();
            }
        });
        accept.start(20);
        // The call returns the path of the written file, which the test compares with the queued
        // answer.
        QCOMPARE(gifPage()->saveAnimationAs(), QString::fromStdString(out.string()));
        QVERIFY(prompts_->texts("error").isEmpty());
        std::string frames;
        // ffprobe decodes the whole stream and prints the number of frames it read. Three entries
        // must give "3" followed by a newline.
        QCOMPARE(test::run("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " + test::Quote(out), &frames), 0);
        QCOMPARE(frames, std::string("3\n"));
    }

    // Pictures and a GIF dropped on the list: added as Add image and Import GIF add them.
    void droppedFilesAreAdded() {
        const fs::path gif = dir_->path() / "two.gif";
        // FFmpeg's test source at 2 frames a second for 1 second gives a 16 x 8 GIF of two frames.
        QCOMPARE(test::run("ffmpeg -v error -nostdin -y -f lavfi -i testsrc=s=16x8:r=2:d=1 " + test::Quote(gif)), 0);
        // Answer 0 of the import question is "Import as shown", as the later test of the answers
        // checks.
        prompts_->choices.enqueue(0); // FFmpeg's frames are transparent patches: imported as shown
        // The bitmap comes first, so it sizes the empty list's canvas: 30 wide, not the GIF's 16.
        DropFiles(list()->viewport(), {picture("p.bmp", test::MakeSolid(30, 20, MakeRgb(1, 2, 3))), gif});
        QCOMPARE(labels(), (QStringList{"Image 1", "Image 2", "Image 3"}));
        QCOMPARE(gifPage()->lastImportName(), QString::fromStdString(gif.string()));
        QCOMPARE(gifPage()->canvasWidth()->value(), 30);
        // No file dialog (the files are given), only the way to import the GIF.
        QCOMPARE(prompts_->asked.size(), 1);
        QCOMPARE(prompts_->asked[0].kind, QString("choose"));
    }

    // Delete on the list removes the selected entry after the usual question; Ctrl+S saves.
    void deleteAndSaveKeys() {
        addAbc();
        // The sequence dialog was the active window last.
        QApplication::setActiveWindow(w_.get());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w_.get()));
        clickRow(1);
        list()->setFocus();
        // A No answer comes first. The list must still hold three entries after the question.
        prompts_->confirms.enqueue(false);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(prompts_->texts("confirm"), QStringList{"This image will be deleted. Are you sure?"});
        QCOMPARE(list()->count(), 3);
        prompts_->confirms.enqueue(true);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(list()->count(), 2);
        // Row 1 held frame number 1. Numbers are not renumbered after a delete, so 0 and 2 remain.
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{0, 2}));

        const fs::path out = queueFile("keys.gif");
        QTest::keyClick(list(), Qt::Key_S, Qt::ControlModifier);
        // The save runs as a job, so the file only exists once the job runner is idle.
        w_->jobs().waitForIdle();
        QVERIFY(fs::exists(out));
        QVERIFY(test::DecodeWithGiflib(out).ok);
    }

    // A canvas larger than the screen: the window stops at the screen's edge and the
    // preview scrolls to show the rest.
    void largeCanvasScrollsInsideTheScreen() {
        const QSize room = w_->ScreenRoom();
        // The canvas is made 100 pixels wider and 50 taller than the room the screen gives the
        // window.
        const int cw = room.width() + 100, ch = room.height() + 50;
        prompts_->files.enqueue(QString::fromStdString(picture("big.bmp", test::MakeSolid(cw, ch, MakeRgb(7, 8, 9))).string()));
        click(B::AddImageButton);
        clickRow(0);
        QCOMPARE(gifPage()->preview()->size(), QSize(cw, ch));
        QVERIFY(w_->width() <= room.width() && w_->height() <= room.height());
        // The whole frame, title bar included, must fit in the screen's available area.
        QVERIFY(w_->screen()->availableGeometry().contains(w_->frameGeometry()));
        auto* scroll = gifPage()->findChild<QScrollArea*>(QStringLiteral("PreviewScroll"));
        QVERIFY(scroll);
        // Scroll bar ranges are set from layout, which runs from the event loop.
        QCoreApplication::processEvents();
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    // One GIF from capture to save: load the captured frames, select, offset, stretch, save, then
    // check what giflib decodes against the preview.
    void roadOfOneGif() {
        const Raster a = test::MakePattern(40, 30, 1), b = test::MakePattern(60, 20, 2), c = test::MakePattern(30, 50, 3);
        // Sizes 40 x 30, 60 x 20 and 30 x 50. The canvas takes the largest width (60) and the
        // largest height (50).
        for (const Raster* p : {&a, &b, &c}) w_->strip().addCapturedFrame(*p);
        click(B::LoadCapturedButton);
        QVERIFY(gifPage()->buttonAt(B::LoadCapturedButton)->isEnabled());
        QCOMPARE(labels(), (QStringList{"Image 1", "Image 2", "Image 3"}));
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{0, 1, 2}));
        QCOMPARE(gifPage()->canvasWidth()->value(), 60);
        QCOMPARE(gifPage()->canvasHeight()->value(), 50);
        // Loading builds the list but selects nothing, so no preview is drawn yet.
        QVERIFY(!gifPage()->preview()->isVisible()); // not rendered by the load
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());

        clickRow(1);
        QCOMPARE(gifPage()->selectedIndex(), 1);
        // A reference to the preview's picture. Later checks read it after each change and so see
        // each redraw.
        const Raster& view = gifPage()->preview()->picture();
        QVERIFY(gifPage()->preview()->isVisible());
        QCOMPARE(view.width(), 60);
        QCOMPARE(view.height(), 50);
        QCOMPARE(gifPage()->frameWidthLabel()->text(), QString("60"));
        // The frame's own size is 60 x 20 while the view is the 60 x 50 canvas.
        QCOMPARE(gifPage()->frameHeightLabel()->text(), QString("20"));
        QCOMPARE(view.pixelColor(3, 4), b.pixelColor(3, 4));
        // Row 30 lies below b's 20 rows, so the canvas background shows through. It is white here.
        QCOMPARE(view.pixelColor(3, 30), kWhite);

        gifPage()->offsetX()->setValue(10); // offset X
        gifPage()->offsetY()->setValue(-5);
        // The spin boxes write straight into the entry of the selected row, row 1.
        QCOMPARE(gifPage()->list().entry(1).offX, 10);
        QCOMPARE(gifPage()->list().entry(1).offY, -5);
        QCOMPARE(view.pixelColor(5, 3), kWhite);
        // With offset (10, -5), canvas pixel (10, 0) shows frame pixel (10 - 10, 0 + 5) = (0, 5).
        // Pixel (5, 3) lies left of the frame and stays background.
        QCOMPARE(view.pixelColor(10, 0), b.pixelColor(0, 5));

        gifPage()->stretchCheck()->setChecked(true); // Stretch: the whole canvas is the frame
        // With Stretch the frame covers the whole 60 x 50 canvas, so at least one of two points
        // that were background must now hold frame colour.
        QVERIFY(view.pixelColor(5, 45) != kWhite || view.pixelColor(59, 49) != kWhite);
        Raster stretched(b);
        // The expected picture is b resampled to the canvas size by the same fast linear
        // resampler.
        resampleFastLinearForTest(stretched);
        QVERIFY(view.samePixels(stretched));

        // Save GIF: giflib decodes three frames, loop on the first, 50 hundredths, and
        // each frame is the preview's canvas after colour reduction.
        const fs::path out = saveGif("road.gif");
        QVERIFY(prompts_->texts("error").isEmpty());
        // Nothing imported: "animation.gif" in the last folder used (not a hidden ".gif").
        QCOMPARE(prompts_->lastProposed, QDir(w_->state().lastSaveFolder).filePath("animation.gif"));
        QCOMPARE(prompts_->lastFilter, QString("GIF Image (*.gif)"));
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        const test::DecodedGif gif = test::DecodeWithGiflib(out);
        QVERIFY2(gif.ok, gif.error.c_str());
        saveGif("again.gif");
        // The second save proposes the same name in the folder of the first save, so the first
        // save updated the last folder used.
        QCOMPARE(prompts_->lastProposed, QString::fromStdString((dir_->path() / "animation.gif").string()));
        QCOMPARE(int(gif.frames.size()), 3);
        for (int i = 0; i < 3; ++i) {
            const test::DecodedFrame& f = gif.frames[std::size_t(i)];
            // Only the first frame carries the loop, and every frame has 50 hundredths of a
            // second.
            QCOMPARE(f.loop, i == 0);
            QCOMPARE(f.delay, 50);
            clickRow(i);
            // Each decoded frame must equal that row's preview after the same colour reduction,
            // mapped back through its palette.
            QVERIFY(f.rgb == test::PaletteRgb(ReduceCanvas(gifPage()->preview()->picture())));
        }
        // A loop count of 0 is the GIF convention for looping forever.
        QCOMPARE(gif.frames[0].loopCount, 0);
        // Writes a picture of the window when the variable is set. It changes nothing the test
        // checks.
        if (qEnvironmentVariableIsSet("KV_SCREENSHOT")) w_->grab().save(qEnvironmentVariable("KV_SCREENSHOT"));
    }

    void enablingRules() {
        // Buttons are enabled or disabled by this tick, not at once on each change, so every check
        // runs right after a tick.
        w_->enablingTick();
        auto enabled = [&](B b) { return gifPage()->buttonAt(b)->isEnabled(); };
        QVERIFY(!enabled(B::LoadCapturedButton));
        QVERIFY(!enabled(B::SaveGifButton) && !enabled(B::RemoveAllButton) && !enabled(B::SaveImagesButton));
        QVERIFY(!enabled(B::DuplicateButton) && !enabled(B::MoveUpButton) && !enabled(B::AviExportButton));
        QVERIFY(enabled(B::ImportGifButton) && enabled(B::AddImageButton) && enabled(B::AddSequenceButton) && enabled(B::AddEmptyButton));
        addAbc();
        w_->enablingTick();
        QVERIFY(enabled(B::SaveGifButton) && enabled(B::RemoveAllButton) && enabled(B::AviExportButton));
        // With entries but no selection, the commands that act on one row stay off.
        QVERIFY(!enabled(B::DuplicateButton) && !enabled(B::RemoveCurrentButton)); // nothing selected
        clickRow(0);
        w_->enablingTick();
        QVERIFY(enabled(B::DuplicateButton) && enabled(B::PasteButton) && enabled(B::RemoveCurrentButton));
        // Row 0 is the first row, so it can move down but not up. Row 2, the last, is the reverse.
        QVERIFY(!enabled(B::MoveUpButton) && enabled(B::MoveDownButton));
        clickRow(2);
        w_->enablingTick();
        QVERIFY(enabled(B::MoveUpButton) && !enabled(B::MoveDownButton));
        // A captured frame alone is enough to enable loading them.
        w_->strip().addCapturedFrame(test::MakeSolid(4, 4, kBlack));
        w_->enablingTick();
        QVERIFY(enabled(B::LoadCapturedButton));
    }

    void hints() {
        // The texts are compared character for character, spaces and "\r\n" line breaks included.
        QCOMPARE(gifPage()->buttonAt(B::LoadCapturedButton)->toolTip(), QString("load from the captured frames"));
        QCOMPARE(gifPage()->buttonAt(B::AddSequenceButton)->toolTip(), QString("Add an image sequence"));
        QCOMPARE(gifPage()->buttonAt(B::SaveImagesButton)->toolTip(), QString("Saves an separate images to disk"));
        QCOMPARE(gifPage()->canvasWidth()->toolTip(), QString("Global width"));
        QCOMPARE(gifPage()->backgroundSwatch()->toolTip(), QString("Background color - Double Click to Edit"));
        QCOMPARE(gifPage()->delayField()->toolTip(), QString("frame delay:\r\nfor GIF - 40...5000ms,\r\nfor AVI - 40...1000ms"));
        QCOMPARE(gifPage()->stretchCheck()->toolTip(),
                 QString("Indicates whether the each image should be changed so that it exactly fits the global size"));
        QCOMPARE(gifPage()->offsetX()->toolTip(), QString("Offset X"));
        QCOMPARE(gifPage()->transitionGroup()->title(), QString(" Transition effect "));
        // The offset spin boxes run from -999, which storedOffsetIsClampedWhenSelected relies on.
        QCOMPARE(gifPage()->offsetX()->minimum(), -999);
        QCOMPARE(gifPage()->canvasWidth()->maximum(), 10000);
    }

    void moveUpAndDown() {
        addAbc();
        clickRow(1);
        click(B::MoveUpButton);
        // Row 1 held frame 1 and moves above frame 0. The selection follows it to row 0.
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{1, 0, 2}));
        QCOMPARE(gifPage()->selectedIndex(), 0);
        QCOMPARE(labels(), (QStringList{"Image 1", "Image 2", "Image 3"}));
        // The move also redraws the preview, which now shows B's green.
        QCOMPARE(gifPage()->preview()->picture().pixelColor(0, 0), MakeRgb(0, 255, 0)); // rendered: B
        clickRow(2);
        // On the last row moveDown leaves the order and the selection as they were.
        gifPage()->moveDown(); // on the last row: nothing
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{1, 0, 2}));
        QCOMPARE(gifPage()->selectedIndex(), 2);
    }

    void addImageGoesToTheSelectedRow() {
        addAbc();
        clickRow(1);
        prompts_->files.enqueue(QString::fromStdString(picture("d.bmp", test::MakeSolid(20, 10, MakeRgb(9, 9, 9))).string()));
        click(B::AddImageButton);
        // The new frame takes number 3 and is inserted at the selected row. Old rows 1 and 2 move
        // down one place, and the selection stays on row 1, now the new image.
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{0, 3, 1, 2}));
        QCOMPARE(labels(), (QStringList{"Image 1", "Image 2", "Image 3", "Image 4"}));
        QCOMPARE(gifPage()->selectedIndex(), 1);
        QCOMPARE(gifPage()->preview()->picture().pixelColor(0, 0), MakeRgb(9, 9, 9));
        // The file filter starts with the all-graphics entry and ends with "All files".
        QVERIFY(prompts_->lastFilter.startsWith("All graphics (*.jpg *.jpeg *.jpe *.jp2"));
        QVERIFY(prompts_->lastFilter.endsWith(";;All files (*)"));
        // Every extension the loader reads is offered, among all graphics and in its own entry.
        const QStringList entries = prompts_->lastFilter.split(";;");
        // Entries mix their name with the patterns in brackets, so splitting on space, brackets
        // and ';' isolates each pattern.
        const QRegularExpression separators("[ ();]");
        for (const auto& e : PictureExtensions()) {
            const QString pattern = QStringLiteral("*") + QString::fromLatin1(e.Extension);
            QVERIFY2(entries.front().split(separators).contains(pattern), e.Extension);
            int own = 0;
            for (int i = 1; i < entries.size(); ++i) own += entries[i].split(separators).contains(pattern);
            QCOMPARE(own, 1);
        }
    }

    void addImageThatCannotBeLoaded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // Two rows: a file with a bitmap's signature that is not a bitmap, and an extension the
        // loader does not read.
        QTest::newRow("damaged bmp") << QByteArray("BMnot a bitmap at all") << "bad.bmp";
        QTest::newRow("unknown extension") << QByteArray("whatever") << "bad.xyz";
    }
    void addImageThatCannotBeLoaded() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        addAbc();
        const fs::path bad = dir_->path() / name.toStdString();
        test::WriteAll(bad, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        prompts_->files.enqueue(QString::fromStdString(bad.string()));
        click(B::AddImageButton);
        // Exactly one error is shown, and the list, its numbers and its next number are as before.
        QCOMPARE(prompts_->texts("error").size(), 1);
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{0, 1, 2}));
        QCOMPARE(list()->count(), 3);
        QCOMPARE(gifPage()->list().nextNumber(), 3);
        // A refused picture leaves neither the stored nor the working frame file for number 3.
        QVERIFY(!ws_->exists(FrameKind::Animation, 3));
        QVERIFY(!fs::exists(ws_->workingName(FrameKind::Animation, 3)));
        QVERIFY(!QApplication::overrideCursor());
    }

    void duplicateLabelsWithoutSpaces() {
        // Two 5 x 5 frames, one black and one white.
        addSequence({picture("a.bmp", test::MakeSolid(5, 5, kBlack)), picture("b.bmp", test::MakeSolid(5, 5, kWhite))});
        clickRow(0);
        click(B::DuplicateButton);
        // After the duplicate the labels are written without a space.
        QCOMPARE(labels(), (QStringList{"Image1", "Image2", "Image3"}));
        // The copy takes number 2 and goes in above the original at row 0. The selection moves to
        // row 1, still frame 0.
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{2, 0, 1}));
        QCOMPARE(gifPage()->selectedIndex(), 1);
        QVERIFY(ws_->exists(FrameKind::Animation, 2));
        // The copy's stored file holds the same bytes as its source.
        QCOMPARE(test::ReadAll(ws_->storedName(FrameKind::Animation, 2)), test::ReadAll(ws_->storedName(FrameKind::Animation, 0)));
    }

    void removeTheLastOfFive() {
        addAbc();
        // Re-adds a.bmp and b.bmp written by addAbc, so the list holds numbers 0 to 4.
        addSequence({dir_->path() / "a.bmp", dir_->path() / "b.bmp"});
        clickRow(4);
        prompts_->confirms.enqueue(true);
        click(B::RemoveCurrentButton);
        QCOMPARE(prompts_->texts("confirm"), QStringList{"This image will be deleted. Are you sure?"});
        QCOMPARE(gifPage()->list().count(), 4);
        // Removing the last row selects the new last row, index 3.
        QCOMPARE(gifPage()->selectedIndex(), 3);
        // The frame file stays while the undo step can bring the frame back.
        QVERIFY(ws_->exists(FrameKind::Animation, 4));
        w_->undoStack()->clear();
        // The file only goes once the undo stack is cleared and the store is flushed.
        gifPage()->list().store().flush();
        QVERIFY(!ws_->exists(FrameKind::Animation, 4));
        QCOMPARE(labels().last(), QString("Image 4"));
        // Answering No changes nothing.
        click(B::RemoveCurrentButton);
        QCOMPARE(gifPage()->list().count(), 4);
    }

    void removeAll() {
        // On an empty list Remove all asks nothing.
        gifPage()->removeAll(); // empty: asks nothing
        QVERIFY(prompts_->texts("confirm").isEmpty());
        addAbc();
        clickRow(0);
        gifPage()->stretchCheck()->setChecked(true);
        prompts_->confirms.enqueue(true);
        click(B::RemoveAllButton);
        QCOMPARE(prompts_->texts("confirm"), QStringList{"All images will be deleted. Are you sure?"});
        QCOMPARE(list()->count(), 0);
        QCOMPARE(gifPage()->list().count(), 0);
        w_->undoStack()->clear(); // the frames the undo step held go with it
        gifPage()->list().store().flush();
        for (int n = 0; n < 3; ++n) QVERIFY(!ws_->exists(FrameKind::Animation, n));
        // Removing everything also resets the canvas to 0 x 0, the frame size label to ".", and
        // Stretch and the preview.
        QCOMPARE(gifPage()->canvasWidth()->value(), 0);
        QCOMPARE(gifPage()->canvasHeight()->value(), 0);
        QCOMPARE(gifPage()->frameWidthLabel()->text(), QString("."));
        QVERIFY(!gifPage()->stretchCheck()->isChecked());
        QVERIFY(gifPage()->preview()->picture().empty());
        // Frame numbers are not reused after a clear: the next is still 3.
        QCOMPARE(gifPage()->list().nextNumber(), 3);
    }

    void addEmptyImageOnAnEmptyList() {
        // A double click on the swatch asks for a colour. The queued colour becomes the
        // background.
        prompts_->colors.enqueue(MakeRgb(12, 34, 56));
        QTest::mouseDClick(gifPage()->backgroundSwatch(), Qt::LeftButton);
        QCOMPARE(gifPage()->backgroundSwatch()->color(), MakeRgb(12, 34, 56));
        click(B::AddEmptyButton);
        // On an empty list Add empty gives a 100 x 100 canvas and a frame of that size filled with
        // the background colour.
        QCOMPARE(gifPage()->canvasWidth()->value(), 100);
        QCOMPARE(gifPage()->canvasHeight()->value(), 100);
        const std::optional<Raster> frame = ws_->readFrame(FrameKind::Animation, 0);
        QVERIFY(frame);
        QCOMPARE(frame->width(), 100);
        QCOMPARE(frame->pixelColor(99, 99), MakeRgb(12, 34, 56));
    }

    void saveDelay_data() {
        QTest::addColumn<QString>("text");
        // Columns: the text typed, the delay giflib must decode in hundredths (-1 when the save is
        // refused), and the field's text afterwards.
        QTest::addColumn<int>("hundredths"); // -1: refused with the warning
        QTest::addColumn<QString>("fieldAfter");
        // The delay is stored in hundredths by dropping the remainder: 45 ms gives 4, not 5.
        QTest::newRow("45 ms is 4") << "45" << 4 << "45";
        QTest::newRow("5000 ms is 500") << "5000" << 500 << "5000";
        // Text that is not a number puts 500 in the field and saves 50 hundredths.
        QTest::newRow("letters count as 500") << "abc" << 50 << "500";
        // 39 and 5001 lie outside 40 to 5000 ms: a warning, no save question and no file.
        QTest::newRow("39 ms refused") << "39" << -1 << "39";
        QTest::newRow("5001 ms refused") << "5001" << -1 << "5001";
    }
    void saveDelay() {
        QFETCH(QString, text);
        QFETCH(int, hundredths);
        QFETCH(QString, fieldAfter);
        addSequence({picture("a.bmp", test::MakePattern(8, 6))});
        gifPage()->delayField()->setText(text);
        // The save is attempted even for refused delays. The warning then stops it before the file
        // question.
        const fs::path out = saveGif("delay.gif");
        QCOMPARE(gifPage()->delayField()->text(), fieldAfter);
        if (hundredths < 0) {
            QCOMPARE(prompts_->texts("warn"),
                     QStringList{"The frame delay should be 40...5000 millisecond.\r\nPut the correct value."});
            QVERIFY(prompts_->texts("save").isEmpty());
            QVERIFY(!fs::exists(out));
            return;
        }
        const test::DecodedGif gif = test::DecodeWithGiflib(out);
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), 1); // one frame, both extensions
        // Each frame carries an application extension (0xFF), then a graphic control extension
        // (0xF9) with the delay.
        QCOMPARE(gif.frames[0].extensionCodes, (std::vector<int>{0xFF, 0xF9}));
        QCOMPARE(gif.frames[0].delay, hundredths);
    }

    void backwardOrder() {
        addAbc();
        // Backward saves the list last row first. The loop moves with the order, onto the first
        // frame written.
        gifPage()->backward()->setChecked(true);
        const test::DecodedGif gif = test::DecodeWithGiflib(saveGif("back.gif"));
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), 3);
        // Byte 2 of the first pixel's RGB is blue, so C comes first. Byte 0 of the last frame is
        // red, so A comes last.
        QCOMPARE(int(gif.frames[0].rgb[2]), 255); // C (blue) first, with the loop
        QCOMPARE(int(gif.frames[2].rgb[0]), 255); // A (red) last
        QVERIFY(gif.frames[0].loop && !gif.frames[2].loop);
    }

    void cancelledSaveLeavesTheFileAsItWas() {
        addAbc();
        const fs::path out = dir_->path() / "keep.gif";
        // The target already holds three bytes, which a cancelled save must leave untouched.
        test::WriteAll(out, {1, 2, 3});
        click(B::SaveGifButton); // no answer queued: cancelled
        QCOMPARE(prompts_->texts("save").size(), 1);
        QCOMPARE(test::ReadAll(out), (std::vector<std::uint8_t>{1, 2, 3}));
        // A save that fails (the folder is gone) leaves nothing half-written either.
        queueFile("missing/x.gif");
        click(B::SaveGifButton);
        QCOMPARE(prompts_->texts("error").size(), 1);
        // Even on failure the wait cursor and the gauge are gone.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!w_->gauge()->isVisible());
    }

    void cancelledDialogs() {
        addAbc();
        // No file is queued, so the dialog is cancelled.
        click(B::AddImageButton); // cancelled
        QCOMPARE(gifPage()->list().count(), 3);
        QVERIFY(gifPage()->selectedIndex() < 0);
        // A cancelled import still selects row 0 and draws it: red A.
        click(B::ImportGifButton); // cancelled: still selects and renders the first row
        QCOMPARE(gifPage()->selectedIndex(), 0);
        QCOMPARE(gifPage()->preview()->picture().pixelColor(0, 0), MakeRgb(255, 0, 0));
        QCOMPARE(prompts_->lastFilter, QString("GIF files (*.gif);;Animated WebP and PNG (*.webp *.png *.apng)"));
        // The sequence dialog keeps its rows when cancelled and empties them on OK.
        AddSequenceDialog* d = gifPage()->sequenceDialog();
        // Cancelling the sequence dialog keeps its one row. The next OK adds that row as a fourth
        // entry and empties the dialog.
        QTimer::singleShot(0, d, [d, this] {
            d->sequenceList()->addItem(QString::fromStdString((dir_->path() / "a.bmp").string()));
            d->reject();
        });
        click(B::AddSequenceButton);
        QCOMPARE(d->sequence().size(), 1);
        QCOMPARE(gifPage()->list().count(), 3);
        QTimer::singleShot(0, d, [d] { d->accept(); });
        click(B::AddSequenceButton);
        QCOMPARE(d->sequence().size(), 0);
        QCOMPARE(gifPage()->list().count(), 4);
        // OK with an empty sequence adds nothing.
        QTimer::singleShot(0, d, [d] { d->accept(); }); // empty sequence: nothing
        click(B::AddSequenceButton);
        QCOMPARE(gifPage()->list().count(), 4);
    }

    void sequenceAppendsAndSizesFromTheFirst() {
        addAbc();
        QCOMPARE(gifPage()->canvasWidth()->value(), 20);
        const fs::path big = picture("big.bmp", test::MakeSolid(70, 40, kBlack));
        // Three 70 x 40 frames are appended as numbers 3 to 5.
        addSequence({big, big, big});
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{0, 1, 2, 3, 4, 5}));
        // Only an empty list takes its canvas size from the first picture, so the width stays 20.
        QCOMPARE(gifPage()->canvasWidth()->value(), 20); // only an empty list takes the size
        QCOMPARE(labels().last(), QString("Image 6"));
    }

    void sequenceStopsAtAFileThatCannotBeLoaded() {
        const fs::path bad = dir_->path() / "bad.bmp";
        // Four bytes with a bitmap's signature and nothing after.
        test::WriteAll(bad, {'B', 'M', 0, 0});
        // The good file is added, the bad one stops the sequence with one error, and the third
        // file is never reached.
        addSequence({picture("a.bmp", test::MakeSolid(30, 20, kBlack)), bad, dir_->path() / "a.bmp"});
        QCOMPARE(prompts_->texts("error").size(), 1);
        QCOMPARE(gifPage()->list().count(), 1);
        QCOMPARE(gifPage()->canvasWidth()->value(), 30);
        // The dialog's rows are emptied even though the sequence stopped early.
        QCOMPARE(gifPage()->sequenceDialog()->sequence().size(), 0);
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void sequenceDialogLists() {
        AddSequenceDialog* d = gifPage()->sequenceDialog();
        QCOMPARE(d->windowTitle(), QString("Add an image sequence"));
        picture("b.bmp", test::MakeSolid(300, 100, kBlack));
        picture("a.bmp", test::MakeSolid(150, 100, kBlack));
        test::WriteAll(dir_->path() / "notes.txt", {1});
        d->setFolder(QString::fromStdString(dir_->path().string()));
        // The folder holds two bitmaps and a text file. The current mask lists only the bitmaps.
        QCOMPARE(d->fileList()->count(), 2); // the mask hides notes.txt
        d->enablingTick();
        // Add stays off until files are selected in the list.
        QVERIFY(!d->addButton()->isEnabled());
        d->fileList()->item(0)->setSelected(true);
        d->fileList()->item(1)->setSelected(true);
        d->enablingTick();
        QVERIFY(d->addButton()->isEnabled());
        // Each add appends every selected file, so two adds give a, b, a, b.
        d->add();
        d->add();
        const QString folder = QString::fromStdString(dir_->path().string());
        QCOMPARE(d->sequence(), (QStringList{folder + "/a.bmp", folder + "/b.bmp", folder + "/a.bmp", folder + "/b.bmp"}));
        d->sequenceList()->item(1)->setSelected(true);
        d->sequenceList()->item(2)->setSelected(true);
        d->enablingTick();
        QVERIFY(d->removeButton()->isEnabled());
        // Removes the selected rows 1 and 2 and keeps a and b.
        d->remove();
        QCOMPARE(d->sequence(), (QStringList{folder + "/a.bmp", folder + "/b.bmp"}));
        // Preview: 300 x 100 is fitted, 150 x 100 is shown as it is.
        d->fileList()->clearSelection();
        // Row 1 is b.bmp, 300 x 100. Its preview is fitted, coming out 200 wide.
        d->fileList()->item(1)->setSelected(true);
        d->showPreview();
        QVERIFY(d->previewFitted());
        QCOMPARE(d->previewPicture().width(), 200);
        d->fileList()->clearSelection();
        d->fileList()->item(0)->setSelected(true);
        // Toggling antialiasing redraws the preview of the new selection. That is a.bmp, 150 x
        // 100, shown at its own width.
        d->antialiasing()->setChecked(true); // switching it previews again
        QVERIFY(!d->previewFitted());
        QCOMPARE(d->previewPicture().width(), 150);
        d->clearSequence();
    }

    void windowGrowsToTheCanvas() {
        // A 900 x 100 canvas makes the window 1150 wide, 250 more than the canvas, and 500 high.
        addSequence({picture("w.bmp", test::MakeSolid(900, 100, kBlack))});
        clickRow(0);
        QCOMPARE(w_->width(), 1150);
        QCOMPARE(w_->height(), 500);
    }

    void emptyCanvasShowsNothingAndDoesNotGrow() {
        addSequence({picture("a.bmp", test::MakeSolid(30, 20, kBlack))});
        // A 0 x 0 canvas: selecting a row draws nothing and the window keeps its 800 x 500.
        gifPage()->setGlobalSize(0, 0);
        clickRow(0);
        QVERIFY(gifPage()->preview()->picture().empty());
        QCOMPARE(w_->size(), QSize(800, 500));
    }

    void storedOffsetIsClampedWhenSelected() {
        addAbc();
        // Stored offsets beyond the spin boxes' range are written directly, bypassing the widgets.
        gifPage()->list().setOffX(1, 1500);
        gifPage()->list().setOffY(1, -2000);
        clickRow(1);
        // Selecting the row clamps them to the spin boxes' range: 1500 becomes 999 and -2000
        // becomes -999.
        QCOMPARE(gifPage()->list().entry(1).offX, 999);
        QCOMPARE(gifPage()->list().entry(1).offY, -999);
    }

    void pipettePicksFromThePreview() {
        addSequence({picture("p.bmp", test::MakePattern(40, 30, 5))});
        clickRow(0);
        // The pipette checks the button and sets a bitmap cursor on the preview.
        gifPage()->pipetteButton()->click();
        QVERIFY(gifPage()->pipetteButton()->isChecked());
        QCOMPARE(gifPage()->preview()->cursor().shape(), Qt::BitmapCursor);
        const Rgb want = gifPage()->preview()->picture().pixelColor(7, 9);
        // A click at (7, 9) takes that preview pixel as the background, then unchecks the pipette
        // and restores the arrow cursor.
        QTest::mouseClick(gifPage()->preview(), Qt::LeftButton, {}, QPoint(7, 9));
        QCOMPARE(gifPage()->backgroundSwatch()->color(), want);
        QVERIFY(!gifPage()->pipetteButton()->isChecked());
        QCOMPARE(gifPage()->preview()->cursor().shape(), Qt::ArrowCursor);
    }

    void saveIsTheSameWhateverTheThreads() {
        std::vector<fs::path> files;
        // Five different patterned frames, so the threads have distinct work to share.
        for (int i = 0; i < 5; ++i) files.push_back(picture("s" + std::to_string(i) + ".bmp", test::MakePattern(33, 21, unsigned(i))));
        addSequence(files);
        gifPage()->setSaveThreads(1);
        const auto one = test::ReadAll(saveGif("one.gif"));
        gifPage()->setSaveThreads(4);
        // The files written with one thread and with four must be byte for byte the same.
        QCOMPARE(test::ReadAll(saveGif("four.gif")), one);
    }

    // Save GIF runs as a job: the window's timers keep firing while it works.
    void windowAnswersDuringSave() {
        std::vector<fs::path> files;
        // 40 frames of 320 x 240 make the save long enough for a 10 ms timer to fire during it.
        for (int i = 0; i < 40; ++i) files.push_back(picture("m" + std::to_string(i) + ".bmp", test::MakePattern(320, 240, unsigned(i))));
        addSequence(files);
        const fs::path out = queueFile("busy.gif");
        QElapsedTimer clock;
        qint64 firedAfter = -1;
        bool firedWhileBusy = false;
        // The timer records when it fired and whether the job was still running.
        QTimer::singleShot(10, this, [&] {
            firedAfter = clock.elapsed();
            firedWhileBusy = w_->jobs().busy();
        });
        clock.start();
        // The call returns at once with the job running, rather than blocking until the file is
        // written.
        gifPage()->saveGif();
        QVERIFY(w_->jobs().busy());
        w_->jobs().waitForIdle();
        QVERIFY(firedWhileBusy);
        // The timer must fire while the job runs and within 100 ms of its start.
        QVERIFY2(firedAfter >= 0 && firedAfter < 100, qPrintable(QString::number(firedAfter)));
        QCOMPARE(int(test::DecodeWithGiflib(out).frames.size()), 40);
    }

    // Cancel half way: the target keeps its bytes, the list its entries, no temporary file stays.
    void cancellingSaveLeavesTheTargetAlone() {
        std::vector<fs::path> files;
        for (int i = 0; i < 40; ++i) files.push_back(picture("k" + std::to_string(i) + ".bmp", test::MakePattern(320, 240, unsigned(i))));
        addSequence(files);
        const fs::path out = dir_->path() / "keep.gif";
        test::WriteAll(out, std::vector<std::uint8_t>{'o', 'l', 'd'});
        prompts_->files.enqueue(QString::fromStdString(out.string()));
        const QList<int> numbers = IntList(gifPage()->list().numbers());
        gifPage()->saveGif();
        // Waits until the job has started, then cancels it half way.
        QTRY_VERIFY(w_->jobs().busy());
        w_->jobs().cancel();
        QCOMPARE(w_->jobs().waitForIdle(), JobOutcome::Cancelled);
        QCOMPARE(test::ReadAll(out), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        QCOMPARE(IntList(gifPage()->list().numbers()), numbers);
        // Temporary files of a save contain ".kvsave-" in their name, and none may remain in the
        // folder.
        for (const auto& e : fs::directory_iterator(dir_->path()))
            QVERIFY2(e.path().filename().string().find(".kvsave-") == std::string::npos, e.path().c_str());
    }

    // Every kind of change is one undo step that gives back the entries and their pixels.
    void undoAndRedoGiveBackEntriesAndPixels_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");
        // One row per kind of change. The text column stays empty.
        for (const char* c : {"delete", "clear", "moveDown", "duplicate", "addImage", "addEmpty", "import", "delay",
                              "transition", "loadCaptured"})
            QTest::newRow(c) << QString(c) << QString();
    }
    void undoAndRedoGiveBackEntriesAndPixels() {
        QFETCH(QString, change);
        addAbc();
        // A non-zero offset on row 2, so an undo that drops offsets shows up.
        gifPage()->list().setOffX(2, 4);
        clickRow(1);
        // Clearing after the setup leaves the change below as the only undo step.
        w_->undoStack()->clear();
        // The snapshot of each entry: label, offsets, delay, size, and a hash of all its pixel
        // bytes (row stride times height). The canvas size comes last.
        auto state = [&] {
            QStringList out;
            AnimationModel& m = gifPage()->list();
            for (int i = 0; i < m.count(); ++i) {
                const auto p = m.picture(i);
                out << QString("%1 %2,%3 %4ms %5x%6 %7")
                           .arg(m.labels()[i]).arg(m.at(i).offX).arg(m.at(i).offY).arg(m.at(i).delayMs)
                           .arg(p->width()).arg(p->height())
                           .arg(qHash(QByteArray(reinterpret_cast<const char*>(p->scanLine(0)), int(p->rowStride() * p->height()))));
            }
            out << QString("canvas %1x%2").arg(m.canvas().width).arg(m.canvas().height);
            return out;
        };
        const QStringList before = state();
        if (change == "delete") {
            prompts_->confirms.enqueue(true);
            click(B::RemoveCurrentButton);
        } else if (change == "clear") {
            prompts_->confirms.enqueue(true);
            click(B::RemoveAllButton);
        } else if (change == "moveDown") {
            click(B::MoveDownButton);
        } else if (change == "duplicate") {
            click(B::DuplicateButton);
        } else if (change == "addImage") {
            prompts_->files.enqueue(QString::fromStdString(picture("u.bmp", test::MakePattern(9, 7, 3)).string()));
            click(B::AddImageButton);
        } else if (change == "addEmpty") {
            click(B::AddEmptyButton);
        } else if (change == "import") {
            const fs::path gif = dir_->path() / "u.gif";
            QCOMPARE(test::run("ffmpeg -v error -nostdin -y -f lavfi -i testsrc=s=16x8:r=2:d=1 " + test::Quote(gif)), 0);
            prompts_->files.enqueue(QString::fromStdString(gif.string()));
            // Answer 1 of the import question is "Import as stored".
            prompts_->choices.enqueue(1);
            click(B::ImportGifButton);
        } else if (change == "delay") {
            // Three edits of the delay field must still make one undo step.
            gifPage()->delayField()->setText("2");
            gifPage()->delayField()->setText("25");
            gifPage()->delayField()->setText("250");
        } else if (change == "transition") {
            // As the transition group's Add records it.
            gifPage()->changeAnimation("Insert transition",
                                       [&] { gifPage()->list().insertTransition(0, [](int) { return 0; }); });
        } else if (change == "loadCaptured") {
            w_->strip().addCapturedFrame(test::MakePattern(12, 8, 9));
            // Adding the captured frame happens before the clear, so only the load is on the
            // stack.
            w_->undoStack()->clear();
            gifPage()->loadCaptured();
        }
        const QStringList after = state();
        QVERIFY(after != before);
        // Exactly one step, with a text for the Undo menu.
        QCOMPARE(w_->undoStack()->count(), 1);
        QVERIFY(!w_->undoStack()->undoText().isEmpty());
        w_->undoStack()->undo();
        // Undo gives back the exact snapshot, and redo the changed one.
        QCOMPARE(state(), before);
        w_->undoStack()->redo();
        QCOMPARE(state(), after);
    }

    void cliWritesTheProgramsBytes() {
        // Skipped when the CLI has not been built.
        if (!fs::exists(KV_CLI)) QSKIP("kelvora-cli not built");
        std::vector<fs::path> files{picture("c0.bmp", test::MakePattern(37, 23, 7)),
                                    picture("c1.bmp", test::MakePattern(20, 30, 8)),
                                    picture("c2.bmp", test::MakePattern(50, 10, 9))};
        addSequence(files);
        gifPage()->delayField()->setText("120");
        gifPage()->backward()->setChecked(true);
        gifPage()->stretchCheck()->setChecked(true);
        // The page saves with delay 120, backward and stretch. The CLI run with the same options
        // and files must write the same bytes.
        const auto program = test::ReadAll(saveGif("program.gif"));
        const fs::path cli = dir_->path() / "cli.gif";
        std::string cmd = std::string(KV_CLI) + " gif --delay 120 --backward --stretch -o " + test::Quote(cli);
        for (const fs::path& f : files) cmd += " " + test::Quote(f);
        QCOMPARE(test::run(cmd), 0);
        QVERIFY(test::ReadAll(cli) == program);
    }

    void pasteReplacesTheSelectedFrame() {
        addAbc();
        // With an empty clipboard Paste warns and changes nothing.
        QGuiApplication::clipboard()->clear();
        clickRow(1);
        click(B::PasteButton);
        QCOMPARE(prompts_->texts("warn"), QStringList{"Clipboard does not contain graphic objects"});
        gifPage()->list().setOffX(1, 7);
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        QGuiApplication::clipboard()->setImage(image);
        click(B::PasteButton);
        // No entry added: the row's frame is a new one (the old one stays for undo).
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{0, 3, 2}));
        // The pasted frame starts at offset 0, 0 even though the row had 7.
        QCOMPARE(gifPage()->list().entry(1).offX, 0);
        const std::optional<Raster> frame = ws_->readFrame(FrameKind::Animation, 3);
        QVERIFY(frame);
        QCOMPARE(frame->width(), 3);
        QCOMPARE(frame->pixelColor(2, 1), MakeRgb(10, 20, 30));
        QCOMPARE(gifPage()->preview()->picture().pixelColor(2, 1), MakeRgb(10, 20, 30)); // rendered
        // Pixel (3, 1) lies right of the 3-wide pasted frame, so it shows the white background.
        QCOMPARE(gifPage()->preview()->picture().pixelColor(3, 1), kWhite);
    }

    void cliTransitionIsTheProgramsAdd() {
        if (!fs::exists(KV_CLI)) QSKIP("kelvora-cli not built");
        std::vector<fs::path> files{picture("r0.bmp", test::MakePattern(26, 18, 4)),
                                    picture("r1.bmp", test::MakePattern(30, 12, 5)),
                                    picture("r2.bmp", test::MakePattern(14, 20, 6))};
        addSequence(files);
        // Installs the transition group on the page and picks the "LeftRight" effect by name.
        TransitionGroupControls* group = InstallTransitionGroup(*gifPage(), w_->context());
        group->effectCombo()->setCurrentIndex(TransitionEffectByName("LeftRight"));
        // Adding after row 0 inserts 9 frames, moving the second picture from row 1 to row 10. The
        // third picture gets none, giving 3 + 2 × 9 = 21 rows.
        for (int j : {0, 10}) { // mark each original frame but the last, top to bottom
            gifPage()->selectRow(j);
            group->add();
            // Each Add runs as a job, and the next must start only after it is done.
            QCOMPARE(w_->jobs().waitForIdle(), JobOutcome::Done);
        }
        QCOMPARE(gifPage()->list().count(), 21);
        // The page's saved bytes must match the CLI's "--transition LeftRight" run on the same
        // files.
        const auto program = test::ReadAll(saveGif("program.gif"));
        const fs::path cli = dir_->path() / "cli.gif";
        std::string cmd = std::string(KV_CLI) + " gif --transition LeftRight -o " + test::Quote(cli);
        for (const fs::path& f : files) cmd += " " + test::Quote(f);
        QCOMPARE(test::run(cmd), 0);
        QVERIFY(test::ReadAll(cli) == program);
    }

    void cliTransitionsAndUsage_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("frames");
        // CrossDissolve inserts 9 frames after each of the three pictures but the last: 3 + 18 =
        // 21.
        QTest::newRow("nine frames after each but the last") << "--transition CrossDissolve" << 0 << 3 + 2 * 9;
        // The effect name matches ignoring case, and a global size may be given.
        QTest::newRow("effect name ignoring case") << "--transition leftright --size 30x20" << 0 << 21;
        // Usage errors (an unknown effect, a delay outside 40 to 5000 ms) exit with 2 and write no
        // file.
        QTest::newRow("unknown effect") << "--transition Sparkle" << 2 << 0;
        QTest::newRow("delay below 40 ms") << "--delay 39" << 2 << 0;
        QTest::newRow("delay above 5000 ms") << "--delay 5001" << 2 << 0;
    }
    void cliTransitionsAndUsage() {
        QFETCH(QString, options);
        QFETCH(int, exitCode);
        QFETCH(int, frames);
        if (!fs::exists(KV_CLI)) QSKIP("kelvora-cli not built");
        std::string cmd = std::string(KV_CLI) + " gif " + options.toStdString() + " -o " +
                          test::Quote(dir_->path() / "t.gif");
        for (int i = 0; i < 3; ++i)
            cmd += " " + test::Quote(picture("t" + std::to_string(i) + ".bmp", test::MakePattern(24, 16, unsigned(i))));
        // stderr is thrown away. Only the exit status and the file count.
        const int status = test::run(cmd + " 2>/dev/null");
        QCOMPARE(status, exitCode);
        if (exitCode != 0) {
            QVERIFY(!fs::exists(dir_->path() / "t.gif"));
            return;
        }
        const test::DecodedGif gif = test::DecodeWithGiflib(dir_->path() / "t.gif");
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), frames);
    }

    // ---- Import GIF ----

    void importOffsets_data() {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QList<int>>("offX");
        QTest::addColumn<QList<int>>("offY");
        // One frame at (10, 20) imports at offset 0, 0. With two frames each keeps its own
        // position.
        QTest::newRow("one frame at (10, 20): offsets 0, 0") << 1 << QList<int>{0} << QList<int>{0};
        QTest::newRow("two frames keep their positions") << 2 << QList<int>{10, 3} << QList<int>{20, 4};
    }
    void importOffsets() {
        QFETCH(int, frames);
        QFETCH(QList<int>, offX);
        QFETCH(QList<int>, offY);
        // Two frames, 6 x 5 at (10, 20) and 7 x 2 at (3, 4). Pixel i gets index i × 37 mod 256.
        std::vector<test::EncodedFrame> f{{10, 20, 6, 5, {}}, {3, 4, 7, 2, {}}};
        for (auto& e : f)
            for (int i = 0; i < e.width * e.height; ++i) e.pixels.push_back(std::uint8_t(i * 37 % 256));
        // The first row cuts the list down to its first frame.
        f.resize(std::size_t(frames));
        const fs::path gif = dir_->path() / "anim.gif";
        // The GIF screen is 64 x 48, which becomes the canvas.
        test::WriteWithGiflib(gif, 64, 48, f);
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        prompts_->choices.enqueue(1); // frames smaller than the screen: imported as stored
        click(B::ImportGifButton);
        QVERIFY2(prompts_->texts("error").isEmpty(), qPrintable(prompts_->texts("error").join(";")));
        QCOMPARE(IntList(gifPage()->list().offsetsX()), offX);
        QCOMPARE(IntList(gifPage()->list().offsetsY()), offY);
        QCOMPARE(gifPage()->canvasWidth()->value(), 64);
        QCOMPARE(gifPage()->canvasHeight()->value(), 48);
        // The import selects the first row.
        QCOMPARE(gifPage()->selectedIndex(), 0);
        // The frame file holds the frame at its own size in the GIF's colours.
        const std::optional<Raster> first = ws_->readFrame(FrameKind::Animation, 0);
        QVERIFY(first);
        QCOMPARE(first->width(), 6);
        QCOMPARE(first->height(), 5);
        // Each of the 30 pixels holds the colour the oracle's table gives its index. Pixel 5, for
        // example, is index 185 at (5, 0).
        for (int i = 0; i < 30; ++i) QCOMPARE(first->pixelColor(i % 6, i / 6), test::OracleTableColour(i * 37 % 256));
        // Save GIF now proposes the imported name.
        click(B::SaveGifButton);
        // After an import, Save GIF proposes the imported file's own path.
        QCOMPARE(prompts_->lastProposed, QString::fromStdString(gif.string()));
    }

    void importGrowsTheGlobalSizeAndAppends() {
        addAbc();
        // The canvas is set to 400 x 100 before the import. The 320 x 240 screen grows only the
        // height.
        gifPage()->setGlobalSize(400, 100);
        clickRow(2);
        const fs::path gif = dir_->path() / "big.gif";
        test::WriteWithGiflib(gif, 320, 240, {{0, 0, 4, 4, std::vector<std::uint8_t>(16, 7)},
                                              {5, 6, 4, 4, std::vector<std::uint8_t>(16, 9)}});
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        prompts_->choices.enqueue(1); // imported as stored
        click(B::ImportGifButton);
        QCOMPARE(gifPage()->canvasWidth()->value(), 400);
        QCOMPARE(gifPage()->canvasHeight()->value(), 240);
        // The two frames are appended after the three as numbers 3 and 4, even though row 2 was
        // selected.
        QCOMPARE(IntList(gifPage()->list().numbers()), (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(labels().last(), QString("Image 5"));
        // The selection moves to row 0 of the whole list, which draws A's red.
        QCOMPARE(gifPage()->selectedIndex(), 0); // the first row of the whole list
        QCOMPARE(gifPage()->preview()->picture().pixelColor(0, 0), MakeRgb(255, 0, 0));
        QVERIFY(!QApplication::overrideCursor());
    }

    void damagedGifShowsTheReadersErrorAndKeepsTheEntries_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // The error shown is the reader's own text, and the entries and next number stay as
        // before.
        QTest::newRow("not a GIF") << QByteArray("this is no picture at all") << "Invalid GIF signature";
        // "GIF89a" followed by two of the screen's bytes, then the file ends.
        QTest::newRow("truncated screen") << QByteArray("GIF89a\x10\x00") << "Premature end of data";
    }
    void damagedGifShowsTheReadersErrorAndKeepsTheEntries() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        addAbc();
        const fs::path bad = dir_->path() / "bad.gif";
        test::WriteAll(bad, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        prompts_->files.enqueue(QString::fromStdString(bad.string()));
        click(B::ImportGifButton);
        QCOMPARE(prompts_->texts("error"), QStringList{error});
        QCOMPARE(gifPage()->list().count(), 3);
        QCOMPARE(gifPage()->list().nextNumber(), 3);
        QVERIFY(!QApplication::overrideCursor());
    }

    void gifWithoutColourTablesShowsTheRenderError() {
        addAbc();
        // Two 1 x 1 images and no colour table anywhere.
        const std::vector<std::uint8_t> data{0x02, 0x02, 0x44, 0x01, 0x00}; // clear, 0, end at 3 bits
        const std::vector<std::uint8_t> image{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00};
        std::vector<std::uint8_t> file{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x00, 0, 0};
        for (const auto* part : {&image, &data, &image, &data}) file.insert(file.end(), part->begin(), part->end());
        file.push_back(0x3B);
        const fs::path gif = dir_->path() / "nomap.gif";
        test::WriteAll(gif, file);
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        click(B::ImportGifButton);
        // The file reads, but drawing a frame fails with this message. No entry is kept.
        QCOMPARE(prompts_->texts("error"), QStringList{"No global or local color table defined"});
        QCOMPARE(gifPage()->list().count(), 3);
        QCOMPARE(list()->count(), 3);
        QCOMPARE(gifPage()->list().nextNumber(), 3);
    }

    // A GIF whose frames are patches (smaller than the screen, or with a transparent colour)
    // is offered "Import as shown", the default answer; whole opaque frames are imported as
    // before without a question. As shown, every frame is what FFmpeg decodes, at 0, 0.
    void importOfPatchesProposesAsShown_data() {
        // Columns: how the GIF is made, and whether the import question must be asked.
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("asked");
        QTest::newRow("FFmpeg's transparent diff rectangles") << "ffmpeg" << true;
        QTest::newRow("giflib frames smaller than the screen") << "partial" << true;
        QTest::newRow("giflib whole opaque frames") << "whole" << false;
    }
    void importOfPatchesProposesAsShown() {
        QFETCH(QString, maker);
        QFETCH(bool, asked);
        // Skipped without ffmpeg.
        KV_QREQUIRE_TOOL("ffmpeg");
        const fs::path gif = dir_->path() / "in.gif";
        const int w = 48, h = 32;
        if (maker == "ffmpeg") {
            // A 6 x 6 red square moves 30 pixels a second across a 48 x 32 blue field. The palette
            // is built from frame differences, and each frame after the first is written as a
            // changed rectangle.
            QCOMPARE(test::run("ffmpeg -v error -nostdin -y -f lavfi -i color=c=blue:s=48x32:r=5:d=1 -f lavfi -i "
                               "color=c=red:s=6x6:r=5:d=1 -filter_complex \"[0][1]overlay=x='t*30':y=8,split[a][b];"
                               "[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle\" " +
                               test::Quote(gif)),
                     0);
        } else {
            // giflib frames: either all three cover the 48 x 32 screen, or they are 8 x 6 patches
            // at x = 0, 5, 10, y = 3.
            const bool whole = maker == "whole";
            std::vector<test::EncodedFrame> f;
            for (int i = 0; i < 3; ++i)
                f.push_back(whole ? test::EncodedFrame{0, 0, w, h, std::vector<std::uint8_t>(std::size_t(w * h), std::uint8_t(10 + i))}
                                  : test::EncodedFrame{i * 5, 3, 8, 6, std::vector<std::uint8_t>(48, std::uint8_t(10 + i))});
            // The first frame always covers the whole screen with index 200, so only the later
            // frames are patches.
            f[0] = {0, 0, w, h, std::vector<std::uint8_t>(std::size_t(w * h), 200)};
            test::WriteWithGiflib(gif, w, h, f);
        }
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        // Answer 0, "Import as shown". When no question is asked the answer stays unused.
        prompts_->choices.enqueue(0);
        click(B::ImportGifButton);
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(prompts_->texts("choose").size(), asked ? 1 : 0);
        if (!asked) {
            // Whole opaque frames import without a question, three entries.
            QCOMPARE(gifPage()->count(), 3);
            return;
        }
        // The three answers of the question, in the order their numbers pick them.
        QCOMPARE(prompts_->lastAnswers, (QStringList{"Import as shown", "Import as stored", "Cancel"}));
        // What FFmpeg decodes, frame by frame, as blue-green-red rows.
        std::string raw;
        // FFmpeg decodes each shown frame as 48 × 32 × 3 bytes of blue, green, red.
        QCOMPARE(test::run("ffmpeg -v error -nostdin -i " + test::Quote(gif) + " -f rawvideo -pix_fmt bgr24 -", &raw), 0);
        const std::size_t frameBytes = std::size_t(w * h * 3);
        // The output is a whole number of frames, and the list holds one entry per decoded frame.
        QVERIFY(raw.size() % frameBytes == 0);
        QCOMPARE(gifPage()->count(), int(raw.size() / frameBytes));
        for (int i = 0; i < gifPage()->count(); ++i) {
            QCOMPARE(gifPage()->entry(i).offX, 0);
            QCOMPARE(gifPage()->entry(i).offY, 0);
            std::optional<Raster> frame = ws_->readFrame(FrameKind::Animation, gifPage()->entry(i).number);
            QVERIFY(frame && frame->width() == w && frame->height() == h);
            // The frame is converted to the same blue-green-red layout so its rows compare byte
            // for byte.
            frame->setPixelFormat(PixelFormat::Bgr24);
            for (int y = 0; y < h; ++y)
                QVERIFY2(std::equal(frame->scanLine(y), frame->scanLine(y) + w * 3,
                                    reinterpret_cast<const std::uint8_t*>(raw.data()) + std::size_t(i) * frameBytes +
                                        std::size_t(y * w * 3)),
                         qPrintable(QString("frame %1 row %2").arg(i).arg(y)));
        }
    }

    // Cancel imports nothing.
    void importOfPatchesCancelled() {
        const fs::path gif = dir_->path() / "partial.gif";
        // A 4 x 4 frame on a 30 x 30 screen is a patch, so the question is asked.
        test::WriteWithGiflib(gif, 30, 30, {{0, 0, 4, 4, std::vector<std::uint8_t>(16, 7)}});
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        // Answer 2, Cancel: no entry, and no frame number used.
        prompts_->choices.enqueue(2);
        click(B::ImportGifButton);
        QCOMPARE(prompts_->texts("choose").size(), 1);
        QCOMPARE(gifPage()->count(), 0);
        QCOMPARE(gifPage()->list().nextNumber(), 0);
    }

    void cliImportGif() {
        if (!fs::exists(KV_CLI)) QSKIP("kelvora-cli not built");
        const fs::path gif = dir_->path() / "two.gif";
        test::WriteWithGiflib(gif, 30, 30, {{0, 0, 4, 4, std::vector<std::uint8_t>(16, 7)},
                                            {11, 12, 5, 3, std::vector<std::uint8_t>(15, 9)}});
        std::string out;
        // import-gif writes one bitmap per frame into the folder and prints its name and offsets.
        QCOMPARE(test::run(std::string(KV_CLI) + " import-gif " + test::Quote(gif) + " " +
                               test::Quote(dir_->path() / "frames"), &out), 0);
        QCOMPARE(QString::fromStdString(out), QString("frame000.bmp 0 0\nframe001.bmp 11 12\n"));
        const Raster second = LoadBmpFile(dir_->path() / "frames" / "frame001.bmp");
        QCOMPARE(second.width(), 5);
        // The second frame is 5 x 3 at (11, 12), kept at its own size, with index 9's colour.
        QCOMPARE(second.pixelColor(4, 2), test::OracleTableColour(9));
        // A damaged file: exit 1 naming the file.
        test::WriteAll(dir_->path() / "bad.gif", {'n', 'o'});
        std::string err;
        // A two-byte file must fail with a non-zero exit. The 2>&1 puts the error, which names the
        // file, into the captured output.
        QCOMPARE(test::run(std::string(KV_CLI) + " import-gif " + test::Quote(dir_->path() / "bad.gif") + " " +
                               test::Quote(dir_->path() / "f2") + " 2>&1", &err) != 0, true);
        QVERIFY(QString::fromStdString(err).contains("bad.gif"));
    }

private:
    // Declared here so roadOfOneGif can build its expected stretched frame. The definition comes
    // after its header is included.
    static void resampleFastLinearForTest(Raster& b);
};

#include "editing/resample.h"
void GifManagerTest::resampleFastLinearForTest(Raster& b) {
    // Converts to 24-bit blue-green-red before resampling to 60 x 50, the canvas of roadOfOneGif.
    b.setPixelFormat(PixelFormat::Bgr24);
    ResampleFastLinear(b, 60, 50);
}

// Creates the application and runs every private slot as a test. The moc output included after it
// is needed because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(GifManagerTest)
#include "gif_manager_test.moc"
