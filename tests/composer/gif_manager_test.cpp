// The "GIF manager" page through the real main window, offscreen, answering every
// question through ScriptedPrompts: the road of one GIF, the list commands and their edge
// cases, Save GIF (checked with giflib), Add image, the sequence dialog and kelvora-cli.
#include "tests/composer/gif_oracle.h"

#include "shell/scripted_prompts.h"
#include "app/main_window.h"
#include "composer/page/add_sequence_dialog.h"
#include "composer/composition.h"
#include "composer/page/gif_manager_page.h"
#include "composer/gif_save.h"
#include "composer/page/pipette_cursor.h"
#include "formats/bmp/bmp_reader.h"
#include "formats/bmp/bmp_writer.h"
#include "core/workspace.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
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
#include <QProgressBar>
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
TBitmap Solid(int w, int h, TColor c) {
    TBitmap b(w, h, TPixelFormat::pf24bit);
    b.Canvas().Brush.Color = c;
    b.Canvas().FillRect(0, 0, w, h);
    return b;
}
} // namespace

class GifManagerTest : public test::MainWindowTestBase {
    Q_OBJECT


    GifManagerPage* Page() { return w_->GifManager(); }
    QListWidget* List() { return Page()->ListBox3(); }
    // A tick of the enabling timer, then a mouse click (a disabled button ignores it).
    void Click(B b) {
        w_->EnablingTick();
        QTest::mouseClick(Page()->ButtonAt(b), Qt::LeftButton);
    }
    fs::path Picture(const std::string& name, const TBitmap& b) {
        const fs::path p = dir_->Path() / name;
        SaveBitmapFile(p, b);
        return p;
    }
    // Add a images sequence with these files, confirmed with OK.
    void AddSequence(const std::vector<fs::path>& files) {
        TForm22* d = Page()->SequenceDialog();
        QTimer::singleShot(0, d, [d, files] {
            for (const fs::path& f : files) d->ListBox1()->addItem(QString::fromStdString(f.string()));
            d->accept();
        });
        Click(B::btAddSequence);
    }
    // Three distinct solid frames A (red), B (green), C (blue), 20 x 10.
    void AddAbc() {
        AddSequence({Picture("a.bmp", Solid(20, 10, RGB(255, 0, 0))), Picture("b.bmp", Solid(20, 10, RGB(0, 255, 0))),
                     Picture("c.bmp", Solid(20, 10, RGB(0, 0, 255)))});
    }
    QStringList Labels() {
        QStringList out;
        for (int i = 0; i < List()->count(); ++i) out << List()->item(i)->text();
        return out;
    }
    // The user clicks row r.
    void ClickRow(int r) {
        QListWidgetItem* item = List()->item(r);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(item).center());
    }
    fs::path SaveGif(const std::string& name) {
        const fs::path out = dir_->Path() / name;
        prompts_->files.enqueue(QString::fromStdString(out.string()));
        Click(B::btSaveGif);
        return out;
    }

private slots:
    void init() {
        QVERIFY(StartWindow());
        w_->Pages()->setCurrentIndex(2);
    }
    void cleanup() { StopWindow(); }

    void roadOfOneGif() {
        const TBitmap a = test::MakePattern(40, 30, 1), b = test::MakePattern(60, 20, 2), c = test::MakePattern(30, 50, 3);
        for (const TBitmap* p : {&a, &b, &c}) w_->Strip().AddCapturedFrame(*p);
        Click(B::btLoadCaptured);
        QVERIFY(Page()->ButtonAt(B::btLoadCaptured)->isEnabled());
        QCOMPARE(Labels(), (QStringList{"Image 1", "Image 2", "Image 3"}));
        QCOMPARE(Page()->List().NumGif, (QStringList{"0", "1", "2"}));
        QCOMPARE(Page()->SpinEdit2()->value(), 60);
        QCOMPARE(Page()->SpinEdit3()->value(), 50);
        QVERIFY(!Page()->GIFview()->isVisible()); // not rendered by the load
        QVERIFY(!w_->Gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());

        ClickRow(1);
        QCOMPARE(Page()->SelectedIndex(), 1);
        const TBitmap& view = Page()->GIFview()->Picture();
        QVERIFY(Page()->GIFview()->isVisible());
        QCOMPARE(view.Width(), 60);
        QCOMPARE(view.Height(), 50);
        QCOMPARE(Page()->FrameWidthLabel()->text(), QString("60"));
        QCOMPARE(Page()->FrameHeightLabel()->text(), QString("20"));
        QCOMPARE(view.PixelColor(3, 4), b.PixelColor(3, 4));
        QCOMPARE(view.PixelColor(3, 30), clWhite);

        Page()->SpinEdit4()->setValue(10); // offset X
        Page()->SpinEdit5()->setValue(-5);
        QCOMPARE(Page()->List().OffX[1], QString("10"));
        QCOMPARE(Page()->List().OffY[1], QString("-5"));
        QCOMPARE(view.PixelColor(5, 3), clWhite);
        QCOMPARE(view.PixelColor(10, 0), b.PixelColor(0, 5));

        Page()->CheckBox1()->setChecked(true); // Stretch: the whole canvas is the frame
        QVERIFY(view.PixelColor(5, 45) != clWhite || view.PixelColor(59, 49) != clWhite);
        TBitmap stretched(b);
        ResampleFastLinearForTest(stretched);
        QVERIFY(view.SamePixels(stretched));

        // Save GIF: giflib decodes three frames, loop on the first, 50 hundredths, and
        // each frame is the preview's canvas after colour reduction.
        const fs::path out = SaveGif("road.gif");
        QVERIFY(prompts_->Texts("error").isEmpty());
        QCOMPARE(prompts_->lastProposed, QString(".gif"));
        QCOMPARE(prompts_->lastFilter, QString("GIF Image (*.gif)"));
        QVERIFY(!w_->Gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        const test::DecodedGif gif = test::DecodeWithGiflib(out);
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), 3);
        for (int i = 0; i < 3; ++i) {
            const test::DecodedFrame& f = gif.frames[std::size_t(i)];
            QCOMPARE(f.loop, i == 0);
            QCOMPARE(f.delay, 50);
            ClickRow(i);
            QVERIFY(f.rgb == test::PaletteRgb(ReduceCanvas(Page()->GIFview()->Picture())));
        }
        QCOMPARE(gif.frames[0].loopCount, 0);
        if (qEnvironmentVariableIsSet("KV_SCREENSHOT")) w_->grab().save(qEnvironmentVariable("KV_SCREENSHOT"));
    }

    void enablingRules() {
        w_->EnablingTick();
        auto enabled = [&](B b) { return Page()->ButtonAt(b)->isEnabled(); };
        QVERIFY(!enabled(B::btLoadCaptured));
        QVERIFY(!enabled(B::btSaveGif) && !enabled(B::btRemoveAll) && !enabled(B::btSaveImages));
        QVERIFY(!enabled(B::btDuplicate) && !enabled(B::btMoveUp) && !enabled(B::btAviExport));
        QVERIFY(enabled(B::btImportGif) && enabled(B::btAddImage) && enabled(B::btAddSequence) && enabled(B::btAddEmpty));
        AddAbc();
        w_->EnablingTick();
        QVERIFY(enabled(B::btSaveGif) && enabled(B::btRemoveAll) && enabled(B::btAviExport));
        QVERIFY(!enabled(B::btDuplicate) && !enabled(B::btRemoveCurrent)); // nothing selected
        ClickRow(0);
        w_->EnablingTick();
        QVERIFY(enabled(B::btDuplicate) && enabled(B::btPaste) && enabled(B::btRemoveCurrent));
        QVERIFY(!enabled(B::btMoveUp) && enabled(B::btMoveDown));
        ClickRow(2);
        w_->EnablingTick();
        QVERIFY(enabled(B::btMoveUp) && !enabled(B::btMoveDown));
        w_->Strip().AddCapturedFrame(Solid(4, 4, clBlack));
        w_->EnablingTick();
        QVERIFY(enabled(B::btLoadCaptured));
    }

    void hints() {
        QCOMPARE(Page()->ButtonAt(B::btLoadCaptured)->toolTip(), QString("load from the captured frames"));
        QCOMPARE(Page()->ButtonAt(B::btAddSequence)->toolTip(), QString("Add a images sequence"));
        QCOMPARE(Page()->ButtonAt(B::btSaveImages)->toolTip(), QString("Saves an separate images to disk"));
        QCOMPARE(Page()->SpinEdit2()->toolTip(), QString("Global width"));
        QCOMPARE(Page()->Panel2()->toolTip(), QString("Background color - Double Click to Edit"));
        QCOMPARE(Page()->Edit2()->toolTip(), QString("frame delay:\r\nfor GIF - 40...5000ms,\r\nfor AVI - 40...1000ms"));
        QCOMPARE(Page()->CheckBox1()->toolTip(),
                 QString("Indicates whether the each image should be changed so that it exactly fits the global size"));
        QCOMPARE(Page()->SpinEdit4()->toolTip(), QString("Offset X"));
        QCOMPARE(Page()->TransitionGroup()->title(), QString(" Transition effect "));
        QCOMPARE(Page()->SpinEdit4()->minimum(), -999);
        QCOMPARE(Page()->SpinEdit2()->maximum(), 10000);
    }

    void moveUpAndDown() {
        AddAbc();
        ClickRow(1);
        Click(B::btMoveUp);
        QCOMPARE(Page()->List().NumGif, (QStringList{"1", "0", "2"}));
        QCOMPARE(Page()->SelectedIndex(), 0);
        QCOMPARE(Labels(), (QStringList{"Image 1", "Image 2", "Image 3"}));
        QCOMPARE(Page()->GIFview()->Picture().PixelColor(0, 0), RGB(0, 255, 0)); // rendered: B
        ClickRow(2);
        Page()->MoveDownClick(); // on the last row: nothing
        QCOMPARE(Page()->List().NumGif, (QStringList{"1", "0", "2"}));
        QCOMPARE(Page()->SelectedIndex(), 2);
    }

    void addImageGoesToTheSelectedRow() {
        AddAbc();
        ClickRow(1);
        prompts_->files.enqueue(QString::fromStdString(Picture("d.bmp", Solid(20, 10, RGB(9, 9, 9))).string()));
        Click(B::btAddImage);
        QCOMPARE(Page()->List().NumGif, (QStringList{"0", "3", "1", "2"}));
        QCOMPARE(Labels(), (QStringList{"Image 1", "Image 2", "Image 3", "Image 4"}));
        QCOMPARE(Page()->SelectedIndex(), 1);
        QCOMPARE(Page()->GIFview()->Picture().PixelColor(0, 0), RGB(9, 9, 9));
        QVERIFY(prompts_->lastFilter.startsWith("All graphics (*.jpg *.jpeg *.gif"));
    }

    void addImageThatCannotBeLoaded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("damaged bmp") << QByteArray("BMnot a bitmap at all") << "bad.bmp";
        QTest::newRow("unknown extension") << QByteArray("whatever") << "bad.xyz";
    }
    void addImageThatCannotBeLoaded() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        AddAbc();
        const fs::path bad = dir_->Path() / name.toStdString();
        test::WriteAll(bad, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        prompts_->files.enqueue(QString::fromStdString(bad.string()));
        Click(B::btAddImage);
        QCOMPARE(prompts_->Texts("error").size(), 1);
        QCOMPARE(Page()->List().NumGif, (QStringList{"0", "1", "2"}));
        QCOMPARE(List()->count(), 3);
        QCOMPARE(w_->State().NextAnimationNumber, 3);
        QVERIFY(!ws_->Exists(FrameKind::Animation, 3));
        QVERIFY(!fs::exists(ws_->WorkingName(FrameKind::Animation, 3)));
        QVERIFY(!QApplication::overrideCursor());
    }

    void duplicateLabelsWithoutSpaces() {
        AddSequence({Picture("a.bmp", Solid(5, 5, clBlack)), Picture("b.bmp", Solid(5, 5, clWhite))});
        ClickRow(0);
        Click(B::btDuplicate);
        QCOMPARE(Labels(), (QStringList{"Image1", "Image2", "Image3"}));
        QCOMPARE(Page()->List().NumGif, (QStringList{"2", "0", "1"}));
        QCOMPARE(Page()->SelectedIndex(), 1);
        QVERIFY(ws_->Exists(FrameKind::Animation, 2));
        QCOMPARE(test::ReadAll(ws_->StoredName(FrameKind::Animation, 2)), test::ReadAll(ws_->StoredName(FrameKind::Animation, 0)));
    }

    void removeTheLastOfFive() {
        AddAbc();
        AddSequence({dir_->Path() / "a.bmp", dir_->Path() / "b.bmp"});
        ClickRow(4);
        prompts_->confirms.enqueue(true);
        Click(B::btRemoveCurrent);
        QCOMPARE(prompts_->Texts("confirm"), QStringList{"This image will be deleted. Are you sure?"});
        QCOMPARE(Page()->List().Count(), 4);
        QCOMPARE(Page()->SelectedIndex(), 3);
        QVERIFY(!ws_->Exists(FrameKind::Animation, 4));
        QCOMPARE(Labels().last(), QString("Image 4"));
        // Answering No changes nothing.
        Click(B::btRemoveCurrent);
        QCOMPARE(Page()->List().Count(), 4);
    }

    void removeAll() {
        Page()->RemoveAllClick(); // empty: asks nothing
        QVERIFY(prompts_->Texts("confirm").isEmpty());
        AddAbc();
        ClickRow(0);
        Page()->CheckBox1()->setChecked(true);
        prompts_->confirms.enqueue(true);
        Click(B::btRemoveAll);
        QCOMPARE(prompts_->Texts("confirm"), QStringList{"All images will be deleted. Are you sure?"});
        QCOMPARE(List()->count(), 0);
        QCOMPARE(Page()->List().Count(), 0);
        for (int n = 0; n < 3; ++n) QVERIFY(!ws_->Exists(FrameKind::Animation, n));
        QCOMPARE(Page()->SpinEdit2()->value(), 0);
        QCOMPARE(Page()->SpinEdit3()->value(), 0);
        QCOMPARE(Page()->FrameWidthLabel()->text(), QString("."));
        QVERIFY(!Page()->CheckBox1()->isChecked());
        QVERIFY(Page()->GIFview()->Picture().Empty());
        QCOMPARE(w_->State().NextAnimationNumber, 3);
    }

    void addEmptyImageOnAnEmptyList() {
        prompts_->colors.enqueue(RGB(12, 34, 56));
        QTest::mouseDClick(Page()->Panel2(), Qt::LeftButton);
        QCOMPARE(Page()->Panel2()->Color(), RGB(12, 34, 56));
        Click(B::btAddEmpty);
        QCOMPARE(Page()->SpinEdit2()->value(), 100);
        QCOMPARE(Page()->SpinEdit3()->value(), 100);
        const std::optional<TBitmap> frame = ws_->ReadFrame(FrameKind::Animation, 0);
        QVERIFY(frame);
        QCOMPARE(frame->Width(), 100);
        QCOMPARE(frame->PixelColor(99, 99), RGB(12, 34, 56));
    }

    void saveDelay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hundredths"); // -1: refused with the warning
        QTest::addColumn<QString>("fieldAfter");
        QTest::newRow("45 ms is 4") << "45" << 4 << "45";
        QTest::newRow("5000 ms is 500") << "5000" << 500 << "5000";
        QTest::newRow("letters count as 500") << "abc" << 50 << "500";
        QTest::newRow("39 ms refused") << "39" << -1 << "39";
        QTest::newRow("5001 ms refused") << "5001" << -1 << "5001";
    }
    void saveDelay() {
        QFETCH(QString, text);
        QFETCH(int, hundredths);
        QFETCH(QString, fieldAfter);
        AddSequence({Picture("a.bmp", test::MakePattern(8, 6))});
        Page()->Edit2()->setText(text);
        const fs::path out = SaveGif("delay.gif");
        QCOMPARE(Page()->Edit2()->text(), fieldAfter);
        if (hundredths < 0) {
            QCOMPARE(prompts_->Texts("warn"),
                     QStringList{"The frame delay should be 40...5000 millisecond.\r\nPut the correct value."});
            QVERIFY(prompts_->Texts("save").isEmpty());
            QVERIFY(!fs::exists(out));
            return;
        }
        const test::DecodedGif gif = test::DecodeWithGiflib(out);
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), 1); // one frame, both extensions
        QCOMPARE(gif.frames[0].extensionCodes, (std::vector<int>{0xFF, 0xF9}));
        QCOMPARE(gif.frames[0].delay, hundredths);
    }

    void backwardOrder() {
        AddAbc();
        Page()->Backward()->setChecked(true);
        const test::DecodedGif gif = test::DecodeWithGiflib(SaveGif("back.gif"));
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), 3);
        QCOMPARE(int(gif.frames[0].rgb[2]), 255); // C (blue) first, with the loop
        QCOMPARE(int(gif.frames[2].rgb[0]), 255); // A (red) last
        QVERIFY(gif.frames[0].loop && !gif.frames[2].loop);
    }

    void cancelledSaveLeavesTheFileAsItWas() {
        AddAbc();
        const fs::path out = dir_->Path() / "keep.gif";
        test::WriteAll(out, {1, 2, 3});
        Click(B::btSaveGif); // no answer queued: cancelled
        QCOMPARE(prompts_->Texts("save").size(), 1);
        QCOMPARE(test::ReadAll(out), (std::vector<std::uint8_t>{1, 2, 3}));
        // A save that fails (the folder is gone) leaves nothing half-written either.
        prompts_->files.enqueue(QString::fromStdString((dir_->Path() / "missing" / "x.gif").string()));
        Click(B::btSaveGif);
        QCOMPARE(prompts_->Texts("error").size(), 1);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!w_->Gauge()->isVisible());
    }

    void cancelledDialogs() {
        AddAbc();
        Click(B::btAddImage); // cancelled
        QCOMPARE(Page()->List().Count(), 3);
        QVERIFY(Page()->SelectedIndex() < 0);
        Click(B::btImportGif); // cancelled: still selects and renders the first row
        QCOMPARE(Page()->SelectedIndex(), 0);
        QCOMPARE(Page()->GIFview()->Picture().PixelColor(0, 0), RGB(255, 0, 0));
        QCOMPARE(prompts_->lastFilter, QString("GIF files (*.gif)"));
        // The sequence dialog keeps its rows when cancelled and empties them on OK.
        TForm22* d = Page()->SequenceDialog();
        QTimer::singleShot(0, d, [d, this] {
            d->ListBox1()->addItem(QString::fromStdString((dir_->Path() / "a.bmp").string()));
            d->reject();
        });
        Click(B::btAddSequence);
        QCOMPARE(d->Sequence().size(), 1);
        QCOMPARE(Page()->List().Count(), 3);
        QTimer::singleShot(0, d, [d] { d->accept(); });
        Click(B::btAddSequence);
        QCOMPARE(d->Sequence().size(), 0);
        QCOMPARE(Page()->List().Count(), 4);
        QTimer::singleShot(0, d, [d] { d->accept(); }); // empty sequence: nothing
        Click(B::btAddSequence);
        QCOMPARE(Page()->List().Count(), 4);
    }

    void sequenceAppendsAndSizesFromTheFirst() {
        AddAbc();
        QCOMPARE(Page()->SpinEdit2()->value(), 20);
        const fs::path big = Picture("big.bmp", Solid(70, 40, clBlack));
        AddSequence({big, big, big});
        QCOMPARE(Page()->List().NumGif, (QStringList{"0", "1", "2", "3", "4", "5"}));
        QCOMPARE(Page()->SpinEdit2()->value(), 20); // only an empty list takes the size
        QCOMPARE(Labels().last(), QString("Image 6"));
    }

    void sequenceStopsAtAFileThatCannotBeLoaded() {
        const fs::path bad = dir_->Path() / "bad.bmp";
        test::WriteAll(bad, {'B', 'M', 0, 0});
        AddSequence({Picture("a.bmp", Solid(30, 20, clBlack)), bad, dir_->Path() / "a.bmp"});
        QCOMPARE(prompts_->Texts("error").size(), 1);
        QCOMPARE(Page()->List().Count(), 1);
        QCOMPARE(Page()->SpinEdit2()->value(), 30);
        QCOMPARE(Page()->SequenceDialog()->Sequence().size(), 0);
        QVERIFY(!w_->Gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void sequenceDialogLists() {
        TForm22* d = Page()->SequenceDialog();
        QCOMPARE(d->windowTitle(), QString("Add a images sequence"));
        Picture("b.bmp", Solid(300, 100, clBlack));
        Picture("a.bmp", Solid(150, 100, clBlack));
        test::WriteAll(dir_->Path() / "notes.txt", {1});
        d->SetFolder(QString::fromStdString(dir_->Path().string()));
        QCOMPARE(d->FileList()->count(), 2); // the mask hides notes.txt
        d->EnablingTick();
        QVERIFY(!d->AddButton()->isEnabled());
        d->FileList()->item(0)->setSelected(true);
        d->FileList()->item(1)->setSelected(true);
        d->EnablingTick();
        QVERIFY(d->AddButton()->isEnabled());
        d->AddClick();
        d->AddClick();
        const QString folder = QString::fromStdString(dir_->Path().string());
        QCOMPARE(d->Sequence(), (QStringList{folder + "/a.bmp", folder + "/b.bmp", folder + "/a.bmp", folder + "/b.bmp"}));
        d->ListBox1()->item(1)->setSelected(true);
        d->ListBox1()->item(2)->setSelected(true);
        d->EnablingTick();
        QVERIFY(d->RemoveButton()->isEnabled());
        d->RemoveClick();
        QCOMPARE(d->Sequence(), (QStringList{folder + "/a.bmp", folder + "/b.bmp"}));
        // Preview: 300 x 100 is fitted, 150 x 100 is shown as it is.
        d->FileList()->clearSelection();
        d->FileList()->item(1)->setSelected(true);
        d->ShowPreview();
        QVERIFY(d->PreviewFitted());
        QCOMPARE(d->PreviewPicture().Width(), 200);
        d->FileList()->clearSelection();
        d->FileList()->item(0)->setSelected(true);
        d->Antialiasing()->setChecked(true); // switching it previews again
        QVERIFY(!d->PreviewFitted());
        QCOMPARE(d->PreviewPicture().Width(), 150);
        d->ClearSequence();
    }

    void windowGrowsToTheCanvas() {
        AddSequence({Picture("w.bmp", Solid(900, 100, clBlack))});
        ClickRow(0);
        QCOMPARE(w_->width(), 1150);
        QCOMPARE(w_->height(), 500);
    }

    void emptyCanvasShowsNothingAndDoesNotGrow() {
        AddSequence({Picture("a.bmp", Solid(30, 20, clBlack))});
        Page()->SetGlobalSize(0, 0);
        ClickRow(0);
        QVERIFY(Page()->GIFview()->Picture().Empty());
        QCOMPARE(w_->size(), QSize(800, 500));
    }

    void storedOffsetIsClampedWhenSelected() {
        AddAbc();
        Page()->List().SetOffX(1, 1500);
        Page()->List().SetOffY(1, -2000);
        ClickRow(1);
        QCOMPARE(Page()->List().OffX[1], QString("999"));
        QCOMPARE(Page()->List().OffY[1], QString("-999"));
    }

    void pipettePicksFromThePreview() {
        AddSequence({Picture("p.bmp", test::MakePattern(40, 30, 5))});
        ClickRow(0);
        Page()->PipetteButton()->click();
        QVERIFY(Page()->PipetteButton()->isChecked());
        QCOMPARE(Page()->GIFview()->cursor().shape(), Qt::BitmapCursor);
        const TColor want = Page()->GIFview()->Picture().PixelColor(7, 9);
        QTest::mouseClick(Page()->GIFview(), Qt::LeftButton, {}, QPoint(7, 9));
        QCOMPARE(Page()->Panel2()->Color(), want);
        QVERIFY(!Page()->PipetteButton()->isChecked());
        QCOMPARE(Page()->GIFview()->cursor().shape(), Qt::ArrowCursor);
    }

    void saveIsTheSameWhateverTheThreads() {
        std::vector<fs::path> files;
        for (int i = 0; i < 5; ++i) files.push_back(Picture("s" + std::to_string(i) + ".bmp", test::MakePattern(33, 21, unsigned(i))));
        AddSequence(files);
        Page()->SetSaveThreads(1);
        const auto one = test::ReadAll(SaveGif("one.gif"));
        Page()->SetSaveThreads(4);
        QCOMPARE(test::ReadAll(SaveGif("four.gif")), one);
    }

    void windowAnswersDuringSave() {
        std::vector<fs::path> files;
        for (int i = 0; i < 6; ++i) files.push_back(Picture("m" + std::to_string(i) + ".bmp", test::MakePattern(64, 48, unsigned(i))));
        AddSequence(files);
        bool ran = false, gaugeShown = false;
        int gaugeMax = -1;
        QTimer::singleShot(0, this, [&] {
            ran = true;
            gaugeShown = w_->Gauge()->isVisible();
            gaugeMax = w_->Gauge()->maximum();
        });
        const test::DecodedGif gif = test::DecodeWithGiflib(SaveGif("busy.gif"));
        QVERIFY(ran);        // a pending timer ran inside the command...
        QVERIFY(gaugeShown); // ...while its gauge was up
        QCOMPARE(gaugeMax, 5);
        QCOMPARE(int(gif.frames.size()), 6);
    }

    void cliWritesTheProgramsBytes() {
        if (!fs::exists(KV_CLI)) QSKIP("kelvora-cli not built");
        std::vector<fs::path> files{Picture("c0.bmp", test::MakePattern(37, 23, 7)),
                                    Picture("c1.bmp", test::MakePattern(20, 30, 8)),
                                    Picture("c2.bmp", test::MakePattern(50, 10, 9))};
        AddSequence(files);
        Page()->Edit2()->setText("120");
        Page()->Backward()->setChecked(true);
        Page()->CheckBox1()->setChecked(true);
        const auto program = test::ReadAll(SaveGif("program.gif"));
        const fs::path cli = dir_->Path() / "cli.gif";
        std::string cmd = std::string(KV_CLI) + " gif --delay 120 --backward --stretch -o " + test::Quote(cli);
        for (const fs::path& f : files) cmd += " " + test::Quote(f);
        QCOMPARE(test::Run(cmd), 0);
        QVERIFY(test::ReadAll(cli) == program);
    }

    void pasteReplacesTheSelectedFrame() {
        AddAbc();
        QGuiApplication::clipboard()->clear();
        ClickRow(1);
        Click(B::btPaste);
        QCOMPARE(prompts_->Texts("warn"), QStringList{"Clipboard does not contain graphic objects"});
        Page()->List().SetOffX(1, 7);
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        QGuiApplication::clipboard()->setImage(image);
        Click(B::btPaste);
        QCOMPARE(Page()->List().NumGif, (QStringList{"0", "1", "2"})); // no entry added
        QCOMPARE(Page()->List().OffX[1], QString("0"));
        const std::optional<TBitmap> frame = ws_->ReadFrame(FrameKind::Animation, 1);
        QVERIFY(frame);
        QCOMPARE(frame->Width(), 3);
        QCOMPARE(frame->PixelColor(2, 1), RGB(10, 20, 30));
        QCOMPARE(Page()->GIFview()->Picture().PixelColor(2, 1), RGB(10, 20, 30)); // rendered
        QCOMPARE(Page()->GIFview()->Picture().PixelColor(3, 1), clWhite);
    }

    void cliTransitionIsTheProgramsAdd() {
        if (!fs::exists(KV_CLI)) QSKIP("kelvora-cli not built");
        std::vector<fs::path> files{Picture("r0.bmp", test::MakePattern(26, 18, 4)),
                                    Picture("r1.bmp", test::MakePattern(30, 12, 5)),
                                    Picture("r2.bmp", test::MakePattern(14, 20, 6))};
        AddSequence(files);
        TransitionGroupControls* group = InstallTransitionGroup(*Page(), w_->Context());
        group->ComboBox8()->setCurrentIndex(TransitionEffectByName("LeftRight"));
        for (int j : {0, 10}) { // mark each original frame but the last, top to bottom
            Page()->SelectRow(j);
            group->AddClick();
        }
        QCOMPARE(Page()->List().Count(), 21);
        const auto program = test::ReadAll(SaveGif("program.gif"));
        const fs::path cli = dir_->Path() / "cli.gif";
        std::string cmd = std::string(KV_CLI) + " gif --transition LeftRight -o " + test::Quote(cli);
        for (const fs::path& f : files) cmd += " " + test::Quote(f);
        QCOMPARE(test::Run(cmd), 0);
        QVERIFY(test::ReadAll(cli) == program);
    }

    void cliTransitionsAndUsage_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("frames");
        QTest::newRow("nine frames after each but the last") << "--transition CrossDissolve" << 0 << 3 + 2 * 9;
        QTest::newRow("effect name ignoring case") << "--transition leftright --size 30x20" << 0 << 21;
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
                          test::Quote(dir_->Path() / "t.gif");
        for (int i = 0; i < 3; ++i)
            cmd += " " + test::Quote(Picture("t" + std::to_string(i) + ".bmp", test::MakePattern(24, 16, unsigned(i))));
        const int status = test::Run(cmd + " 2>/dev/null");
        QCOMPARE(status, exitCode);
        if (exitCode != 0) {
            QVERIFY(!fs::exists(dir_->Path() / "t.gif"));
            return;
        }
        const test::DecodedGif gif = test::DecodeWithGiflib(dir_->Path() / "t.gif");
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), frames);
    }

    // ---- Import GIF ----

    void importOffsets_data() {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QStringList>("offX");
        QTest::addColumn<QStringList>("offY");
        QTest::newRow("one frame at (10, 20): offsets 0, 0") << 1 << QStringList{"0"} << QStringList{"0"};
        QTest::newRow("two frames keep their positions") << 2 << QStringList{"10", "3"} << QStringList{"20", "4"};
    }
    void importOffsets() {
        QFETCH(int, frames);
        QFETCH(QStringList, offX);
        QFETCH(QStringList, offY);
        std::vector<test::EncodedFrame> f{{10, 20, 6, 5, {}}, {3, 4, 7, 2, {}}};
        for (auto& e : f)
            for (int i = 0; i < e.width * e.height; ++i) e.pixels.push_back(std::uint8_t(i * 37 % 256));
        f.resize(std::size_t(frames));
        const fs::path gif = dir_->Path() / "anim.gif";
        test::WriteWithGiflib(gif, 64, 48, f);
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        Click(B::btImportGif);
        QVERIFY2(prompts_->Texts("error").isEmpty(), qPrintable(prompts_->Texts("error").join(";")));
        QCOMPARE(Page()->List().OffX, offX);
        QCOMPARE(Page()->List().OffY, offY);
        QCOMPARE(Page()->SpinEdit2()->value(), 64);
        QCOMPARE(Page()->SpinEdit3()->value(), 48);
        QCOMPARE(Page()->SelectedIndex(), 0);
        // The frame file holds the frame at its own size in the GIF's colours.
        const std::optional<TBitmap> first = ws_->ReadFrame(FrameKind::Animation, 0);
        QVERIFY(first);
        QCOMPARE(first->Width(), 6);
        QCOMPARE(first->Height(), 5);
        for (int i = 0; i < 30; ++i) QCOMPARE(first->PixelColor(i % 6, i / 6), test::OracleTableColour(i * 37 % 256));
        // Save GIF now proposes the imported name.
        Click(B::btSaveGif);
        QCOMPARE(prompts_->lastProposed, QString::fromStdString(gif.string()));
    }

    void importGrowsTheGlobalSizeAndAppends() {
        AddAbc();
        Page()->SetGlobalSize(400, 100);
        ClickRow(2);
        const fs::path gif = dir_->Path() / "big.gif";
        test::WriteWithGiflib(gif, 320, 240, {{0, 0, 4, 4, std::vector<std::uint8_t>(16, 7)},
                                              {5, 6, 4, 4, std::vector<std::uint8_t>(16, 9)}});
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        Click(B::btImportGif);
        QCOMPARE(Page()->SpinEdit2()->value(), 400);
        QCOMPARE(Page()->SpinEdit3()->value(), 240);
        QCOMPARE(Page()->List().NumGif, (QStringList{"0", "1", "2", "3", "4"}));
        QCOMPARE(Labels().last(), QString("Image 5"));
        QCOMPARE(Page()->SelectedIndex(), 0); // the first row of the whole list
        QCOMPARE(Page()->GIFview()->Picture().PixelColor(0, 0), RGB(255, 0, 0));
        QVERIFY(!QApplication::overrideCursor());
    }

    void damagedGifShowsTheReadersErrorAndKeepsTheEntries_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a GIF") << QByteArray("this is no picture at all") << "Invalid GIF signature";
        QTest::newRow("truncated screen") << QByteArray("GIF89a\x10\x00") << "Premature end of data";
    }
    void damagedGifShowsTheReadersErrorAndKeepsTheEntries() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        AddAbc();
        const fs::path bad = dir_->Path() / "bad.gif";
        test::WriteAll(bad, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        prompts_->files.enqueue(QString::fromStdString(bad.string()));
        Click(B::btImportGif);
        QCOMPARE(prompts_->Texts("error"), QStringList{error});
        QCOMPARE(Page()->List().Count(), 3);
        QCOMPARE(w_->State().NextAnimationNumber, 3);
        QVERIFY(!QApplication::overrideCursor());
    }

    void gifWithoutColourTablesShowsTheRenderError() {
        AddAbc();
        // Two 1 x 1 images and no colour table anywhere.
        const std::vector<std::uint8_t> data{0x02, 0x02, 0x44, 0x01, 0x00}; // clear, 0, end at 3 bits
        const std::vector<std::uint8_t> image{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00};
        std::vector<std::uint8_t> file{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x00, 0, 0};
        for (const auto* part : {&image, &data, &image, &data}) file.insert(file.end(), part->begin(), part->end());
        file.push_back(0x3B);
        const fs::path gif = dir_->Path() / "nomap.gif";
        test::WriteAll(gif, file);
        prompts_->files.enqueue(QString::fromStdString(gif.string()));
        Click(B::btImportGif);
        QCOMPARE(prompts_->Texts("error"), QStringList{"No global or local color table defined"});
        QCOMPARE(Page()->List().Count(), 3);
        QCOMPARE(List()->count(), 3);
        QCOMPARE(w_->State().NextAnimationNumber, 3);
    }

    void cliImportGif() {
        if (!fs::exists(KV_CLI)) QSKIP("kelvora-cli not built");
        const fs::path gif = dir_->Path() / "two.gif";
        test::WriteWithGiflib(gif, 30, 30, {{0, 0, 4, 4, std::vector<std::uint8_t>(16, 7)},
                                            {11, 12, 5, 3, std::vector<std::uint8_t>(15, 9)}});
        std::string out;
        QCOMPARE(test::Run(std::string(KV_CLI) + " import-gif " + test::Quote(gif) + " " +
                               test::Quote(dir_->Path() / "frames"), &out), 0);
        QCOMPARE(QString::fromStdString(out), QString("frame000.bmp 0 0\nframe001.bmp 11 12\n"));
        const TBitmap second = LoadBmpFile(dir_->Path() / "frames" / "frame001.bmp");
        QCOMPARE(second.Width(), 5);
        QCOMPARE(second.PixelColor(4, 2), test::OracleTableColour(9));
        // A damaged file: exit 1 naming the file.
        test::WriteAll(dir_->Path() / "bad.gif", {'n', 'o'});
        std::string err;
        QCOMPARE(test::Run(std::string(KV_CLI) + " import-gif " + test::Quote(dir_->Path() / "bad.gif") + " " +
                               test::Quote(dir_->Path() / "f2") + " 2>&1", &err) != 0, true);
        QVERIFY(QString::fromStdString(err).contains("bad.gif"));
    }

private:
    static void ResampleFastLinearForTest(TBitmap& b);
};

#include "editing/resample.h"
void GifManagerTest::ResampleFastLinearForTest(TBitmap& b) {
    b.SetPixelFormat(TPixelFormat::pf24bit);
    ResampleFastLinear(b, 60, 50);
}

QTEST_MAIN(GifManagerTest)
#include "gif_manager_test.moc"
