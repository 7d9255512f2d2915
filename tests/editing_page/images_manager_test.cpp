// The "Images manager" page through the real main window: preview, Apply, Apply all,
// Undo, the crop selection drawn with the mouse, the aspect-ratio link and the ways a
// command meets no frame, a missing frame file or a damaged one.
#include "shell/scripted_prompts.h"
#include "app/main_window.h"
#include "formats/bmp/bmp_reader.h"
#include "core/workspace.h"
#include "editing/page/colour_tools.h"
#include "editing/page/crop_tool.h"
#include "editing/page/frame_editor.h"
#include "editing/page/geometry_tools.h"
#include "editing/page/images_manager_page.h"
#include "editing/page/number_box.h"
#include "editing/page/resample_tool.h"
#include "editing/page/twin_value.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>
#include <sstream>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Channel c (0 blue, 1 green, 2 red) of pixel (x, y).
int At(const TBitmap& b, int x, int y, int c) { return b.ScanLine(y)[3 * x + c]; }

TBitmap Map(const TBitmap& src, const std::function<int(int, int)>& f) {
    TBitmap out = src;
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width() * 3; ++x) out.ScanLine(y)[x] = std::uint8_t(f(src.ScanLine(y)[x], x % 3));
    return out;
}

// The picture whose pixel (x, y) is the source pixel pick(x, y), of size w x h.
TBitmap Remap(const TBitmap& src, int w, int h, const std::function<QPoint(int, int)>& pick) {
    TBitmap out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QPoint s = pick(x, y);
            for (int c = 0; c < 3; ++c) out.ScanLine(y)[3 * x + c] = std::uint8_t(At(src, s.x(), s.y(), c));
        }
    return out;
}

int Clamp(int v) { return std::clamp(v, 0, 255); }

// A frame file decoded by ImageMagick (the ".kvl" name says nothing, so the format is
// named); empty when the tool is missing or fails.
TBitmap DecodeWithImageMagick(const fs::path& file, const fs::path& scratch) {
    const fs::path ppm = scratch / "decoded.ppm";
    if (!test::HaveTool("convert") ||
        test::Run("convert bmp:" + test::Quote(file) + " -depth 8 ppm:" + test::Quote(ppm) + " 2>/dev/null") != 0)
        return TBitmap();
    const std::vector<std::uint8_t> bytes = test::ReadAll(ppm);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream header(text);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    header >> magic >> w >> h >> maxval;
    if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return TBitmap();
    const std::size_t start = std::size_t(header.tellg()) + 1;
    if (bytes.size() < start + std::size_t(w) * h * 3) return TBitmap();
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b.ScanLine(y)[3 * x + c] = bytes[start + (std::size_t(y) * w + x) * 3 + (2 - c)];
    return b;
}

} // namespace

class ImagesManagerTest : public test::MainWindowTestBase {
    Q_OBJECT

    std::vector<TBitmap> frames_;

    ImagesManagerPage* Page() const { return w_->ImagesManager(); }
    TFrameEditor* Editor() const { return Page()->Editor(); }

    void AddFrame(int width, int height) {
        frames_.push_back(test::MakePattern(width, height, unsigned(frames_.size() + 7)));
        w_->Strip().AddCapturedFrame(frames_.back());
    }
    void OpenPage() {
        w_->Pages()->setCurrentIndex(1);
        QCoreApplication::processEvents();
    }
    TBitmap Stored(int n) const { return LoadBmpFile(ws_->StoredName(FrameKind::Captured, n)); }
    std::vector<std::uint8_t> StoredBytes(int n) const { return test::ReadAll(ws_->StoredName(FrameKind::Captured, n)); }
    bool NoWorkingNames() const {
        for (const auto& e : fs::directory_iterator(ws_->Root()))
            if (e.path().extension() == ".bmp") return false;
        return true;
    }
    void Choose(EditTool tool) { Page()->ToolButton(tool)->click(); }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* vp = Editor()->viewport();
        QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    // Drags from the centre of image pixel `from` to that of `to`.
    void Drag(QPoint from, QPoint to) {
        const QPoint half(Editor()->Zoom() / 200, Editor()->Zoom() / 200);
        const QPoint a = Editor()->ImageToView(from) + half, b = Editor()->ImageToView(to) + half;
        Mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }
    QRect CropValues() const {
        const TCropTool* c = Page()->CropTool();
        return QRect(c->OffsetX(), c->OffsetY(), c->CropWidth(), c->CropHeight());
    }

private slots:
    void init() {
        QVERIFY(StartWindow());
        frames_.clear();
    }
    void cleanup() {
        QVERIFY2(prompts_->Texts("error").isEmpty(), qPrintable(prompts_->Texts("error").join("; ")));
        StopWindow();
    }

    void startUpState() {
        const QStringList hints{"Resample", "Crop", "Rotate", "Flip", "Color", "Contrast", "Brightness",
                                "Red/Green/Blue", "Hue/Saturation/Value", "Hue/Saturation/Luminosity"};
        const QStringList tabs{"Resample", "Crop", "Rotate", "Flip", "Color", "Contrast", "Brightness", "RGB", "HSV", "HSL"};
        for (int i = 0; i < kEditToolCount; ++i) {
            QCOMPARE(Page()->ToolButton(EditTool(i))->toolTip(), hints[i]);
            QCOMPARE(Page()->ToolButton(EditTool(i))->isChecked(), i == int(EditTool::Crop));
            QCOMPARE(Page()->ToolPages()->tabText(i), tabs[i]);
            QCOMPARE(Page()->ToolPages()->isTabVisible(i), i == int(EditTool::Crop));
        }
        QCOMPARE(Page()->ToolPages()->tabPosition(), QTabWidget::South);
        QVERIFY(!Page()->UndoButton()->isEnabled());
        QCOMPARE(Page()->UndoButton()->toolTip(), QString("Undo"));
        QCOMPARE(Page()->ApplyButton()->toolTip(), QString("Apply changes for current image"));
        QCOMPARE(Page()->ApplyAllButton()->toolTip(), QString("Apply changes for all images"));
        QCOMPARE(Page()->FrameZoom()->toolTip(), QString("Changes the zoom level"));
        QStringList zooms;
        for (int i = 0; i < Page()->FrameZoom()->count(); ++i) zooms << Page()->FrameZoom()->itemText(i);
        QCOMPARE(zooms, (QStringList{" 25%", " 50%", " 100%", " 200%", " 400%", " 800%", " 1600%"}));
        QCOMPARE(Page()->FrameZoom()->currentText(), QString(" 100%"));
        QCOMPARE(Editor()->Zoom(), 100);

        const TResampleTool* r = Page()->ResampleTool();
        QCOMPARE(r->WidthBox()->value(), 1);
        QCOMPARE(r->HeightBox()->value(), 1);
        QCOMPARE(r->WidthBox()->maximum(), 9999);
        QVERIFY(r->MaintainAspect()->isChecked());
        QStringList filters;
        for (int i = 0; i < r->ResFilter()->count(); ++i) filters << r->ResFilter()->itemText(i);
        QCOMPARE(filters, (QStringList{" None", " Triangle", " Hermite", " Bell", " BSpline", " Lanczos3", " Mitchell",
                                       " Nearest", " Linear", " FastLinear"}));
        QCOMPARE(r->ResFilter()->currentIndex(), 0);
        QCOMPARE(CropValues(), QRect(0, 0, 0, 0));
        QCOMPARE(Page()->CropTool()->WidthBox()->maximum(), 9999);
        QCOMPARE(Page()->RotateTool()->CheckedChoice(), -1);
        QCOMPARE(Page()->RotateTool()->AngleBox()->text(), QString("0"));
        QCOMPARE(Page()->RotateTool()->ChoiceButton(TRotateTool::Clockwise)->text(), QString::fromUtf8("90° Clockwise"));
        QCOMPARE(Page()->FlipTool()->CheckedChoice(), -1);
        QVERIFY(!Page()->ColorTool()->AutoEqualize()->isChecked());
        QCOMPARE(Page()->ColorTool()->NegativeBox()->text(), QString("Negative"));
    }

    void numberToolRanges_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("tick");
        QTest::newRow("Contrast") << int(EditTool::Contrast) << 0 << -100 << 100 << 10;
        QTest::newRow("Brightness") << int(EditTool::Brightness) << 0 << -255 << 255 << 20;
        QTest::newRow("Blue") << int(EditTool::RGB) << 2 << -255 << 255 << 20;
        QTest::newRow("HSV hue") << int(EditTool::HSV) << 0 << -180 << 180 << 20;
        QTest::newRow("HSV value") << int(EditTool::HSV) << 2 << -100 << 100 << 20;
        QTest::newRow("HSL luminosity") << int(EditTool::HSL) << 2 << -100 << 100 << 20;
    }
    void numberToolRanges() {
        QFETCH(int, tool);
        QFETCH(int, index);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, tick);
        const TTwinValue* t = Page()->NumberTool(EditTool(tool))->Twin(index);
        QCOMPARE(t->Slider()->minimum(), minimum);
        QCOMPARE(t->Slider()->maximum(), maximum);
        QCOMPARE(t->Box()->minimum(), minimum);
        QCOMPARE(t->Box()->maximum(), maximum);
        QCOMPARE(t->Slider()->tickInterval(), tick);
        QCOMPARE(t->Value(), 0);
        // The box takes no typing, only its arrows; the twin follows either way.
        QVERIFY(t->Box()->findChild<QLineEdit*>()->isReadOnly());
        t->Box()->stepBy(3);
        QCOMPARE(t->Slider()->value(), minimum < 0 ? 3 : 3);
        t->Slider()->setValue(-7);
        QCOMPARE(t->Box()->value(), -7);
    }

    void openingThePageLoadsTheHighestSelectedFrame() {
        AddFrame(40, 30);
        AddFrame(52, 24);
        w_->Strip().View()->Select(1);
        OpenPage();
        QCOMPARE(w_->State().CurrentCapturedIndex, 1);
        QVERIFY(Editor()->Picture().SamePixels(frames_[1]));
        QCOMPARE(w_->State().EditorOriginalWidth, 52);
        QCOMPARE(w_->State().EditorOriginalHeight, 24);
        QCOMPARE(Page()->ResampleTool()->WidthBox()->value(), 52);
        QCOMPARE(Page()->ResampleTool()->HeightBox()->value(), 24);
        QVERIFY(!Page()->UndoButton()->isEnabled());
        // Selecting another thumbnail on the page loads it, without a preview.
        Page()->ColorTool()->NegativeBox()->setChecked(true);
        w_->Strip().View()->Select(0);
        QVERIFY(Editor()->Picture().SamePixels(frames_[0]));
        QVERIFY(NoWorkingNames());
    }

    // Each previewing control shows the stored frame with its operation, writes nothing
    // and makes Undo available.
    void previewWritesNothing_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("Negative") << 0;
        QTest::newRow("Flip Horizontally") << 1;
        QTest::newRow("Flip Vertically") << 2;
        QTest::newRow("90° Counterclockwise") << 3;
        QTest::newRow("90° Clockwise") << 4;
        QTest::newRow("Brightness 100 by the slider") << 5;
        QTest::newRow("Red -50 by the box arrows") << 6;
        QTest::newRow("180° then Antialiasing keeps the half turn") << 7;
        QTest::newRow("HSV Value -100 gives black") << 8;
        QTest::newRow("HSL Luminosity 100 gives white") << 9;
        QTest::newRow("HSL Saturation -100 gives grey") << 10;
        QTest::newRow("Contrast -100 gives the mean colour") << 11;
    }
    void previewWritesNothing() {
        QFETCH(int, action);
        AddFrame(5, 3);
        OpenPage();
        const auto before = StoredBytes(0);
        const TBitmap& s = frames_[0];
        const int W = s.Width(), H = s.Height();
        TBitmap expected;
        switch (action) {
        case 0:
            Choose(EditTool::Color);
            Page()->ColorTool()->NegativeBox()->click();
            expected = Map(s, [](int v, int) { return 255 - v; });
            break;
        case 1:
            Choose(EditTool::Flip);
            Page()->FlipTool()->ChoiceButton(TFlipTool::Horizontal)->click();
            expected = Remap(s, W, H, [&](int x, int y) { return QPoint(W - 1 - x, y); });
            break;
        case 2:
            Choose(EditTool::Flip);
            Page()->FlipTool()->ChoiceButton(TFlipTool::Vertical)->click();
            expected = Remap(s, W, H, [&](int x, int y) { return QPoint(x, H - 1 - y); });
            break;
        case 3:
            Choose(EditTool::Rotate);
            Page()->RotateTool()->ChoiceButton(TRotateTool::Counterclockwise)->click();
            expected = Remap(s, H, W, [&](int x, int y) { return QPoint(W - 1 - y, x); });
            break;
        case 4:
            Choose(EditTool::Rotate);
            Page()->RotateTool()->ChoiceButton(TRotateTool::Clockwise)->click();
            expected = Remap(s, H, W, [&](int x, int y) { return QPoint(y, H - 1 - x); });
            break;
        case 5:
            Choose(EditTool::Brightness);
            Page()->NumberTool(EditTool::Brightness)->Twin(0)->Slider()->setValue(100);
            expected = Map(s, [](int v, int) { return Clamp(v + 100); });
            break;
        case 6:
            Choose(EditTool::RGB);
            Page()->NumberTool(EditTool::RGB)->Twin(0)->Box()->stepBy(-50);
            expected = Map(s, [](int v, int c) { return c == 2 ? Clamp(v - 50) : v; });
            break;
        case 7:
            Choose(EditTool::Rotate);
            Page()->RotateTool()->ChoiceButton(TRotateTool::HalfTurn)->click();
            Page()->RotateTool()->Antialias()->click();
            expected = Remap(s, W, H, [&](int x, int y) { return QPoint(W - 1 - x, H - 1 - y); });
            break;
        case 8:
            Choose(EditTool::HSV);
            Page()->NumberTool(EditTool::HSV)->Twin(2)->Box()->stepBy(-100);
            expected = Map(s, [](int, int) { return 0; });
            break;
        case 9:
            Choose(EditTool::HSL);
            Page()->NumberTool(EditTool::HSL)->Twin(2)->Slider()->setValue(100);
            expected = Map(s, [](int, int) { return 255; });
            break;
        case 10: {
            Choose(EditTool::HSL);
            Page()->NumberTool(EditTool::HSL)->Twin(1)->Slider()->setValue(-100);
            // Grey of lightness (max + min) / 2, truncated: allow the one step a
            // floating-point product may lose.
            const TBitmap& e = Editor()->Picture();
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int mx = std::max({At(s, x, y, 0), At(s, x, y, 1), At(s, x, y, 2)});
                    const int mn = std::min({At(s, x, y, 0), At(s, x, y, 1), At(s, x, y, 2)});
                    QCOMPARE(At(e, x, y, 0), At(e, x, y, 1));
                    QCOMPARE(At(e, x, y, 1), At(e, x, y, 2));
                    QVERIFY(std::abs(At(e, x, y, 0) - (mx + mn) / 2) <= 1);
                }
            expected = e;
            break;
        }
        case 11: {
            Choose(EditTool::Contrast);
            Page()->NumberTool(EditTool::Contrast)->Twin(0)->Slider()->setValue(-100);
            int mean[3];
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = 0; y < H; ++y) {
                    int row = 0;
                    for (int x = 0; x < W; ++x) row += At(s, x, y, c);
                    sum += row / W;
                }
                mean[c] = sum / H;
            }
            expected = Map(s, [&](int, int c) { return mean[c]; });
            break;
        }
        }
        QVERIFY(Editor()->Picture().SamePixels(expected));
        QVERIFY(Page()->UndoButton()->isEnabled());
        QVERIFY(StoredBytes(0) == before);
        QVERIFY(NoWorkingNames());
    }

    // A second preview starts again from the stored frame: it never piles up.
    void previewsDoNotAccumulate() {
        AddFrame(6, 4);
        OpenPage();
        Choose(EditTool::Brightness);
        QSlider* slider = Page()->NumberTool(EditTool::Brightness)->Twin(0)->Slider();
        slider->setValue(30);
        slider->setValue(10);
        QVERIFY(Editor()->Picture().SamePixels(Map(frames_[0], [](int v, int) { return Clamp(v + 10); })));
        QCOMPARE(Page()->NumberTool(EditTool::Brightness)->Twin(0)->Box()->value(), 10);
    }

    void applyWritesTheFileAndRefreshesTheThumbnail() {
        AddFrame(40, 30);
        AddFrame(30, 40);
        OpenPage();
        const QImage thumbBefore = w_->Strip().View()->Thumbnail(0);
        Choose(EditTool::Color);
        Page()->ColorTool()->NegativeBox()->click();
        const TBitmap preview = Editor()->Picture();
        Page()->ApplyButton()->click();

        const TBitmap negative = Map(frames_[0], [](int v, int) { return 255 - v; });
        QVERIFY(Stored(0).SamePixels(negative));
        QVERIFY2(test::HaveTool("convert") || !test::OnCi(), "ImageMagick is required under CI=true");
        if (test::HaveTool("convert"))
            QVERIFY(DecodeWithImageMagick(ws_->StoredName(FrameKind::Captured, 0), dir_->Path()).SamePixels(negative));
        QVERIFY(preview.SamePixels(negative));
        QVERIFY(Stored(1).SamePixels(frames_[1])); // only the current frame
        QVERIFY(NoWorkingNames());
        // Scaling commutes with the negative up to rounding.
        const QImage thumbAfter = w_->Strip().View()->Thumbnail(0);
        QCOMPARE(thumbAfter.size(), thumbBefore.size());
        for (QPoint p : {QPoint(10, 10), QPoint(thumbAfter.width() / 2, thumbAfter.height() / 2)}) {
            const QRgb a = thumbBefore.pixel(p), b = thumbAfter.pixel(p);
            QVERIFY(std::abs(qRed(b) - (255 - qRed(a))) <= 2);
            QVERIFY(std::abs(qGreen(b) - (255 - qGreen(a))) <= 2);
            QVERIFY(std::abs(qBlue(b) - (255 - qBlue(a))) <= 2);
        }
        // The reset of Undo: the editor shows the new stored frame, the box is cleared.
        QVERIFY(Editor()->Picture().SamePixels(negative));
        QVERIFY(!Page()->ColorTool()->NegativeBox()->isChecked());
        QVERIFY(!Page()->UndoButton()->isEnabled());
    }

    void applyAllResizesEveryFrame() {
        AddFrame(40, 30);
        AddFrame(64, 20);
        AddFrame(20, 50);
        OpenPage();
        Choose(EditTool::Resample);
        TResampleTool* r = Page()->ResampleTool();
        r->MaintainAspect()->setChecked(false);
        r->WidthBox()->setValue(160);
        r->HeightBox()->setValue(120);
        r->ResFilter()->setCurrentIndex(1); // " Triangle"
        QSignalSpy progress(w_->Gauge(), &QProgressBar::valueChanged);
        Page()->ApplyAllButton()->click();

        for (int n = 0; n < 3; ++n) {
            const TBitmap b = Stored(n);
            QCOMPARE(QSize(b.Width(), b.Height()), QSize(160, 120));
            QCOMPARE(w_->Strip().View()->Thumbnail(n).size(), QSize(149, 112));
        }
        // A constant column stays constant through the triangle filter's enlargement:
        // the blue byte of the pattern is a ramp across, so corners keep its ends.
        QCOMPARE(At(Stored(1), 0, 0, 0), At(frames_[1], 0, 0, 0));
        QCOMPARE(At(Stored(1), 159, 119, 0), At(frames_[1], 63, 19, 0));
        QCOMPARE(w_->Gauge()->maximum(), 3);
        QList<int> values;
        for (const auto& v : progress) values << v.at(0).toInt();
        QCOMPARE(values.mid(values.indexOf(1)), (QList<int>{1, 2, 3, 0}));
        QVERIFY(!w_->Gauge()->isVisible());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // The size boxes return to the size recorded at the last load.
        QCOMPARE(r->WidthBox()->value(), 40);
        QCOMPARE(r->HeightBox()->value(), 30);
        QVERIFY(Editor()->Picture().SamePixels(Stored(0)));
        QVERIFY(NoWorkingNames());
    }

    void undoRestoresTheStoredFrameAndResetsEveryControl() {
        AddFrame(30, 20);
        OpenPage();
        ImagesManagerPage* p = Page();
        p->ResampleTool()->WidthBox()->setValue(15);
        p->CropTool()->WidthBox()->setValue(5);
        p->CropTool()->XBox()->setValue(2);
        p->RotateTool()->ChoiceButton(TRotateTool::Custom)->click();
        p->RotateTool()->AngleBox()->setText("30");
        p->RotateTool()->Antialias()->click();
        p->FlipTool()->ChoiceButton(TFlipTool::Vertical)->click();
        p->ColorTool()->AutoEqualize()->click();
        p->ColorTool()->NegativeBox()->click();
        for (EditTool t : {EditTool::Contrast, EditTool::Brightness, EditTool::RGB, EditTool::HSV, EditTool::HSL})
            for (int i = 0; i < p->NumberTool(t)->Count(); ++i) p->NumberTool(t)->Twin(i)->Slider()->setValue(9 + i);
        QVERIFY(p->UndoButton()->isEnabled());
        QVERIFY(!Editor()->Picture().SamePixels(frames_[0]));

        p->UndoButton()->click();
        QVERIFY(Editor()->Picture().SamePixels(frames_[0]));
        QVERIFY(!p->UndoButton()->isEnabled());
        QCOMPARE(p->ResampleTool()->WidthBox()->value(), 30);
        QCOMPARE(p->ResampleTool()->HeightBox()->value(), 20);
        QCOMPARE(CropValues(), QRect(0, 0, 0, 0));
        QCOMPARE(p->RotateTool()->CheckedChoice(), -1);
        QCOMPARE(p->RotateTool()->AngleBox()->text(), QString("0"));
        QVERIFY(!p->RotateTool()->Antialias()->isChecked());
        QCOMPARE(p->FlipTool()->CheckedChoice(), -1);
        QVERIFY(!p->ColorTool()->AutoEqualize()->isChecked());
        QVERIFY(!p->ColorTool()->NegativeBox()->isChecked());
        for (EditTool t : {EditTool::Contrast, EditTool::Brightness, EditTool::RGB, EditTool::HSV, EditTool::HSL})
            for (int i = 0; i < p->NumberTool(t)->Count(); ++i) {
                QCOMPARE(p->NumberTool(t)->Twin(i)->Slider()->value(), 0);
                QCOMPARE(p->NumberTool(t)->Twin(i)->Box()->value(), 0);
            }
        QVERIFY(Stored(0).SamePixels(frames_[0]));
    }

    // Dragging draws the selection in image pixels, at any zoom; Apply crops to it.
    void mouseDrawnSelection_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100%") << 2;
        QTest::newRow("200%") << 3;
        QTest::newRow("400%, scrolled") << 4;
    }
    void mouseDrawnSelection() {
        QFETCH(int, zoom);
        AddFrame(160, 120);
        OpenPage();
        Page()->FrameZoom()->setCurrentIndex(zoom);
        QCoreApplication::processEvents();
        Editor()->horizontalScrollBar()->setValue(30);
        Editor()->verticalScrollBar()->setValue(40);
        if (zoom == 4) QCOMPARE(Editor()->horizontalScrollBar()->value(), 30);
        Drag({10, 20}, {109, 69});
        QCOMPARE(CropValues(), QRect(10, 20, 100, 50));
        QCOMPARE(w_->State().EditorCrop.right, 110);
        Page()->ApplyButton()->click();
        const TBitmap cropped = Remap(frames_[0], 100, 50, [](int x, int y) { return QPoint(x + 10, y + 20); });
        QVERIFY(Stored(0).SamePixels(cropped));
        QVERIFY(Editor()->Picture().SamePixels(cropped));
        QCOMPARE(CropValues(), QRect(0, 0, 0, 0));
    }

    void grabHandleMovesOneEdge() {
        AddFrame(160, 120);
        OpenPage();
        Drag({10, 20}, {109, 69});
        // The right edge's handle sits at the middle of the selection's right side.
        const QPoint handle = Editor()->ImageToView({110, 45}) - QPoint(1, 0);
        const QPoint target = Editor()->ImageToView({130, 90});
        Mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(CropValues(), QRect(10, 20, 121, 50));
    }

    // Apply crops the rectangle of the four values, cut at the picture's edges.
    void cropValuesOnApply_data() {
        QTest::addColumn<QRect>("values");
        QTest::addColumn<QRect>("kept");
        QTest::newRow("nothing drawn leaves the frame") << QRect(0, 0, 0, 0) << QRect(0, 0, 320, 24);
        QTest::newRow("X 300 W 100 keeps columns 300..319") << QRect(300, 0, 100, 24) << QRect(300, 0, 20, 24);
        QTest::newRow("width 1 selects nothing") << QRect(5, 5, 1, 10) << QRect(0, 0, 320, 24);
        QTest::newRow("height 0 leaves the frame") << QRect(5, 5, 10, 0) << QRect(0, 0, 320, 24);
        QTest::newRow("beyond the picture on both axes") << QRect(310, 20, 50, 50) << QRect(310, 20, 10, 4);
    }
    void cropValuesOnApply() {
        QFETCH(QRect, values);
        QFETCH(QRect, kept);
        AddFrame(320, 24);
        OpenPage();
        TCropTool* c = Page()->CropTool();
        c->XBox()->setValue(values.x());
        c->YBox()->setValue(values.y());
        c->WidthBox()->setValue(values.width());
        c->HeightBox()->setValue(values.height());
        Page()->ApplyButton()->click();
        const TBitmap expected =
            Remap(frames_[0], kept.width(), kept.height(), [&](int x, int y) { return QPoint(x + kept.x(), y + kept.y()); });
        QVERIFY(Stored(0).SamePixels(expected));
    }

    void cropUseCropsTheViewThenApplyWritesUncropped() {
        AddFrame(60, 40);
        OpenPage();
        Drag({10, 10}, {39, 29});
        Page()->CropTool()->UseButton()->click();
        QCOMPARE(Editor()->Picture().Width(), 30);
        QCOMPARE(Editor()->Picture().Height(), 20);
        QCOMPARE(CropValues(), QRect(0, 0, 0, 0));
        QVERIFY(Page()->UndoButton()->isEnabled());
        // A second Use crops what the view shows, not the stored frame.
        Drag({5, 5}, {14, 9});
        Page()->CropTool()->UseButton()->click();
        QVERIFY(Editor()->Picture().SamePixels(
            Remap(frames_[0], 10, 5, [](int x, int y) { return QPoint(x + 15, y + 15); })));
        Page()->ApplyButton()->click();
        QVERIFY(Stored(0).SamePixels(frames_[0]));
        QVERIFY(Editor()->Picture().SamePixels(frames_[0]));
    }

    void cropArrowsAndPageOpeningRecreateTheSelection() {
        AddFrame(60, 40);
        OpenPage();
        TCropTool* c = Page()->CropTool();
        c->XBox()->setValue(4);
        c->YBox()->setValue(6);
        c->WidthBox()->setValue(20);
        c->HeightBox()->setValue(10);
        QVERIFY(!Editor()->HasSelection()); // typing alone does not select
        c->XBox()->stepBy(1);
        QCOMPARE(Editor()->Selection(), QRect(5, 6, 20, 10));
        Editor()->Deselect();
        w_->Pages()->setCurrentIndex(0);
        OpenPage();
        QCOMPARE(Editor()->Selection(), QRect(5, 6, 20, 10));
    }

    void anotherToolDropsTheSelection() {
        AddFrame(60, 40);
        OpenPage();
        Drag({2, 2}, {20, 20});
        QVERIFY(Editor()->HasSelection());
        Choose(EditTool::Rotate);
        QVERIFY(!Editor()->HasSelection());
        QCOMPARE(CropValues(), QRect(0, 0, 0, 0));
        QVERIFY(Page()->ToolPages()->isTabVisible(int(EditTool::Rotate)));
        QVERIFY(!Page()->ToolPages()->isTabVisible(int(EditTool::Crop)));
        Drag({2, 2}, {20, 20});
        QVERIFY(!Editor()->HasSelection());
        // The pressed tool button cannot be released.
        Page()->ToolButton(EditTool::Rotate)->click();
        QVERIFY(Page()->ToolButton(EditTool::Rotate)->isChecked());
    }

    void rotationCornersTakeEachImagesBackground() {
        AddFrame(100, 50);
        OpenPage();
        Choose(EditTool::Rotate);
        Page()->RotateTool()->AngleBox()->setText("30");
        Page()->RotateTool()->ChoiceButton(TRotateTool::Custom)->click();
        QCOMPARE(Editor()->Picture().Width(), 112);
        QCOMPARE(Editor()->Picture().Height(), 94);
        // Editor: TColor 9478304 is red 0xA0, green 0xA0, blue 0x90.
        QCOMPARE(At(Editor()->Picture(), 0, 0, 0), 0x90);
        QCOMPARE(At(Editor()->Picture(), 0, 0, 2), 0xA0);
        Page()->ApplyButton()->click();
        const TBitmap stored = Stored(0);
        QCOMPARE(QSize(stored.Width(), stored.Height()), QSize(112, 94));
        QCOMPARE(stored.PixelColor(0, 0), TColor(0x00F0F0F0));
        QCOMPARE(stored.PixelColor(111, 93), TColor(0x00F0F0F0));
    }

    void rotateAngleTextThatIsNoNumberIsZero() {
        AddFrame(10, 6);
        OpenPage();
        Choose(EditTool::Rotate);
        Page()->RotateTool()->ChoiceButton(TRotateTool::Custom)->click();
        Page()->RotateTool()->AngleBox()->setText("-");
        QCOMPARE(Page()->RotateTool()->Angle(), 0);
        QVERIFY(Editor()->Picture().SamePixels(frames_[0]));
        Page()->RotateTool()->AngleBox()->setText("-90");
        QCOMPARE(Editor()->Picture().Width(), 6);
    }

    void contrastByArrowsAndBySliderAgreeWithApply() {
        AddFrame(24, 16);
        OpenPage();
        Choose(EditTool::Contrast);
        TTwinValue* t = Page()->NumberTool(EditTool::Contrast)->Twin(0);
        for (int i = 0; i < 40; ++i) t->Box()->stepBy(1);
        QCOMPARE(t->Slider()->value(), 40);
        const TBitmap byArrows = Editor()->Picture();
        QVERIFY(!byArrows.SamePixels(frames_[0]));
        Page()->UndoButton()->click();
        t->Slider()->setValue(40);
        QCOMPARE(t->Box()->value(), 40);
        QVERIFY(Editor()->Picture().SamePixels(byArrows));
        Page()->ApplyButton()->click();
        QVERIFY(Stored(0).SamePixels(byArrows));
    }

    // Maintain aspect ratio: the other box follows, rounded to even, until both agree.
    void aspectRatioLink_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("setWidth");
        QTest::addColumn<int>("value");
        QTest::addColumn<QSize>("boxes");
        QTest::newRow("320x240 width 160") << QSize(320, 240) << true << 160 << QSize(160, 120);
        QTest::newRow("320x240 height 60") << QSize(320, 240) << false << 60 << QSize(80, 60);
        QTest::newRow("4x2 width 5: 2.5 to 2, height unchanged") << QSize(4, 2) << true << 5 << QSize(5, 2);
        QTest::newRow("4x2 width 7: 3.5 to 4, then width 8") << QSize(4, 2) << true << 7 << QSize(8, 4);
        QTest::newRow("3x2 width 4: 2.67 to 3, 4.5 to 4") << QSize(3, 2) << true << 4 << QSize(4, 3);
        QTest::newRow("tall frame is held at 9999") << QSize(1, 50) << true << 300 << QSize(200, 9999);
    }
    void aspectRatioLink() {
        QFETCH(QSize, frame);
        QFETCH(bool, setWidth);
        QFETCH(int, value);
        QFETCH(QSize, boxes);
        AddFrame(frame.width(), frame.height());
        OpenPage();
        TResampleTool* r = Page()->ResampleTool();
        (setWidth ? r->WidthBox() : r->HeightBox())->setValue(value);
        QCOMPARE(QSize(r->WidthBox()->value(), r->HeightBox()->value()), boxes);
    }

    void resampleUsePreviewsFromTheStoredFrame() {
        AddFrame(40, 30);
        OpenPage();
        Choose(EditTool::Resample);
        TResampleTool* r = Page()->ResampleTool();
        r->WidthBox()->setValue(20);
        QCOMPARE(r->HeightBox()->value(), 15);
        QVERIFY(!Page()->UndoButton()->isEnabled()); // the boxes alone do not preview
        r->UseButton()->click();
        r->UseButton()->click();
        QCOMPARE(Editor()->Picture().Width(), 20);
        QCOMPARE(Editor()->Picture().Height(), 15);
        QVERIFY(Page()->UndoButton()->isEnabled());
        QVERIFY(Stored(0).SamePixels(frames_[0]));
    }

    void withoutACurrentFrameOnlyToolsAndTheLinkWork() {
        OpenPage();
        QCOMPARE(w_->State().CurrentCapturedIndex, -1);
        Choose(EditTool::Color);
        Page()->ColorTool()->NegativeBox()->click();
        Page()->ResampleTool()->UseButton()->click();
        Page()->ApplyButton()->click();
        Page()->ApplyAllButton()->click();
        Page()->UndoButton()->setEnabled(true);
        Page()->UndoButton()->click();
        QVERIFY(Page()->UndoButton()->isEnabled()); // Undo did nothing at all
        QVERIFY(Editor()->Picture().Empty());
        QVERIFY(!w_->Gauge()->isVisible());
        QVERIFY(Page()->ToolPages()->isTabVisible(int(EditTool::Color)));
        Page()->ResampleTool()->WidthBox()->setValue(5); // original size 1 x 1
        QCOMPARE(Page()->ResampleTool()->HeightBox()->value(), 5);
        Page()->FrameZoom()->setCurrentIndex(4);
        QCOMPARE(Editor()->Zoom(), 100);
    }

    void aMissingFrameFileIsSkipped() {
        AddFrame(20, 10);
        AddFrame(20, 10);
        OpenPage();
        Choose(EditTool::Color);
        fs::remove(ws_->StoredName(FrameKind::Captured, 0));
        Page()->ColorTool()->NegativeBox()->click();
        QVERIFY(Editor()->Picture().SamePixels(frames_[0])); // no preview
        QVERIFY(!Page()->UndoButton()->isEnabled());
        Page()->ResampleTool()->UseButton()->click();
        QVERIFY(Page()->UndoButton()->isEnabled()); // made available before the file test
        Page()->ApplyButton()->click();
        QVERIFY(!Page()->UndoButton()->isEnabled());
        QVERIFY(!ws_->Exists(FrameKind::Captured, 0));
        Page()->ApplyAllButton()->click();
        QVERIFY(!ws_->Exists(FrameKind::Captured, 0));
        QVERIFY(Stored(1).SamePixels(Map(frames_[1], [](int v, int) { return 255 - v; })));
        QVERIFY(NoWorkingNames());
    }

    // A damaged frame ends Apply all with an error box; cursor, gauge and editor are
    // restored and the frames before it keep their edit.
    void aDamagedFrameEndsApplyAll() {
        AddFrame(20, 10);
        AddFrame(20, 10);
        AddFrame(20, 10);
        OpenPage();
        test::WriteAll(ws_->StoredName(FrameKind::Captured, 1), {'B', 'M', 0, 1, 2});
        Choose(EditTool::Color);
        Page()->ColorTool()->NegativeBox()->click();
        Page()->ApplyAllButton()->click();
        QCOMPARE(prompts_->Texts("error").size(), 1);
        prompts_->asked.clear();
        QVERIFY(Stored(0).SamePixels(Map(frames_[0], [](int v, int) { return 255 - v; })));
        QVERIFY(Stored(2).SamePixels(frames_[2]));
        QVERIFY(ws_->Exists(FrameKind::Captured, 1));
        QVERIFY(NoWorkingNames());
        QVERIFY(!w_->Gauge()->isVisible());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!Page()->UndoButton()->isEnabled());
        QVERIFY(!Page()->ColorTool()->NegativeBox()->isChecked());
        QVERIFY(Editor()->Picture().SamePixels(Stored(0)));
    }

    // Remove runs as a command and asks the page to load frame 0 from inside it.
    void removingOnThePageLoadsTheFirstFrame() {
        AddFrame(20, 10);
        AddFrame(30, 12);
        OpenPage();
        w_->Strip().View()->Select(1);
        QVERIFY(Editor()->Picture().SamePixels(frames_[1]));
        w_->EnablingTick();
        prompts_->confirms.enqueue(true);
        w_->RemoveButton()->click();
        QCOMPARE(w_->State().CurrentCapturedIndex, 0);
        QVERIFY(Editor()->Picture().SamePixels(frames_[0]));
        prompts_->confirms.enqueue(true);
        w_->EnablingTick();
        w_->RemoveButton()->click();
        QVERIFY(Editor()->Picture().Empty());
    }
};

QTEST_MAIN(ImagesManagerTest)
#include "images_manager_test.moc"
