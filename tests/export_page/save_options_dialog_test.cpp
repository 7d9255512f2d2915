// The save-parameters dialog driven offscreen: what a page opens with, the lock button,
// the TIFF lists' coupling, what OK stores and Cancel leaves, the colour-reduced
// previews, stale previews, and the palette picker.
#include "core/stream.h"
#include "app/main_window.h"
#include "core/workspace.h"
#include "export/page/palette_picker.h"
#include "export/page/preview_image_view.h"
#include "export/page/save_options_dialog.h"
#include "formats/bmp/frame_file.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/picture_writers.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace kv;

namespace {

// A picture with smooth ramps and hard edges, so that every writer and reduction has work.
Raster Frame(int width = 320, int height = 240) { return test::MakePattern(width, height, 7); }

// Bytes our JPEG writer produces for the dialog's default JPEG page with `quality`.
std::vector<std::uint8_t> JpegBytes(const Raster& picture, int quality) {
    // The dialog's compressed-size label has to match the length of exactly these bytes, so each
    // JPEG default this test relies on (DCT method 0, colour space 2, no optimal Huffman, no
    // smoothing, not progressive) must be kept in line with the dialog's JPEG page.
    PictureParams p;
    p.jpegQuality = quality;
    p.jpegColorSpace = 2; // "YCbCr"
    p.jpegDctMethod = 0;
    p.jpegOptimalHuffman = false;
    p.jpegSmoothing = 0;
    p.jpegProgressive = false;
    MemoryStream m;
    WritePicture(m, OutputFormat::Jpeg, picture, p);
    return m.data();
}

// Formats a byte count the way the size labels show it: 230400 becomes "230400 bytes", which is
// the original size of a 320 x 240 frame at three bytes per pixel.
QString Bytes(std::size_t n) { return QString::number(n) + QStringLiteral(" bytes"); }

// The set of distinct colours, built from one insert per pixel, so a 320 x 240 frame costs 76800
// lookups.
QSet<Rgb> ColoursOf(const Raster& picture) {
    QSet<Rgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixelColor(x, y));
    return colours;
}

} // namespace

// init gives every slot a fresh prompts object and dialog. The dialog is built from *prompts_,
// which is why cleanup resets dialog_ before prompts_.
class SaveOptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts_;
    std::unique_ptr<SaveOptionsDialog> dialog_;

    // Finds a control by its object name; when the name is missing, qFatal stops the whole run
    // instead of letting the test dereference null.
    template <class T>
    T* control(const char* name) {
        T* w = dialog_->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }

    // Shows the dialog for `format` without blocking and waits for the first preview.
    bool open(ExportFormat format, const Raster& frame) {
        // prepare sets the page and the frame before the dialog is shown, so the first preview is
        // computed for them.
        dialog_->prepare(format, frame);
        dialog_->show();
        return waitForPreview();
    }

    // Keeps the event loop running until no preview is pending; it returns false if 20 s pass
    // first.
    bool waitForPreview() {
        return QTest::qWaitFor([this] { return !dialog_->previewPending(); }, 20000);
    }

    // Runs the modal question; `drive` works the shown dialog and ends it.
    bool ask(ExportFormat format, ExportSettings& settings, std::function<void()> drive) {
        // The callback fires inside the modal loop of dialog_->ask once the first preview is in;
        // drive has to end the dialog with OK or Cancel, or ask never returns.
        QTimer::singleShot(0, dialog_.get(), [this, drive] {
            QVERIFY(waitForPreview());
            drive();
        });
        // ask returns true on OK and false on Cancel, and the tests below show that settings are
        // written only on OK.
        return dialog_->ask(format, Frame(), settings);
    }

private slots:
    void init() {
        prompts_ = std::make_unique<ScriptedPrompts>();
        dialog_ = std::make_unique<SaveOptionsDialog>(*prompts_);
    }

    void cleanup() {
        dialog_.reset();
        prompts_.reset();
    }

    void windowAsDesigned() {
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("Parameters preview"));
        // The window, the page tabs and the OK button are checked at fixed pixel sizes and
        // positions.
        QCOMPARE(dialog_->size(), QSize(524, 417));
        QCOMPARE(dialog_->pages()->geometry(), QRect(8, 220, 417, 165));
        QCOMPARE(dialog_->pages()->tabPosition(), QTabWidget::South);
        QCOMPARE(dialog_->okButton()->geometry(), QRect(432, 220, 85, 23));
        QVERIFY(dialog_->okButton()->isDefault());
        QCOMPARE(dialog_->previewButton()->text(), QStringLiteral("&Preview"));
        QCOMPARE(dialog_->lockButton()->toolTip(), QStringLiteral("Lock preview"));
        QVERIFY(dialog_->lockButton()->isChecked());
        // Before any frame is prepared, both size labels show the placeholder "---".
        QCOMPARE(dialog_->originalSize()->text(), QStringLiteral("---"));
        QCOMPARE(dialog_->compressedSize()->text(), QStringLiteral("---"));
        QStringList titles;
        for (int i = 0; i < dialog_->pages()->count(); ++i) titles << dialog_->pages()->tabText(i);
        QCOMPARE(titles, (QStringList{"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "JPEG2000"}));
    }

    // The JPEG page of a 320 x 240 frame: defaults on show and the size of what is
    // actually written, the result being that JPEG decoded.
    void jpegPageOpensWithDefaults() {
        const Raster frame = Frame();
        QVERIFY(open(ExportFormat::Jpeg, frame));
        QCOMPARE(dialog_->pages()->tabText(dialog_->pages()->currentIndex()), QStringLiteral("JPEG"));
        // Only the tab of the format being exported is visible; every other page is hidden.
        for (int i = 0; i < dialog_->pages()->count(); ++i)
            QCOMPARE(dialog_->pages()->isTabVisible(i), i == dialog_->pages()->currentIndex());
        // The original size is 320 x 240 x 3 = 230400 bytes of raw pixels.
        QCOMPARE(dialog_->originalSize()->text(), QStringLiteral("230400 bytes"));
        QCOMPARE(control<QLineEdit>("jpegQualityValue")->text(), QStringLiteral("50"));
        QCOMPARE(control<QSlider>("jpegQuality")->value(), 50);
        QCOMPARE(control<QComboBox>("jpegDctMethod")->currentText(), QStringLiteral("ISLOW"));
        QCOMPARE(control<QComboBox>("jpegColorSpace")->currentText(), QStringLiteral("YCbCr"));

        // The compressed size is the length of the real encoded file, and the result view shows
        // that file decoded again, not the source frame.
        const std::vector<std::uint8_t> written = JpegBytes(frame, 50);
        QCOMPARE(dialog_->compressedSize()->text(), Bytes(written.size()));
        PictureParams readBack;
        QVERIFY(dialog_->resultView()->picture().samePixels(DecodeJpeg(written.data(), written.size(), readBack)));
        QVERIFY(dialog_->sourceView()->picture().samePixels(frame));
    }

    void lockButton_data() {
        QTest::addColumn<bool>("lockDown");
        QTest::newRow("lock down: the preview follows at once") << true;
        QTest::newRow("lock up: the preview waits for Preview") << false;
    }

    void lockButton() {
        QFETCH(bool, lockDown);
        const Raster frame = Frame();
        QVERIFY(open(ExportFormat::Jpeg, frame));
        // The size at the default quality of 50, kept to show that an unlocked preview does not
        // change until Preview is pressed.
        const QString atFifty = dialog_->compressedSize()->text();
        if (!lockDown) {
            dialog_->lockButton()->click();
            QVERIFY(waitForPreview());
        }
        // The Preview button is enabled only while the lock is released.
        QCOMPARE(dialog_->previewButton()->isEnabled(), !lockDown);
        const std::uint64_t generation = dialog_->previewGeneration();

        control<QSlider>("jpegQuality")->setValue(90);
        // values() and the quality text follow the slider at once, whatever the lock state.
        QCOMPARE(dialog_->values().jpeg.quality, 90);
        QCOMPARE(control<QLineEdit>("jpegQualityValue")->text(), QStringLiteral("90"));
        QVERIFY(waitForPreview());
        const QString atNinety = Bytes(JpegBytes(frame, 90).size());
        if (lockDown) {
            QCOMPARE(dialog_->compressedSize()->text(), atNinety);
        } else {
            QCOMPARE(dialog_->previewGeneration(), generation);
            QCOMPARE(dialog_->compressedSize()->text(), atFifty);
            // Pressing Preview computes the preview with the quality now set, so the size becomes
            // that of the quality-90 file.
            QTest::mouseClick(dialog_->previewButton(), Qt::LeftButton);
            QVERIFY(waitForPreview());
            QCOMPARE(dialog_->compressedSize()->text(), atNinety);
        }
    }

    // Choosing in one TIFF list adjusts the other, and the stored layout follows.
    void tiffListsAdjust_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("photometric");
        QTest::addColumn<QString>("colors");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("samples");
        // Picking a colour count while the photometric is RGB switches the photometric: B/W gives
        // BLACKISZERO/Gray at 1 x 1, while 16 and 256 give a palette at 4 or 8 bits and one
        // sample.
        QTest::newRow("B/W while RGB") << "tiffColors" << "B/W" << "BLACKISZERO/Gray" << "B/W" << 1 << 1;
        QTest::newRow("16 while RGB") << "tiffColors" << "16" << "RGBPALETTE" << "16" << 4 << 1;
        QTest::newRow("256 while RGB") << "tiffColors" << "256" << "RGBPALETTE" << "256" << 8 << 1;
        // Going the other way, picking CMYK sets the colours to 16M and the layout to 8 bits x 4
        // samples, and WHITEISZERO/Gray sets 256 at 8 x 1.
        QTest::newRow("CMYK stores 8 x 4") << "tiffPhotometric" << "CMYK" << "CMYK" << "16M" << 8 << 4;
        QTest::newRow("gray photometric") << "tiffPhotometric" << "WHITEISZERO/Gray" << "WHITEISZERO/Gray" << "256"
                                          << 8 << 1;
    }

    void tiffListsAdjust() {
        QFETCH(QString, list);
        QFETCH(QString, choice);
        QFETCH(QString, photometric);
        QFETCH(QString, colors);
        QFETCH(int, bits);
        QFETCH(int, samples);
        QVERIFY(open(ExportFormat::Tiff, Frame()));
        QCOMPARE(control<QComboBox>("tiffPhotometric")->currentText(), QStringLiteral("RGB"));
        QCOMPARE(control<QComboBox>("tiffColors")->currentText(), QStringLiteral("16M"));
        // The row's list column names the combo box to change; the other one is then checked for
        // the adjustment.
        control<QComboBox>(list.toLatin1().constData())->setCurrentText(choice);
        QCOMPARE(control<QComboBox>("tiffPhotometric")->currentText(), photometric);
        QCOMPARE(control<QComboBox>("tiffColors")->currentText(), colors);
        // LayoutOf turns the stored TIFF fields into bits per sample and samples per pixel.
        QCOMPARE(LayoutOf(dialog_->values().tiff), (SampleLayout{bits, samples}));
        QVERIFY(waitForPreview());
        QVERIFY(prompts_->texts("error").isEmpty());
    }

    // OK stores the shown page's fields and nothing else.
    void okStoresOnlyTheActivePage_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("samples");
        // 16M (32bit) is still stored as 8 bits x 3 samples, and 65536 as 5 x 3.
        QTest::newRow("BMP 16M (32bit)") << int(ExportFormat::Bmp) << "bmpColors" << "16M (32bit)" << 8 << 3;
        QTest::newRow("BMP 65536") << int(ExportFormat::Bmp) << "bmpColors" << "65536" << 5 << 3;
        QTest::newRow("TIFF CMYK") << int(ExportFormat::Tiff) << "tiffPhotometric" << "CMYK" << 8 << 4;
        QTest::newRow("PCX B/W") << int(ExportFormat::Pcx) << "pcxColors" << "B/W" << 1 << 1;
        QTest::newRow("PNG 256") << int(ExportFormat::Png) << "pngColors" << "256" << 8 << 1;
        QTest::newRow("JPEG2000 GrayScale") << int(ExportFormat::Jpeg2000) << "j2kColorSpace" << "GrayScale" << 8 << 1;
    }

    void okStoresOnlyTheActivePage() {
        QFETCH(int, format);
        QFETCH(QString, list);
        QFETCH(QString, choice);
        QFETCH(int, bits);
        QFETCH(int, samples);
        // Fields of pages other than the one asked are preset so the test can prove that OK leaves
        // them as they were.
        ExportSettings settings;
        settings.jpeg.quality = 77;
        settings.tga.name = "kept";
        settings.gif.interlaced = true;
        const bool ok = ask(ExportFormat(format), settings, [&] {
            control<QComboBox>(list.toLatin1().constData())->setCurrentText(choice);
            QTest::mouseClick(dialog_->okButton(), Qt::LeftButton);
        });
        QVERIFY(ok);
        PictureParams written;
        // Bits and samples are zeroed, so the values compared below can only come from
        // ApplyExportSettings.
        written.bitsPerSample = written.samplesPerPixel = 0;
        ApplyExportSettings(ExportFormat(format), settings, written);
        QCOMPARE(written.bitsPerSample, bits);
        QCOMPARE(written.samplesPerPixel, samples);
        QCOMPARE(settings.jpeg.quality, 77);
        QCOMPARE(settings.tga.name, std::string("kept"));
        QCOMPARE(settings.gif.interlaced, true);
        // Fields of the active page that the test did not touch take that page's defaults: RLE on
        // for PCX, compression 5 for PNG, rate 0.5 for JPEG2000.
        if (ExportFormat(format) == ExportFormat::Pcx) QCOMPARE(settings.pcx.rle, true);
        if (ExportFormat(format) == ExportFormat::Png) QCOMPARE(settings.png.compression, 5);
        if (ExportFormat(format) == ExportFormat::Jpeg2000) QCOMPARE(settings.j2k.rate, 0.5);
    }

    void jpegOkStoresItsDefaults() {
        ExportSettings settings;
        // The preset quality of 1 is overwritten by the page's default of 50, because the dialog
        // does not load the given settings into its controls; bmp.colors stays 0 because the BMP
        // page is not shown.
        settings.jpeg.quality = 1;
        settings.bmp.colors = 0;
        QVERIFY(ask(ExportFormat::Jpeg, settings, [&] { dialog_->okButton()->click(); }));
        QCOMPARE(settings.jpeg.quality, 50);
        QCOMPARE(int(settings.jpeg.colorSpace), 2); // "YCbCr"
        QCOMPARE(settings.bmp.colors, 0);
    }

    void cancelLeavesTheSettings() {
        ExportSettings settings;
        settings.jpeg.quality = 12;
        settings.jpeg.colorSpace = JpegColorSpace::Rgb;
        const bool ok = ask(ExportFormat::Jpeg, settings, [&] {
            // The slider is moved to 80 before Cancel; the settings still hold quality 12 and the
            // RGB colour space.
            control<QSlider>("jpegQuality")->setValue(80);
            dialog_->cancelButton()->click();
        });
        QVERIFY(!ok);
        QCOMPARE(settings.jpeg.quality, 12);
        QCOMPARE(settings.jpeg.colorSpace, JpegColorSpace::Rgb);
    }

    // Every showing starts from the defaults, whatever the last one chose.
    void showingAgainStartsFromDefaults() {
        ExportSettings settings;
        QVERIFY(ask(ExportFormat::Gif, settings, [&] {
            control<QComboBox>("gifColors")->setCurrentText("16");
            dialog_->okButton()->click();
        }));
        // 16 colours are stored as 4 bits; on the second showing the list reads 256 again although
        // the same settings are passed, and OK then stores 8 bits.
        QCOMPARE(LayoutOf(settings.gif).bitsPerSample, 4);
        QVERIFY(ask(ExportFormat::Gif, settings, [&] {
            QCOMPARE(control<QComboBox>("gifColors")->currentText(), QStringLiteral("256"));
            dialog_->okButton()->click();
        }));
        QCOMPARE(LayoutOf(settings.gif).bitsPerSample, 8);
    }

    void gifPreviewReduces_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("colours");
        // B/W must give exactly two colours; 16 may give fewer than 16 but more than one.
        QTest::newRow("B/W: ordered dither") << "B/W" << 2;
        QTest::newRow("16: quantized") << "16" << 16;
    }

    void gifPreviewReduces() {
        QFETCH(QString, choice);
        QFETCH(int, colours);
        const Raster frame = Frame();
        QVERIFY(open(ExportFormat::Gif, frame));
        control<QComboBox>("gifColors")->setCurrentText(choice);
        QVERIFY(waitForPreview());
        const Raster& result = dialog_->resultView()->picture();
        QCOMPARE(result.width(), 320);
        const QSet<Rgb> shown = ColoursOf(result);
        QVERIFY(shown.size() > 1);
        QVERIFY(shown.size() <= colours);
        // Each colour shown in the result must be in the palette that the preview kept, once each
        // BgrTriple is turned into an Rgb.
        const PictureParams& kept = dialog_->previewParams();
        QSet<Rgb> palette;
        for (const BgrTriple& c : kept.palette) palette.insert(MakeRgb(c.red, c.green, c.blue));
        QVERIFY(shown.size() <= palette.size());
        for (Rgb c : shown) QVERIFY(palette.contains(c));
        if (colours == 2) {
            QCOMPARE(shown, (QSet<Rgb>{kBlack, kWhite}));
            // Dithered, not thresholded: a mid-grey field becomes a mix of both.
            Raster grey(32, 32);
            // Every byte is 128, so each pixel is the same mid grey; reject closes the first
            // showing before the dialog is opened again with this frame.
            for (int y = 0; y < 32; ++y) std::fill_n(grey.scanLine(y), 32 * 3, std::uint8_t(128));
            dialog_->reject();
            QVERIFY(open(ExportFormat::Gif, grey));
            control<QComboBox>("gifColors")->setCurrentText(choice);
            QVERIFY(waitForPreview());
            QCOMPARE(ColoursOf(dialog_->resultView()->picture()), (QSet<Rgb>{kBlack, kWhite}));
        }
        // The compressed size is that of the GIF the writer produces.
        PictureParams p;
        // In the B/W row the source view now holds the grey frame, so the expected size is that of
        // the grey picture written at 1 bit, and in the 16 row it is the original frame at 4 bits.
        p.bitsPerSample = colours == 2 ? 1 : 4;
        p.samplesPerPixel = 1;
        MemoryStream m;
        QVERIFY(WritePicture(m, OutputFormat::Gif, dialog_->sourceView()->picture(), p));
        QCOMPARE(dialog_->compressedSize()->text(), Bytes(m.data().size()));
    }

    // A preview that finishes after a newer one was started never reaches the views.
    void stalePreviewIsDropped() {
        QVERIFY(open(ExportFormat::Png, Frame()));
        const QString size = dialog_->compressedSize()->text();
        const Raster shown = dialog_->resultView()->picture();
        // computePreview then starts a newer preview, so a result delivered under this older
        // generation must be dropped.
        const std::uint64_t old = dialog_->previewGeneration();
        dialog_->computePreview();
        SaveOptionsDialog::PreviewOutcome late;
        // The late outcome is deliberately unlike the real one, a 1 x 1 picture of size 1, so it
        // would be seen if it got through.
        late.result.picture = Raster(1, 1);
        late.result.compressedSize = 1;
        dialog_->deliverPreview(old, late);
        // The dropped outcome does not clear the pending flag; the newer preview is computed with
        // the same settings, so its size and picture equal what was shown before.
        QVERIFY(dialog_->previewPending());
        QVERIFY(waitForPreview());
        QCOMPARE(dialog_->compressedSize()->text(), size);
        QVERIFY(dialog_->resultView()->picture().samePixels(shown));

        // Quick changes of a large frame: only the last one shows.
        dialog_->reject();
        const Raster large = Frame(1920, 1080);
        dialog_->prepare(ExportFormat::Jpeg, large);
        dialog_->show();
        // Four quick changes on a 1920 x 1080 frame; the size that is finally shown must be that
        // of the JPEG at quality 95, the last value set.
        for (int q : {10, 30, 70, 95}) control<QSlider>("jpegQuality")->setValue(q);
        QVERIFY(waitForPreview());
        QCOMPARE(dialog_->compressedSize()->text(), Bytes(JpegBytes(large, 95).size()));
    }

    // A writer failure is shown as an error and the dialog stays open with its last preview.
    void previewFailureIsShownAndTheDialogStays() {
        QVERIFY(open(ExportFormat::Tga, Frame()));
        const QString size = dialog_->compressedSize()->text();
        dialog_->computePreview();
        SaveOptionsDialog::PreviewOutcome failed;
        failed.error = QStringLiteral("Cannot write the preview as TGA");
        // Delivered under the current generation, the failure reaches the prompts as an error and
        // clears the pending flag, while the size and picture of the last preview stay.
        dialog_->deliverPreview(dialog_->previewGeneration(), failed);
        QCOMPARE(prompts_->texts("error"), QStringList{QStringLiteral("Cannot write the preview as TGA")});
        QVERIFY(dialog_->isVisible());
        QVERIFY(!dialog_->previewPending());
        QCOMPARE(dialog_->compressedSize()->text(), size);
    }

    void resultFollowsSourceZoomAndScroll() {
        QVERIFY(open(ExportFormat::Bmp, Frame()));
        // A wheel angle delta of 240 is two 120-unit notches; with the drag from (100, 80) to (60,
        // 50) it zooms and scrolls the source view, and the result view must copy both.
        QWheelEvent wheel(QPointF(100, 80), dialog_->sourceView()->mapToGlobal(QPointF(100, 80)), QPoint(),
                          QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dialog_->sourceView(), &wheel);
        QTest::mousePress(dialog_->sourceView(), Qt::LeftButton, {}, QPoint(100, 80));
        QTest::mouseMove(dialog_->sourceView(), QPoint(60, 50));
        QTest::mouseRelease(dialog_->sourceView(), Qt::LeftButton, {}, QPoint(60, 50));
        QVERIFY(dialog_->sourceView()->zoom() > 1.5);
        QVERIFY(dialog_->sourceView()->scroll() != QPointF());
        QCOMPARE(dialog_->resultView()->zoom(), dialog_->sourceView()->zoom());
        QCOMPARE(dialog_->resultView()->scroll(), dialog_->sourceView()->scroll());
    }

    void paletteCells_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("cell");
        // By these rows the cells are 16 pixels wide and tall, counted from pixel 1, with 32 cells
        // to a row: (17, 16) is in column 1 of row 0, and x = 513 falls in column 32, which is
        // outside the grid.
        QTest::newRow("first cell") << QPoint(1, 1) << 0;
        QTest::newRow("second cell") << QPoint(17, 16) << 1;
        QTest::newRow("last of the first row") << QPoint(512, 1) << 31;
        QTest::newRow("second row") << QPoint(1, 17) << 32;
        QTest::newRow("right of the grid") << QPoint(513, 1) << -1;
        // Row 2 would begin at cell 64, but the picker was given a count of 40, so the point maps
        // to -1.
        QTest::newRow("past the palette count") << QPoint(1, 33) << -1;
    }

    void paletteCells() {
        QFETCH(QPoint, point);
        QFETCH(int, cell);
        std::vector<Rgb> palette(64);
        for (int i = 0; i < 64; ++i) palette[std::size_t(i)] = MakeRgb(std::uint8_t(i * 4), 0, 0);
        // Of the 64 palette colours only the first 40 are used as cells.
        PalettePicker picker(palette, 40);
        QCOMPARE(picker.size(), QSize(539, 199));
        QCOMPARE(picker.windowTitle(), QString());
        QCOMPARE(picker.cancelButton()->pos(), QPoint(8, 144));
        QCOMPARE(picker.cellAt(point), cell);
    }

    void palettePickerPicksTheClickedCell() {
        std::vector<Rgb> palette = {kBlack, kWhite, kNavy, kSilver};
        // The count of 16 is cut to the four colours the palette holds.
        PalettePicker picker(palette, 16); // asked for more than the palette holds
        QCOMPARE(picker.count(), 4);
        picker.show();
        // With 16-pixel cells, x = 40 lies in cell 2, which holds kNavy; moving the mouse only
        // sets the current cell, while the click picks it and accepts the picker.
        QTest::mouseMove(&picker, QPoint(40, 8));
        QCOMPARE(picker.current(), 2);
        QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(40, 8));
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.picked(), kNavy);
    }

    // The program's own prompts show this dialog for the export's question.
    void mainWindowHandsTheDialogToThePrompts() {
        test::TempDir dir;
        // A real workspace in a temporary folder and the program's QtUserPrompts, so
        // askSaveOptions shows the real dialog.
        Workspace workspace(dir.path() / "kvltemp", BmpFrameFiles());
        QVERIFY(workspace.open());
        QtUserPrompts prompts;
        MainWindow window(workspace, prompts);
        prompts.setParent(&window);
        QString shownPage;
        QTimer::singleShot(0, &window, [&] {
            auto* shown = qobject_cast<SaveOptionsDialog*>(QApplication::activeModalWidget());
            if (!shown) {
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
                return;
            }
            QTest::qWaitFor([shown] { return !shown->previewPending(); }, 20000);
            shownPage = shown->pages()->tabText(shown->pages()->currentIndex());
            shown->okButton()->click();
        });
        ExportSettings settings;
        QVERIFY(prompts.askSaveOptions(ExportFormat::Png, Frame(), settings));
        QCOMPARE(shownPage, QStringLiteral("PNG"));
        QCOMPARE(settings.png.compression, 5);
        // The PNG page's defaults store compression 5 and three samples per pixel.
        QCOMPARE(LayoutOf(settings.png).samplesPerPixel, 3);
    }

    // PNG background without a palette asks the colour dialog through the prompts.
    void pngBackgroundAsksTheColourDialog() {
        // The answer queued for the colour prompt is 10, 20, 30 in red-green-blue order; it is
        // stored as a BgrTriple, so it reads {30, 20, 10}.
        prompts_->colors.enqueue(MakeRgb(10, 20, 30));
        ExportSettings settings;
        QVERIFY(ask(ExportFormat::Png, settings, [&] {
            QTest::mouseClick(control<QWidget>("pngBackground"), Qt::LeftButton);
            dialog_->okButton()->click();
        }));
        QCOMPARE(settings.png.background, (BgrTriple{30, 20, 10}));
    }
};

// Creates the application and runs the dialog tests, each slot between init and cleanup.
QTEST_MAIN(SaveOptionsDialogTest)
#include "save_options_dialog_test.moc"
