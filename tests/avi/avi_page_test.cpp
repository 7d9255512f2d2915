// Both AVI commands through the real main window, offscreen, every question answered by
// ScriptedPrompts: the GIF page's "AVI export" and the "AVI export" page's browser,
// labels, pipette and Save, with ffprobe and ffmpeg reading what was written.
#include "tests/avi/avi_oracle.h"

#include "app/main_window.h"
#include "composer/page/add_sequence_dialog.h"
#include "composer/page/avi_export_page.h"
#include "composer/page/compressor_dialog.h"
#include "core/errors.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/picture_formats.h"
#include "formats/picture_loader.h"
#include "shell/job_runner.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/gif_page_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace kv;
namespace fs = std::filesystem;
using B = GifManagerPage::Button;

namespace {

// Both AVI commands show this warning for a delay outside 40...1000; the "\r\n" is part of the
// text the prompts record.
const QString kDelayWarning = "The frame delay should be 40...1000 millisecond.\r\nPut the correct value.";

} // namespace

// Before each test, init starts the main window, and cleanup stops it after. Every dialog is
// answered from the queues of prompts_, which are filled before the click that opens it. w_, ws_,
// prompts_ and dir_ come from the base class.
class AviPageTest : public test::GifPageTestBase {
    Q_OBJECT

    AviExportPage* aviPage() { return qobject_cast<AviExportPage*>(w_->pages()->widget(3)); }

    // Frames A (red, 20 x 10), B (green) and C (blue) on the GIF page, A with offset (30, 30).
    void addAbc() {
        const Rgb colours[] = {MakeRgb(255, 0, 0), MakeRgb(0, 255, 0), MakeRgb(0, 0, 255)};
        for (int i = 0; i < 3; ++i) {
            ws_->writeFrame(FrameKind::Animation, i, test::MakeSolid(20, 10, colours[i]));
            gifPage()->list().insert(i, gifPage()->list().store().adopt(i));
        }
        // Only frame A is offset; the first export test checks that the AVI frames ignore it.
        gifPage()->list().setOffX(0, 30);
        gifPage()->list().setOffY(0, 30);
        gifPage()->setGlobalSize(20, 10);
        gifPage()->list().store().skipTo(3);
    }
    void clickAviExport() { click(B::AviExportButton); }
    // This queues the answer for the next compressor dialog, with quality 75. When nothing is
    // queued, the dialog is answered as cancelled, which the "cancel" rows below rely on.
    void chooseCompressor(const QString& id) { prompts_->compressors.enqueue(CompressorChoice{id, 75}); }
    // Every command must undo these three states, whether it succeeds, is refused or is cancelled.
    void verifyCommandCleanedUp() {
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(!w_->commands().busy());
    }
    // A folder of pictures for the AVI page.
    fs::path pictureFolder() {
        // The folder is created if missing, and repeated calls return the same folder under dir_.
        const fs::path folder = dir_->path() / "pictures";
        fs::create_directories(folder);
        return folder;
    }
    void clickFile(int row) {
        QListWidget* list = aviPage()->fileList();
        // The click lands on the centre of the row's rectangle in the viewport, so the page reacts
        // as it does to a real click, not just to a changed current item.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

private slots:
    // If the window cannot start, the test function fails before it runs.
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    // With "backward" checked, the list is written from C to A, so the first frame is blue and the
    // last is red. The default GIF delay of 500 ms gives 1000 / 500, which ffprobe reports as
    // "2/1".
    void gifPageExportWritesTheListBackwardAtTheOrigin() {
        KV_QREQUIRE_TOOL("ffmpeg");
        addAbc();
        gifPage()->backward()->setChecked(true);
        const fs::path out = queueFile("list.avi");
        chooseCompressor("ffv1");
        clickAviExport();
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(prompts_->texts("save"), QStringList{"Export AVI"});
        QCOMPARE(prompts_->lastFilter, QString("AVI files (*.avi)"));
        // No compressor has been chosen yet in this window, so the dialog is offered "full".
        QCOMPARE(prompts_->lastOfferedCompressor.id, QString("full")); // nothing chosen before
        QCOMPARE(prompts_->lastCompressors.first().name, QString("Full frames (uncompressed)"));
        verifyCommandCleanedUp();
        const test::ProbedAvi p = test::ProbeAvi(out);
        QVERIFY(p.ok);
        QCOMPARE(QString::fromStdString(p.codec), QString("ffv1"));
        QCOMPARE(QString::fromStdString(p.frameRate), QString("2/1"));
        QCOMPARE(p.frames, 3);
        const std::vector<Raster> frames = test::DecodeAvi(out, 20, 10);
        QCOMPARE(int(frames.size()), 3);
        QVERIFY(frames[0].samePixels(test::MakeSolid(20, 10, MakeRgb(0, 0, 255))));
        QVERIFY(frames[2].samePixels(test::MakeSolid(20, 10, MakeRgb(255, 0, 0)))); // offsets not applied

        // The next export offers the last choice; cancelling it keeps the file written before.
        const std::vector<std::uint8_t> before = test::ReadAll(out);
        // The bytes and the folder listing are taken before the second export, to prove it leaves
        // both unchanged.
        const std::vector<std::string> namesBefore = test::FolderNames(dir_->path());
        // No compressor is queued this time, so the dialog is cancelled after the save prompt has
        // chosen the same file.
        queueFile("list.avi");
        clickAviExport();
        QCOMPARE(prompts_->lastOfferedCompressor.id, QString("ffv1"));
        // One compressor prompt per export; the second offers "ffv1", the choice made by the
        // first.
        QCOMPARE(prompts_->texts("compressor").size(), 2);
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(test::ReadAll(out), before);
        QCOMPARE(test::FolderNames(dir_->path()), namesBefore);
        verifyCommandCleanedUp();
    }

    void windowAnswersDuringTheExportAndRefusesOtherCommands() {
        addAbc();
        // The Save GIF click is set to run while the export command is in progress.
        const auto seen = watchNextCommand([this] {
            QTest::mouseClick(gifPage()->buttonAt(B::SaveGifButton), Qt::LeftButton); // refused while busy
        });
        const fs::path out = queueFile("busy.avi");
        chooseCompressor("mjpeg");
        clickAviExport();
        QVERIFY(seen->ran);        // a pending timer ran inside the command...
        // Only one save prompt was shown, so the Save GIF click never reached its own dialog.
        QCOMPARE(prompts_->texts("save"), QStringList{"Export AVI"}); // Save GIF never asked
        QVERIFY(fs::exists(out));
        verifyCommandCleanedUp();
    }

    // The dialog lists what the writer offers, starts at the choice it is given, and lets
    // the quality be set only for the compressors that take one.
    void compressorDialogOffersQualityWhereThereIsOne() {
        // Only "mjpeg" is flagged as taking a quality.
        const QList<CompressorOption> options{{"full", "Full frames (uncompressed)", false},
                                              {"mjpeg", "Motion JPEG", true},
                                              {"ffv1", "FFV1 (lossless)", false}};
        CompressorDialog dialog(options, CompressorChoice{"mjpeg", 40});
        QCOMPARE(dialog.compressorList()->count(), 3);
        QCOMPARE(dialog.compressorList()->itemText(0), QString("Full frames (uncompressed)"));
        // The dialog opens on the given id, "mjpeg" at index 1, and keeps its quality of 40.
        QCOMPARE(dialog.compressorList()->currentIndex(), 1);
        QVERIFY(dialog.qualityField()->isEnabled());
        QCOMPARE(dialog.choice().quality, 40);
        dialog.compressorList()->setCurrentIndex(2);
        QVERIFY(!dialog.qualityField()->isEnabled());
        QCOMPARE(dialog.choice().id, QString("ffv1"));
        // An id no longer offered starts at the first entry.
        CompressorDialog other(options, CompressorChoice{"gone", 75});
        QCOMPARE(other.choice().id, QString("full"));
    }

    // The same delay of 2000 ms is refused by the AVI export, whose range is 40...1000, with a
    // warning before any save prompt, but accepted by Save GIF.
    void delayOf2000IsForGifOnly() {
        addAbc();
        gifPage()->delayField()->setText("2000");
        const fs::path avi = queueFile("refused.avi");
        clickAviExport();
        QCOMPARE(prompts_->texts("warn"), QStringList{kDelayWarning});
        QVERIFY(prompts_->texts("save").isEmpty());
        QVERIFY(!fs::exists(avi));
        verifyCommandCleanedUp();
        // "refused.avi" was never taken from the queue, so it is removed; otherwise Save GIF would
        // receive it instead of "accepted.gif".
        prompts_->files.clear();
        const fs::path gif = queueFile("accepted.gif");
        click(B::SaveGifButton);
        // Still one warning: Save GIF did not warn about 2000.
        QCOMPARE(prompts_->texts("warn").size(), 1);
        QVERIFY(fs::exists(gif));
    }

    void aviExportNeedsTwoEntries() {
        ws_->writeFrame(FrameKind::Animation, 0, test::MakeSolid(4, 4, kWhite));
        gifPage()->list().insert(0, gifPage()->list().store().adopt(0));
        // enablingTick re-evaluates the buttons at once, so the test need not wait for the
        // window's own timing.
        w_->enablingTick();
        QVERIFY(!gifPage()->buttonAt(B::AviExportButton)->isEnabled());
        ws_->writeFrame(FrameKind::Animation, 1, test::MakeSolid(4, 4, kWhite));
        gifPage()->list().insert(1, gifPage()->list().store().adopt(1));
        w_->enablingTick();
        QVERIFY(gifPage()->buttonAt(B::AviExportButton)->isEnabled());
    }

    void pageSaveWritesEveryListedFileInOrder() {
        KV_QREQUIRE_TOOL("ffprobe");
        const fs::path folder = pictureFolder();
        // File fi is a solid 8 x 6 picture with red i * 25, from 0 to 225.
        for (int i = 0; i < 10; ++i)
            SaveBitmapFile(folder / ("f" + std::to_string(i) + ".bmp"), test::MakeSolid(8, 6, MakeRgb(std::uint8_t(i * 25), 0, 0)));
        test::WriteAll(folder / "notes.txt", {'x'}); // not a picture: not listed
        // Page 3 is the AVI page, the same index aviPage() casts.
        w_->pages()->setCurrentIndex(3);
        aviPage()->setFolder(QString::fromStdString(folder.string()));
        QCOMPARE(aviPage()->fileList()->count(), 10);
        // These selections must not restrict the export: all ten listed files are written.
        for (int r : {2, 5, 7}) aviPage()->fileList()->item(r)->setSelected(true);
        aviPage()->frameWidth()->setValue(8);
        aviPage()->frameHeight()->setValue(6);
        const fs::path out = queueFile("folder.avi");
        chooseCompressor("full");
        QTest::mouseClick(aviPage()->saveButton(), Qt::LeftButton);
        // Save returns before the job ends, so without this wait the probe could read a file that
        // is not yet complete.
        w_->jobs().waitForIdle(); // the export runs as a job
        QCOMPARE(prompts_->texts("error"), QStringList());
        verifyCommandCleanedUp();
        const test::ProbedAvi p = test::ProbeAvi(out);
        QVERIFY(p.ok);
        QCOMPARE(p.frames, 10); // all ten, not the three selected
        // "full" writes each frame whole, so every packet is a key frame.
        QCOMPARE(p.keyPackets, 10);
        QCOMPARE(QString::fromStdString(p.frameRate), QString("2/1"));
        const std::vector<Raster> frames = test::DecodeAvi(out, 8, 6);
        QCOMPARE(int(frames.size()), 10);
        // Frame i has red i * 25 at (3, 3); for example, frame 4 has 100. This proves the frames
        // follow the listed order f0 to f9.
        for (int i = 0; i < 10; ++i) QCOMPARE(int(frames[std::size_t(i)].pixelColor(3, 3)), int(MakeRgb(std::uint8_t(i * 25), 0, 0)));
    }

    // Letters are read as 500 ms and accepted; 39 and 2000 fall outside 40...1000 and are refused.
    void pageDelayIsCheckedBySave_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("1000 ms") << "1000" << false;
        QTest::newRow("letters count as 500") << "abc" << false;
        QTest::newRow("39 ms") << "39" << true;
        QTest::newRow("2000 ms") << "2000" << true;
    }
    void pageDelayIsCheckedBySave() {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        const fs::path folder = pictureFolder();
        SaveBitmapFile(folder / "a.bmp", test::MakeSolid(4, 4, kWhite));
        aviPage()->setFolder(QString::fromStdString(folder.string()));
        aviPage()->delayField()->setText(text);
        // Typing in the AVI page's field leaves the GIF page's delay at its 500.
        QCOMPARE(gifPage()->delayField()->text(), QString("500")); // the GIF page's delay is its own
        const fs::path out = queueFile("delay.avi");
        chooseCompressor("full");
        QTest::mouseClick(aviPage()->saveButton(), Qt::LeftButton);
        w_->jobs().waitForIdle();
        QCOMPARE(prompts_->texts("warn"), refused ? QStringList{kDelayWarning} : QStringList());
        // The file exists only when the delay was accepted, so a refused save writes nothing.
        QCOMPARE(fs::exists(out), !refused);
    }

    // Sizes of 1024 bytes and up are shown in Kb rounded down, so 2047 bytes gives "1 Kb"; below
    // 1024, the size is shown in bytes.
    void clickedFileShowsItsSizeAndGrowsTheFrame_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("sizeText");
        QTest::newRow("2048 bytes") << 2048 << "2 Kb";
        QTest::newRow("1023 bytes") << 1023 << "1023 bytes";
        QTest::newRow("2047 bytes") << 2047 << "1 Kb";
    }
    void clickedFileShowsItsSizeAndGrowsTheFrame() {
        QFETCH(int, bytes);
        QFETCH(QString, sizeText);
        const fs::path folder = pictureFolder();
        // A 150 x 2 picture padded with trailing bytes to the size wanted.
        SaveBitmapFile(folder / "wide.bmp", test::MakeSolid(150, 2, MakeRgb(1, 2, 3)));
        std::vector<std::uint8_t> file = test::ReadAll(folder / "wide.bmp");
        QVERIFY(int(file.size()) <= bytes);
        file.resize(std::size_t(bytes), 0);
        test::WriteAll(folder / "wide.bmp", file);
        w_->pages()->setCurrentIndex(3);
        // Both labels stay empty until a file is clicked.
        QCOMPARE(aviPage()->fileNameLabel()->text(), QString());
        QCOMPARE(aviPage()->imageSizeLabel()->text(), QString());
        aviPage()->setFolder(QString::fromStdString(folder.string()));
        clickFile(0);
        QCOMPARE(prompts_->texts("error"), QStringList());
        QCOMPARE(aviPage()->fileNameLabel()->text(), QString("File name: wide.bmp"));
        QCOMPARE(aviPage()->imageSizeLabel()->text(), "Image size: 150x2 pixels; " + sizeText);
        // The frame width grows to the picture's 150, but the frame height keeps its 100 because
        // the picture's 2 is smaller.
        QCOMPARE(aviPage()->frameWidth()->value(), 150); // grew
        QCOMPARE(aviPage()->frameHeight()->value(), 100); // does not shrink
        QCOMPARE(aviPage()->preview()->picture().width(), 150);
    }

    void filterListSetsTheMask() {
        const fs::path folder = pictureFolder();
        SaveBitmapFile(folder / "a.bmp", test::MakeSolid(4, 4, kWhite));
        test::WriteAll(folder / "b.png", {1});
        test::WriteAll(folder / "c.PNG", {1});
        aviPage()->setFolder(QString::fromStdString(folder.string()));
        // Listing goes by extension, ignoring case ("c.PNG") and content: "b.png" is a one-byte
        // file.
        QCOMPARE(aviPage()->listedFiles(), (QStringList{"a.bmp", "b.png", "c.PNG"}));
        QCOMPARE(aviPage()->filterList()->itemText(0), QString("All graphics"));
        // Every extension the loader reads is offered, among all graphics and in its own entry.
        const QComboBox* masks = aviPage()->filterList();
        // Each loader extension's pattern "*" + extension must appear in the ';'-separated data of
        // entry 0 and in exactly one other entry.
        for (const auto& e : PictureExtensions()) {
            const QString pattern = QStringLiteral("*") + QString::fromLatin1(e.Extension);
            int own = 0;
            for (int i = 1; i < masks->count(); ++i) own += masks->itemData(i).toString().split(';').contains(pattern);
            QVERIFY2(masks->itemData(0).toString().split(';').contains(pattern), e.Extension);
            QCOMPARE(own, 1);
        }
        // Choosing "PNG" sets the mask to "*.png", so "a.bmp" drops out and "c.PNG" stays.
        aviPage()->filterList()->setCurrentIndex(aviPage()->filterList()->findText("PNG"));
        QCOMPARE(aviPage()->mask(), QString("*.png"));
        QCOMPARE(aviPage()->listedFiles(), (QStringList{"b.png", "c.PNG"}));
    }

    void pipettePicksTheSwatchFromThePreview() {
        const fs::path folder = pictureFolder();
        Raster picture = test::MakeSolid(30, 20, MakeRgb(10, 20, 30));
        picture.canvas().brush.color = MakeRgb(200, 150, 100);
        // A 10 x 10 rectangle at (5, 5) in a different colour, so the pick at (7, 7) must take the
        // rectangle's colour, not the background's.
        picture.canvas().fillRect(5, 5, 10, 10);
        SaveBitmapFile(folder / "p.bmp", picture);
        w_->pages()->setCurrentIndex(3);
        aviPage()->setFolder(QString::fromStdString(folder.string()));
        clickFile(0);
        QTest::mouseClick(aviPage()->pipetteButton(), Qt::LeftButton);
        QVERIFY(aviPage()->pipetteButton()->isChecked());
        QTest::mouseClick(aviPage()->preview(), Qt::LeftButton, {}, QPoint(7, 7));
        // One pick on the preview turns the pipette off and sets the background swatch.
        QVERIFY(!aviPage()->pipetteButton()->isChecked());
        QCOMPARE(int(aviPage()->backgroundSwatch()->color()), int(MakeRgb(200, 150, 100)));
    }

    void pageSaveThatEndsEarly_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("compressor choice cancelled") << "cancel";
        QTest::newRow("damaged picture in the folder") << "damaged";
        QTest::newRow("unwritable folder") << "unwritable";
    }
    void pageSaveThatEndsEarly() {
        QFETCH(QString, what);
        const fs::path folder = pictureFolder();
        SaveBitmapFile(folder / "a.bmp", test::MakeSolid(4, 4, kWhite));
        QString expectedError;
        if (what == "damaged") {
            // This ten-byte file carries a .png name but the loader refuses it. The expected
            // message is taken from the loader itself, so the test compares the page's error with
            // the real text.
            test::WriteAll(folder / "b.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
            try {
                Raster r;
                PictureLoader().loadFromFile(folder / "b.png", r);
            } catch (const LoadError& e) {
                expectedError = QString::fromStdString(e.what());
            }
            QVERIFY(!expectedError.isEmpty());
        }
        // keep.avi and plain-file exist before the save, and the listing taken here must match the
        // one taken after every row.
        const fs::path keep = dir_->path() / "keep.avi";
        test::WriteAll(keep, {1, 2, 3});
        test::WriteAll(dir_->path() / "plain-file", {1});
        const std::vector<std::string> before = test::FolderNames(dir_->path());
        aviPage()->setFolder(QString::fromStdString(folder.string()));
        if (what == "unwritable") {
            // This path runs through a regular file, so creating the AVI fails.
            queueFile("plain-file/x.avi");
            expectedError = "unable to create AVI file";
        } else {
            // The other rows target keep.avi itself, to prove that a save which ends early leaves
            // its three bytes intact.
            prompts_->files.enqueue(QString::fromStdString(keep.string()));
        }
        // In the "cancel" row, no compressor is queued, so the dialog is cancelled.
        if (what != "cancel") chooseCompressor("mjpeg");
        QTest::mouseClick(aviPage()->saveButton(), Qt::LeftButton);
        w_->jobs().waitForIdle();
        QCOMPARE(prompts_->texts("error"), expectedError.isEmpty() ? QStringList() : QStringList{expectedError});
        // The compressor is chosen before anything is written, so also before a failed create.
        QCOMPARE(prompts_->texts("compressor").size(), 1);
        QCOMPARE(test::ReadAll(keep), (std::vector<std::uint8_t>{1, 2, 3}));
        QCOMPARE(test::FolderNames(dir_->path()), before);
        verifyCommandCleanedUp();
    }

    // The command line composes straight from the pictures; the window goes through the
    // frame files of Add an image sequence. Palette and one-bit pictures included, both
    // must write the same frames.
    void cliWritesWhatTheWindowWritesForASequence() {
        KV_QREQUIRE_TOOL("ffmpeg");
        KV_QREQUIRE_TOOL("convert");
        const fs::path pal = dir_->path() / "pal.png", mono = dir_->path() / "mono.bmp", rgb = dir_->path() / "rgb.bmp";
        // The three inputs are a palette PNG of 30 x 20 with a red corner, a 19 x 23 one-bit
        // checkerboard BMP, and a 41 x 11 pattern. Both AVIs must decode as three 30 x 20 frames,
        // the first picture's size.
        QCOMPARE(test::run("convert -size 30x20 xc:'rgb(60,20,200)' -fill red -draw 'rectangle 0,0 5,3' " +
                           test::Quote(pal)), 0);
        QCOMPARE(test::run("convert -size 19x23 pattern:checkerboard -monochrome -type bilevel " + test::Quote(mono)), 0);
        SaveBitmapFile(rgb, test::MakePattern(41, 11, 9));
        AddSequenceDialog* d = gifPage()->sequenceDialog();
        // The add-sequence dialog opens with the click below, so this zero-delay timer is queued
        // first. It runs inside the dialog's event loop, fills the list and accepts.
        QTimer::singleShot(0, d, [d, pal, mono, rgb] {
            for (const fs::path& f : {pal, mono, rgb}) d->sequenceList()->addItem(QString::fromStdString(f.string()));
            d->accept();
        });
        click(B::AddSequenceButton);
        QCOMPARE(gifPage()->count(), 3);
        const fs::path window = queueFile("window.avi");
        chooseCompressor("ffv1");
        clickAviExport();
        QCOMPARE(prompts_->texts("error"), QStringList());
        const fs::path cli = dir_->path() / "cli.avi";
        // The command line is given the same three pictures and codec, directly rather than
        // through frame files.
        QCOMPARE(test::run(std::string(KV_CLI) + " avi --codec ffv1 -o " + test::Quote(cli) + " " + test::Quote(pal) +
                           " " + test::Quote(mono) + " " + test::Quote(rgb)),
                 0);
        const std::vector<Raster> a = test::DecodeAvi(window, 30, 20), b = test::DecodeAvi(cli, 30, 20);
        QCOMPARE(int(a.size()), 3);
        QCOMPARE(int(b.size()), 3);
        for (std::size_t i = 0; i < 3; ++i) {
            // The first differing pixel fails the test, with both colours printed as six hex
            // digits.
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x)
                    if (a[i].pixelColor(x, y) != b[i].pixelColor(x, y))
                        QFAIL(QString("frame %1 (%2, %3): %4 vs %5").arg(i).arg(x).arg(y).arg(a[i].pixelColor(x, y), 6, 16)
                                  .arg(b[i].pixelColor(x, y), 6, 16).toLatin1().constData());
        }
    }

    void cliWritesWhatTheListExportWrites() {
        KV_QREQUIRE_TOOL("ffmpeg");
        SaveBitmapFile(dir_->path() / "a.bmp", test::MakeSolid(6, 4, MakeRgb(255, 0, 0)));
        SaveBitmapFile(dir_->path() / "b.bmp", test::MakeSolid(3, 2, MakeRgb(0, 0, 255)));
        std::string out;
        // "--codec list" prints the choices, "full" first.
        QCOMPARE(test::run(std::string(KV_CLI) + " avi --codec list", &out), 0);
        QVERIFY(QString::fromStdString(out).startsWith("full"));
        QVERIFY(QString::fromStdString(out).contains("Motion JPEG"));
        const fs::path avi = dir_->path() / "cli.avi";
        // "--backward" puts b first. The 300 ms delay is reported by ffprobe as "3/1", and frames
        // take a's 6 x 4 size.
        QCOMPARE(test::run(std::string(KV_CLI) + " avi --delay 300 --backward --background 00FF00 --codec ffv1 -o " +
                           test::Quote(avi) + " " + test::Quote(dir_->path() / "a.bmp") + " " +
                           test::Quote(dir_->path() / "b.bmp")),
                 0);
        const test::ProbedAvi p = test::ProbeAvi(avi);
        QCOMPARE(QString::fromStdString(p.frameRate), QString("3/1"));
        const std::vector<Raster> frames = test::DecodeAvi(avi, 6, 4);
        QCOMPARE(int(frames.size()), 2);
        // b's 3 x 2 blue is at the top left, so (0, 0) is blue while (5, 3), outside it, is the
        // green background.
        QCOMPARE(int(frames[0].pixelColor(0, 0)), int(MakeRgb(0, 0, 255)));  // b first
        QCOMPARE(int(frames[0].pixelColor(5, 3)), int(MakeRgb(0, 255, 0)));  // background beside it
        QCOMPARE(int(frames[1].pixelColor(5, 3)), int(MakeRgb(255, 0, 0)));
        // A delay of 2000 and an unknown codec both end with exit code 2; their messages are
        // discarded.
        QCOMPARE(test::run(std::string(KV_CLI) + " avi --delay 2000 -o " + test::Quote(avi) + " " +
                           test::Quote(dir_->path() / "a.bmp") + " 2>/dev/null"),
                 2);
        QCOMPARE(test::run(std::string(KV_CLI) + " avi --codec nosuch -o " + test::Quote(avi) + " " +
                           test::Quote(dir_->path() / "a.bmp") + " 2>/dev/null"),
                 2);
    }
};

QTEST_MAIN(AviPageTest)
#include "avi_page_test.moc"
