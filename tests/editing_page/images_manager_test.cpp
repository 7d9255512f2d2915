// The "Images manager" page through the real main window: preview, Apply, Apply all,
// Undo, the crop selection drawn with the mouse, the aspect-ratio link and the ways a
// command meets no frame, a missing frame file or a damaged one.
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"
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
#include <QSpinBox>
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
int at(const Raster& b, int x, int y, int c) { return b.scanLine(y)[3 * x + c]; }

// Applies f to every byte of the picture, passing the byte and its channel (x % 3, so 0 blue, 1
// green, 2 red). The result is cast to a byte with no clamping, which is why callers wrap sums in
// Clamp: 200 + 100 would otherwise wrap to 44.
Raster Map(const Raster& src, const std::function<int(int, int)>& f) {
    Raster out = src;
    // The inner loop runs over width * 3 bytes only, so any bytes past the last pixel of a row
    // keep the values copied from src.
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width() * 3; ++x) out.scanLine(y)[x] = std::uint8_t(f(src.scanLine(y)[x], x % 3));
    return out;
}

// The picture whose pixel (x, y) is the source pixel pick(x, y), of size w x h.
Raster Remap(const Raster& src, int w, int h, const std::function<QPoint(int, int)>& pick) {
    // The picture is built from its destination side: pick says which source pixel lands at each
    // output pixel. This lets a rotation be written as its inverse mapping, and the output may
    // differ in size from src.
    Raster out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // pick must return a point inside src, because at() reads the scan line with no bounds
            // check.
            const QPoint s = pick(x, y);
            for (int c = 0; c < 3; ++c) out.scanLine(y)[3 * x + c] = std::uint8_t(at(src, s.x(), s.y(), c));
        }
    return out;
}

// Keeps expected channel values in 0..255 before Map casts them to a byte, matching a saturating
// edit: 200 + 100 gives 255 and 30 - 50 gives 0.
int Clamp(int v) { return std::clamp(v, 0, 255); }

// A frame file decoded by ImageMagick (the ".kvl" name says nothing, so the format is
// named); empty when the tool is missing or fails.
Raster DecodeWithImageMagick(const fs::path& file, const fs::path& scratch) {
    // The decoded picture always goes to the same name in the scratch directory, so each call
    // overwrites the previous result.
    const fs::path ppm = scratch / "decoded.ppm";
    // The "bmp:" prefix tells convert the input format, and stderr is discarded. A missing tool or
    // a non-zero exit gives an empty Raster, which fails any samePixels comparison against a real
    // picture.
    if (!test::HaveTool("convert") ||
        test::run("convert bmp:" + test::Quote(file) + " -depth 8 ppm:" + test::Quote(ppm) + " 2>/dev/null") != 0)
        return Raster();
    const std::vector<std::uint8_t> bytes = test::ReadAll(ppm);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream header(text);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    header >> magic >> w >> h >> maxval;
    if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return Raster();
    // After maxval, tellg points at the single whitespace byte that P6 places before the pixel
    // data; adding 1 skips it.
    const std::size_t start = std::size_t(header.tellg()) + 1;
    // A short file is rejected: the body must hold at least w * h * 3 bytes after the header.
    if (bytes.size() < start + std::size_t(w) * h * 3) return Raster();
    Raster b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b.scanLine(y)[3 * x + c] = bytes[start + (std::size_t(y) * w + x) * 3 + (2 - c)];
    return b;
}

} // namespace

// Drives the page through a real main window provided by MainWindowTestBase (w_, ws_, prompts_,
// dir_). frames_ keeps each generated frame as it was added, so expected results are computed from
// the source pictures and not from anything the page wrote.
class ImagesManagerTest : public test::MainWindowTestBase {
    Q_OBJECT

    std::vector<Raster> frames_;

    ImagesManagerPage* page() const { return w_->imagesManager(); }
    FrameEditor* editor() const { return page()->editor(); }

    // The pattern seed comes from frames_.size(), so each added frame differs from the others. The
    // frame is pushed to frames_ before the strip sees it, which keeps frames_[n] in step with
    // captured frame n.
    void addFrame(int width, int height) {
        frames_.push_back(test::MakePattern(width, height, unsigned(frames_.size() + 7)));
        w_->strip().addCapturedFrame(frames_.back());
    }
    // Page index 1 of the main window's tabs is the images manager. processEvents lets the page
    // react to becoming current and load its frame before the test asserts anything.
    void openPage() {
        w_->pages()->setCurrentIndex(1);
        QCoreApplication::processEvents();
    }
    // Reads captured frame n back from its workspace file through the BMP reader, so checks see
    // what Apply actually wrote.
    Raster stored(int n) const { return LoadBmpFile(ws_->storedName(FrameKind::Captured, n)); }
    std::vector<std::uint8_t> storedBytes(int n) const { return test::ReadAll(ws_->storedName(FrameKind::Captured, n)); }
    // True when the workspace root, not its subdirectories, holds no file with the .bmp extension.
    // Previews and applies must leave none behind.
    bool noWorkingNames() const {
        for (const auto& e : fs::directory_iterator(ws_->root()))
            if (e.path().extension() == ".bmp") return false;
        return true;
    }
    // Clicks the tool's button exactly as a user would, so the page's own handler switches the
    // visible tab.
    void choose(EditTool tool) { page()->toolButton(tool)->click(); }

    // The event carries the local viewport position and its global mapping. sendEvent delivers it
    // synchronously, so the editor has handled it before this returns.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* vp = editor()->viewport();
        QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    // Drags from the centre of image pixel `from` to that of `to`.
    void Drag(QPoint from, QPoint to) {
        // zoom is a percentage, so zoom / 200 is half an image pixel in view pixels. At 400% a
        // pixel spans 4 view pixels and half is 2, putting the pointer at the pixel's centre; at
        // 100% half is 0.
        const QPoint half(editor()->zoom() / 200, editor()->zoom() / 200);
        const QPoint a = editor()->imageToView(from) + half, b = editor()->imageToView(to) + half;
        mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        // The midway move means the editor sees a drag in progress before the final position.
        mouse(QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }
    // Packs the crop tool's X, Y, width and height into one QRect so a single comparison checks
    // all four.
    QRect cropValues() const {
        const CropTool* c = page()->cropTool();
        return QRect(c->offsetX(), c->offsetY(), c->cropWidth(), c->cropHeight());
    }

private slots:
    // Each test function gets a fresh window. frames_ is cleared so it matches the new, empty
    // strip.
    void init() {
        QVERIFY(startWindow());
        frames_.clear();
    }
    void cleanup() {
        // Any error prompt still recorded fails the test. Tests that expect an error clear
        // prompts_->asked before this check runs.
        QVERIFY2(prompts_->texts("error").isEmpty(), qPrintable(prompts_->texts("error").join("; ")));
        stopWindow();
    }

    // Checks the defaults before any frame exists. hints[i] and tabs[i] must match tool i, so the
    // tool order is fixed, and only Crop starts checked with its tab visible.
    void startUpState() {
        const QStringList hints{"Resample", "Crop", "Rotate", "Flip", "Color", "Contrast", "Brightness",
                                "Red/Green/Blue", "Hue/Saturation/Value", "Hue/Saturation/Luminosity"};
        const QStringList tabs{"Resample", "Crop", "Rotate", "Flip", "Color", "Contrast", "Brightness", "RGB", "HSV", "HSL"};
        // The two lists hold ten names each, so indexing them needs kEditToolCount to be no more
        // than ten.
        for (int i = 0; i < kEditToolCount; ++i) {
            QCOMPARE(page()->toolButton(EditTool(i))->toolTip(), hints[i]);
            QCOMPARE(page()->toolButton(EditTool(i))->isChecked(), i == int(EditTool::Crop));
            QCOMPARE(page()->toolPages()->tabText(i), tabs[i]);
            QCOMPARE(page()->toolPages()->isTabVisible(i), i == int(EditTool::Crop));
        }
        QCOMPARE(page()->toolPages()->tabPosition(), QTabWidget::South);
        QVERIFY(!page()->undoButton()->isEnabled());
        QCOMPARE(page()->undoButton()->toolTip(), QString("Undo"));
        QCOMPARE(page()->applyButton()->toolTip(), QString("Apply changes for current image"));
        QCOMPARE(page()->applyAllButton()->toolTip(), QString("Apply changes for all images"));
        QCOMPARE(page()->frameZoom()->toolTip(), QString("Changes the zoom level"));
        QStringList zooms;
        for (int i = 0; i < page()->frameZoom()->count(); ++i) zooms << page()->frameZoom()->itemText(i);
        // The zoom and filter item texts carry a leading space, which the comparisons include.
        QCOMPARE(zooms, (QStringList{" 25%", " 50%", " 100%", " 200%", " 400%", " 800%", " 1600%"}));
        QCOMPARE(page()->frameZoom()->currentText(), QString(" 100%"));
        QCOMPARE(editor()->zoom(), 100);

        const ResampleTool* r = page()->resampleTool();
        // With nothing loaded the size boxes show 1 x 1. The no-frame test relies on this as the
        // original size.
        QCOMPARE(r->widthBox()->value(), 1);
        QCOMPARE(r->heightBox()->value(), 1);
        QCOMPARE(r->widthBox()->maximum(), 9999);
        QVERIFY(r->maintainAspect()->isChecked());
        QStringList filters;
        for (int i = 0; i < r->resFilter()->count(); ++i) filters << r->resFilter()->itemText(i);
        QCOMPARE(filters, (QStringList{" None", " Triangle", " Hermite", " Bell", " BSpline", " Lanczos3", " Mitchell",
                                       " Nearest", " Linear", " FastLinear"}));
        QCOMPARE(r->resFilter()->currentIndex(), 0);
        // All four crop values at zero is the page's way of saying no selection.
        QCOMPARE(cropValues(), QRect(0, 0, 0, 0));
        QCOMPARE(page()->cropTool()->widthBox()->maximum(), 9999);
        // -1 means no radio choice of the tool is checked.
        QCOMPARE(page()->rotateTool()->checkedChoice(), -1);
        QCOMPARE(page()->rotateTool()->angleBox()->text(), QString("0"));
        QCOMPARE(page()->rotateTool()->choiceButton(RotateTool::Clockwise)->text(), QString::fromUtf8("90° Clockwise"));
        QCOMPARE(page()->flipTool()->checkedChoice(), -1);
        QVERIFY(!page()->colorTool()->autoEqualize()->isChecked());
        QCOMPARE(page()->colorTool()->negativeBox()->text(), QString("Negative"));
    }

    // Each row gives a tool, the index of a twin inside that tool's number tool, the range shared
    // by slider and box, and the slider's tick interval.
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
        const TwinValue* t = page()->numberTool(EditTool(tool))->twin(index);
        QCOMPARE(t->slider()->minimum(), minimum);
        QCOMPARE(t->slider()->maximum(), maximum);
        QCOMPARE(t->box()->minimum(), minimum);
        QCOMPARE(t->box()->maximum(), maximum);
        QCOMPARE(t->slider()->tickInterval(), tick);
        QCOMPARE(t->value(), 0);
        // The box takes no typing, only its arrows; the twin follows either way.
        QVERIFY(t->box()->findChild<QLineEdit*>()->isReadOnly());
        // stepBy(3) from 0 sets the box to 3; the slider must follow.
        t->box()->stepBy(3);
        QCOMPARE(t->slider()->value(), minimum < 0 ? 3 : 3);
        // In the other direction, moving the slider to -7 must update the box.
        t->slider()->setValue(-7);
        QCOMPARE(t->box()->value(), -7);
    }

    // Frame 1 is selected before the page opens, so the page loads it and records its size, 52 x
    // 24, as the original size that the resample boxes then show.
    void openingThePageLoadsTheHighestSelectedFrame() {
        addFrame(40, 30);
        addFrame(52, 24);
        w_->strip().view()->select(1);
        openPage();
        QCOMPARE(w_->state().currentCapturedIndex, 1);
        QVERIFY(editor()->picture().samePixels(frames_[1]));
        QCOMPARE(w_->state().editorOriginalWidth, 52);
        QCOMPARE(w_->state().editorOriginalHeight, 24);
        QCOMPARE(page()->resampleTool()->widthBox()->value(), 52);
        QCOMPARE(page()->resampleTool()->heightBox()->value(), 24);
        QVERIFY(!page()->undoButton()->isEnabled());
        // Selecting another thumbnail on the page loads it, without a preview.
        page()->colorTool()->negativeBox()->setChecked(true);
        w_->strip().view()->select(0);
        QVERIFY(editor()->picture().samePixels(frames_[0]));
        QVERIFY(noWorkingNames());
    }

    // Each previewing control shows the stored frame with its operation, writes nothing
    // and makes Undo available.
    void previewWritesNothing_data() {
        // action selects a case in the switch of the test below; each row's name describes what
        // that case does.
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
    // The stored file's bytes are saved first and compared afterwards. The expected preview is
    // computed from frames_[0] with Map or Remap, or checked pixel by pixel where rounding is
    // involved.
    void previewWritesNothing() {
        QFETCH(int, action);
        addFrame(5, 3);
        openPage();
        const auto before = storedBytes(0);
        const Raster& s = frames_[0];
        // The frame here is 5 x 3, so W = 5 and H = 3 in the mappings below.
        const int W = s.width(), H = s.height();
        Raster expected;
        switch (action) {
        case 0:
            choose(EditTool::Color);
            page()->colorTool()->negativeBox()->click();
            // Negative inverts every byte: 40 becomes 215.
            expected = Map(s, [](int v, int) { return 255 - v; });
            break;
        case 1:
            choose(EditTool::Flip);
            page()->flipTool()->choiceButton(FlipTool::Horizontal)->click();
            // Output column x takes source column W - 1 - x, so with W = 5 column 0 takes column
            // 4.
            expected = Remap(s, W, H, [&](int x, int y) { return QPoint(W - 1 - x, y); });
            break;
        case 2:
            choose(EditTool::Flip);
            page()->flipTool()->choiceButton(FlipTool::Vertical)->click();
            expected = Remap(s, W, H, [&](int x, int y) { return QPoint(x, H - 1 - y); });
            break;
        case 3:
            choose(EditTool::Rotate);
            page()->rotateTool()->choiceButton(RotateTool::Counterclockwise)->click();
            // A quarter turn swaps the size to 3 x 5. Output (x, y) takes source (W - 1 - y, x),
            // so output (0, 0) is source (4, 0) and the top-right corner becomes the top-left.
            expected = Remap(s, H, W, [&](int x, int y) { return QPoint(W - 1 - y, x); });
            break;
        case 4:
            choose(EditTool::Rotate);
            page()->rotateTool()->choiceButton(RotateTool::Clockwise)->click();
            // Output (x, y) takes source (y, H - 1 - x), so output (0, 0) is source (0, 2) and the
            // bottom-left corner becomes the top-left.
            expected = Remap(s, H, W, [&](int x, int y) { return QPoint(y, H - 1 - x); });
            break;
        case 5:
            choose(EditTool::Brightness);
            page()->numberTool(EditTool::Brightness)->twin(0)->slider()->setValue(100);
            expected = Map(s, [](int v, int) { return Clamp(v + 100); });
            break;
        case 6:
            choose(EditTool::RGB);
            // twin(0) of the RGB tool is red, which is byte 2 in the blue-green-red order.
            // stepBy(-50) from 0 gives -50, so only that channel drops, saturating at 0.
            page()->numberTool(EditTool::RGB)->twin(0)->box()->stepBy(-50);
            expected = Map(s, [](int v, int c) { return c == 2 ? Clamp(v - 50) : v; });
            break;
        case 7:
            choose(EditTool::Rotate);
            page()->rotateTool()->choiceButton(RotateTool::HalfTurn)->click();
            // Antialiasing clicked after the half turn must still give the exact 180-degree
            // picture, where (x, y) takes (W - 1 - x, H - 1 - y).
            page()->rotateTool()->antialias()->click();
            expected = Remap(s, W, H, [&](int x, int y) { return QPoint(W - 1 - x, H - 1 - y); });
            break;
        case 8:
            choose(EditTool::HSV);
            page()->numberTool(EditTool::HSV)->twin(2)->box()->stepBy(-100);
            expected = Map(s, [](int, int) { return 0; });
            break;
        case 9:
            choose(EditTool::HSL);
            page()->numberTool(EditTool::HSL)->twin(2)->slider()->setValue(100);
            expected = Map(s, [](int, int) { return 255; });
            break;
        case 10: {
            choose(EditTool::HSL);
            page()->numberTool(EditTool::HSL)->twin(1)->slider()->setValue(-100);
            // Grey of lightness (max + min) / 2, truncated: allow the one step a
            // floating-point product may lose.
            const Raster& e = editor()->picture();
            // Each output pixel must be grey, with all three channels equal, and close to (max +
            // min) / 2. For channels 200, 90 and 51 this gives 125, and 124 to 126 are accepted.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int mx = std::max({at(s, x, y, 0), at(s, x, y, 1), at(s, x, y, 2)});
                    const int mn = std::min({at(s, x, y, 0), at(s, x, y, 1), at(s, x, y, 2)});
                    QCOMPARE(at(e, x, y, 0), at(e, x, y, 1));
                    QCOMPARE(at(e, x, y, 1), at(e, x, y, 2));
                    QVERIFY(std::abs(at(e, x, y, 0) - (mx + mn) / 2) <= 1);
                }
            // The verified picture becomes the expected one, so the shared checks below still test
            // Undo, the stored bytes and the absence of .bmp files.
            expected = e;
            break;
        }
        case 11: {
            choose(EditTool::Contrast);
            page()->numberTool(EditTool::Contrast)->twin(0)->slider()->setValue(-100);
            // The per-channel mean is taken as the truncated mean of truncated row means. A row of
            // 5 bytes summing to 12 contributes 2, and the preview must match this exact
            // arithmetic.
            int mean[3];
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = 0; y < H; ++y) {
                    int row = 0;
                    for (int x = 0; x < W; ++x) row += at(s, x, y, c);
                    sum += row / W;
                }
                mean[c] = sum / H;
            }
            // Contrast -100 replaces every pixel with that per-channel mean.
            expected = Map(s, [&](int, int c) { return mean[c]; });
            break;
        }
        }
        QVERIFY(editor()->picture().samePixels(expected));
        QVERIFY(page()->undoButton()->isEnabled());
        // The stored file must be unchanged byte for byte, not just decode to the same pixels.
        QVERIFY(storedBytes(0) == before);
        QVERIFY(noWorkingNames());
    }

    // A second preview starts again from the stored frame: it never piles up.
    void previewsDoNotAccumulate() {
        // Brightness 30 and then 10 must give v + 10, not v + 40, because each preview starts from
        // the stored file.
        addFrame(6, 4);
        openPage();
        choose(EditTool::Brightness);
        QSlider* slider = page()->numberTool(EditTool::Brightness)->twin(0)->slider();
        slider->setValue(30);
        slider->setValue(10);
        QVERIFY(editor()->picture().samePixels(Map(frames_[0], [](int v, int) { return Clamp(v + 10); })));
        QCOMPARE(page()->numberTool(EditTool::Brightness)->twin(0)->box()->value(), 10);
    }

    void applyWritesTheFileAndRefreshesTheThumbnail() {
        addFrame(40, 30);
        addFrame(30, 40);
        openPage();
        // The thumbnail is captured before Apply so the refreshed one can be compared with it.
        const QImage thumbBefore = w_->strip().view()->thumbnail(0);
        choose(EditTool::Color);
        page()->colorTool()->negativeBox()->click();
        const Raster preview = editor()->picture();
        page()->applyButton()->click();

        const Raster negative = Map(frames_[0], [](int v, int) { return 255 - v; });
        QVERIFY(stored(0).samePixels(negative));
        // Under CI the ImageMagick check is mandatory; elsewhere it runs only when convert is
        // installed.
        QVERIFY2(test::HaveTool("convert") || !test::OnCi(), "ImageMagick is required under CI=true");
        if (test::HaveTool("convert"))
            QVERIFY(DecodeWithImageMagick(ws_->storedName(FrameKind::Captured, 0), dir_->path()).samePixels(negative));
        QVERIFY(preview.samePixels(negative));
        // Apply changes only the current frame, frame 0; frame 1's file keeps its original pixels.
        QVERIFY(stored(1).samePixels(frames_[1])); // only the current frame
        QVERIFY(noWorkingNames());
        // Scaling commutes with the negative up to rounding.
        const QImage thumbAfter = w_->strip().view()->thumbnail(0);
        QCOMPARE(thumbAfter.size(), thumbBefore.size());
        // Two sample points, one near the corner and one at the centre, are each allowed 2 steps
        // per channel for the scaler's rounding.
        for (QPoint p : {QPoint(10, 10), QPoint(thumbAfter.width() / 2, thumbAfter.height() / 2)}) {
            const QRgb a = thumbBefore.pixel(p), b = thumbAfter.pixel(p);
            QVERIFY(std::abs(qRed(b) - (255 - qRed(a))) <= 2);
            QVERIFY(std::abs(qGreen(b) - (255 - qGreen(a))) <= 2);
            QVERIFY(std::abs(qBlue(b) - (255 - qBlue(a))) <= 2);
        }
        // The reset of Undo: the editor shows the new stored frame, the box is cleared.
        QVERIFY(editor()->picture().samePixels(negative));
        QVERIFY(!page()->colorTool()->negativeBox()->isChecked());
        QVERIFY(!page()->undoButton()->isEnabled());
    }

    void applyAllResizesEveryFrame() {
        addFrame(40, 30);
        addFrame(64, 20);
        addFrame(20, 50);
        openPage();
        choose(EditTool::Resample);
        ResampleTool* r = page()->resampleTool();
        // With the link off, width and height are set independently, so every frame gets 160 x 120
        // whatever its own aspect.
        r->maintainAspect()->setChecked(false);
        r->widthBox()->setValue(160);
        r->heightBox()->setValue(120);
        r->resFilter()->setCurrentIndex(1); // " Triangle"
        page()->applyAllButton()->click();
        // Apply all runs as a job; waitForIdle blocks until it ends, so the files are complete
        // when read.
        w_->jobs().waitForIdle();

        for (int n = 0; n < 3; ++n) {
            const Raster b = stored(n);
            QCOMPARE(QSize(b.width(), b.height()), QSize(160, 120));
            // All frames now share one size, so all thumbnails get the same size.
            QCOMPARE(w_->strip().view()->thumbnail(n).size(), QSize(149, 112));
        }
        // A constant column stays constant through the triangle filter's enlargement:
        // the blue byte of the pattern is a ramp across, so corners keep its ends.
        QCOMPARE(at(stored(1), 0, 0, 0), at(frames_[1], 0, 0, 0));
        // Bottom-right pixel (159, 119) of the enlargement keeps the value of the source's last
        // pixel (63, 19) of the 64 x 20 frame.
        QCOMPARE(at(stored(1), 159, 119, 0), at(frames_[1], 63, 19, 0));
        // The progress is the job's, in the status bar; the old gauge stays hidden.
        QVERIFY(!w_->gauge()->isVisible());
        // No override cursor may be left set once the job has finished.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // The size boxes return to the size recorded at the last load.
        QCOMPARE(r->widthBox()->value(), 40);
        QCOMPARE(r->heightBox()->value(), 30);
        // After the job the editor reloads frame 0 from its updated file.
        QVERIFY(editor()->picture().samePixels(stored(0)));
        QVERIFY(noWorkingNames());
    }

    void undoRestoresTheStoredFrameAndResetsEveryControl() {
        addFrame(30, 20);
        openPage();
        ImagesManagerPage* p = page();
        p->resampleTool()->widthBox()->setValue(15);
        p->cropTool()->widthBox()->setValue(5);
        p->cropTool()->xBox()->setValue(2);
        p->rotateTool()->choiceButton(RotateTool::Custom)->click();
        p->rotateTool()->angleBox()->setText("30");
        p->rotateTool()->antialias()->click();
        p->flipTool()->choiceButton(FlipTool::Vertical)->click();
        p->colorTool()->autoEqualize()->click();
        p->colorTool()->negativeBox()->click();
        // Every twin of every number tool is moved to 9 + i, so the twins within a tool get
        // different non-zero values.
        for (EditTool t : {EditTool::Contrast, EditTool::Brightness, EditTool::RGB, EditTool::HSV, EditTool::HSL})
            for (int i = 0; i < p->numberTool(t)->count(); ++i) p->numberTool(t)->twin(i)->slider()->setValue(9 + i);
        QVERIFY(p->undoButton()->isEnabled());
        // At least one of these settings must have changed the preview, or the Undo check below
        // would prove nothing.
        QVERIFY(!editor()->picture().samePixels(frames_[0]));

        p->undoButton()->click();
        QVERIFY(editor()->picture().samePixels(frames_[0]));
        QVERIFY(!p->undoButton()->isEnabled());
        // The resample boxes return to the frame's own 30 x 20.
        QCOMPARE(p->resampleTool()->widthBox()->value(), 30);
        QCOMPARE(p->resampleTool()->heightBox()->value(), 20);
        QCOMPARE(cropValues(), QRect(0, 0, 0, 0));
        QCOMPARE(p->rotateTool()->checkedChoice(), -1);
        QCOMPARE(p->rotateTool()->angleBox()->text(), QString("0"));
        QVERIFY(!p->rotateTool()->antialias()->isChecked());
        QCOMPARE(p->flipTool()->checkedChoice(), -1);
        QVERIFY(!p->colorTool()->autoEqualize()->isChecked());
        QVERIFY(!p->colorTool()->negativeBox()->isChecked());
        for (EditTool t : {EditTool::Contrast, EditTool::Brightness, EditTool::RGB, EditTool::HSV, EditTool::HSL})
            for (int i = 0; i < p->numberTool(t)->count(); ++i) {
                QCOMPARE(p->numberTool(t)->twin(i)->slider()->value(), 0);
                QCOMPARE(p->numberTool(t)->twin(i)->box()->value(), 0);
            }
        // Undo only resets the view and controls; it never touches the file.
        QVERIFY(stored(0).samePixels(frames_[0]));
    }

    // Dragging draws the selection in image pixels, at any zoom; Apply crops to it.
    void mouseDrawnSelection_data() {
        // The zoom column holds a zoom combo index: 2 is 100%, 3 is 200% and 4 is 400%.
        QTest::addColumn<int>("zoom");
        QTest::newRow("100%") << 2;
        QTest::newRow("200%") << 3;
        QTest::newRow("400%, scrolled") << 4;
    }
    void mouseDrawnSelection() {
        QFETCH(int, zoom);
        addFrame(160, 120);
        openPage();
        page()->frameZoom()->setCurrentIndex(zoom);
        QCoreApplication::processEvents();
        // The scroll positions are set for every row but asserted only for the 400% row; the drag
        // must land on the same image pixels either way.
        editor()->horizontalScrollBar()->setValue(30);
        editor()->verticalScrollBar()->setValue(40);
        if (zoom == 4) QCOMPARE(editor()->horizontalScrollBar()->value(), 30);
        // Both end pixels are inclusive: from (10, 20) to (109, 69) is 109 - 10 + 1 = 100 wide and
        // 69 - 20 + 1 = 50 high.
        Drag({10, 20}, {109, 69});
        QCOMPARE(cropValues(), QRect(10, 20, 100, 50));
        // The state keeps an exclusive right edge: 10 + 100 = 110.
        QCOMPARE(w_->state().editorCrop.right, 110);
        page()->applyButton()->click();
        const Raster cropped = Remap(frames_[0], 100, 50, [](int x, int y) { return QPoint(x + 10, y + 20); });
        QVERIFY(stored(0).samePixels(cropped));
        QVERIFY(editor()->picture().samePixels(cropped));
        // A successful Apply resets the crop values to zero.
        QCOMPARE(cropValues(), QRect(0, 0, 0, 0));
    }

    void grabHandleMovesOneEdge() {
        addFrame(160, 120);
        openPage();
        Drag({10, 20}, {109, 69});
        // The right edge's handle sits at the middle of the selection's right side.
        const QPoint handle = editor()->imageToView({110, 45}) - QPoint(1, 0);
        // Only the right edge follows the handle, so moving the pointer down as well leaves Y and
        // height unchanged.
        const QPoint target = editor()->imageToView({130, 90});
        mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
        // The column under the pointer, 130, becomes included: 130 - 10 + 1 = 121.
        QCOMPARE(cropValues(), QRect(10, 20, 121, 50));
    }

    // Apply crops the rectangle of the four values, cut at the picture's edges.
    void cropValuesOnApply_data() {
        // values are typed into the crop boxes; kept is the rectangle of the frame that the
        // written file must show.
        QTest::addColumn<QRect>("values");
        QTest::addColumn<QRect>("kept");
        QTest::newRow("nothing drawn leaves the frame") << QRect(0, 0, 0, 0) << QRect(0, 0, 320, 24);
        // 300 + 100 passes the 320-pixel width, so only columns 300..319 (20 columns) remain.
        QTest::newRow("X 300 W 100 keeps columns 300..319") << QRect(300, 0, 100, 24) << QRect(300, 0, 20, 24);
        // A width of 1 counts as no selection, so the whole frame is kept.
        QTest::newRow("width 1 selects nothing") << QRect(5, 5, 1, 10) << QRect(0, 0, 320, 24);
        QTest::newRow("height 0 leaves the frame") << QRect(5, 5, 10, 0) << QRect(0, 0, 320, 24);
        // Both axes are cut: 310 + 50 leaves 10 columns and 20 + 50 leaves 4 of the 24 rows.
        QTest::newRow("beyond the picture on both axes") << QRect(310, 20, 50, 50) << QRect(310, 20, 10, 4);
    }
    void cropValuesOnApply() {
        QFETCH(QRect, values);
        QFETCH(QRect, kept);
        addFrame(320, 24);
        openPage();
        CropTool* c = page()->cropTool();
        // setValue fills the values without drawing a selection (see the arrows test), yet Apply
        // still crops by them.
        c->xBox()->setValue(values.x());
        c->yBox()->setValue(values.y());
        c->widthBox()->setValue(values.width());
        c->heightBox()->setValue(values.height());
        page()->applyButton()->click();
        const Raster expected =
            Remap(frames_[0], kept.width(), kept.height(), [&](int x, int y) { return QPoint(x + kept.x(), y + kept.y()); });
        QVERIFY(stored(0).samePixels(expected));
    }

    // Use crops the view (again and again) and sets the values to 0; Apply writes what the
    // view shows, with a rectangle drawn after the last Use cropped on top.
    void cropUseCropsTheViewThenApplyWritesIt() {
        addFrame(60, 40);
        openPage();
        // A 30 x 20 rectangle starting at (10, 10) is drawn and then used.
        Drag({10, 10}, {39, 29});
        page()->cropTool()->useButton()->click();
        QCOMPARE(editor()->picture().width(), 30);
        QCOMPARE(editor()->picture().height(), 20);
        QCOMPARE(cropValues(), QRect(0, 0, 0, 0));
        QVERIFY(page()->undoButton()->isEnabled());
        // A second Use crops what the view shows, not the stored frame.
        Drag({5, 5}, {14, 9});
        page()->cropTool()->useButton()->click();
        QVERIFY(editor()->picture().samePixels(
            Remap(frames_[0], 10, 5, [](int x, int y) { return QPoint(x + 15, y + 15); })));
        const Raster shown = editor()->picture();
        page()->applyButton()->click();
        QVERIFY(stored(0).samePixels(shown));
        QVERIFY(editor()->picture().samePixels(shown));
        QCOMPARE(cropValues(), QRect(0, 0, 0, 0));
        // Use, then a rectangle drawn but not used: Apply crops both.
        Drag({2, 1}, {7, 3});
        page()->cropTool()->useButton()->click();
        // This rectangle is drawn but not used; Apply still applies it on top of the used crop.
        Drag({1, 0}, {3, 1});
        page()->applyButton()->click();
        QVERIFY(stored(0).samePixels(
            Remap(frames_[0], 3, 2, [](int x, int y) { return QPoint(x + 15 + 2 + 1, y + 15 + 1); })));
    }

    // Apply all gives every frame the crop the view shows.
    void cropUseThenApplyAllCropsEveryFrame() {
        // Both frames get the same 30 x 20 crop at (10, 10), which fits inside frame 1's 50 x 30
        // as well.
        addFrame(60, 40);
        addFrame(50, 30);
        openPage();
        Drag({10, 10}, {39, 29});
        page()->cropTool()->useButton()->click();
        page()->applyAllButton()->click();
        w_->jobs().waitForIdle();
        for (int i = 0; i < 2; ++i)
            QVERIFY(stored(i).samePixels(
                Remap(frames_[std::size_t(i)], 30, 20, [](int x, int y) { return QPoint(x + 10, y + 10); })));
    }

    void cropArrowsAndPageOpeningRecreateTheSelection() {
        addFrame(60, 40);
        openPage();
        CropTool* c = page()->cropTool();
        // Values set through setValue do not create a selection; only an arrow step does.
        c->xBox()->setValue(4);
        c->yBox()->setValue(6);
        c->widthBox()->setValue(20);
        c->heightBox()->setValue(10);
        QVERIFY(!editor()->hasSelection()); // typing alone does not select
        // One arrow step moves X from 4 to 5 and draws the selection from all four values.
        c->xBox()->stepBy(1);
        QCOMPARE(editor()->selection(), QRect(5, 6, 20, 10));
        // After the selection is dropped and the page is left and reopened, the selection is
        // rebuilt from the crop values.
        editor()->deselect();
        w_->pages()->setCurrentIndex(0);
        openPage();
        QCOMPARE(editor()->selection(), QRect(5, 6, 20, 10));
    }

    void anotherToolDropsTheSelection() {
        addFrame(60, 40);
        openPage();
        Drag({2, 2}, {20, 20});
        QVERIFY(editor()->hasSelection());
        // Choosing another tool drops the selection, zeroes the crop values and swaps the visible
        // tab.
        choose(EditTool::Rotate);
        QVERIFY(!editor()->hasSelection());
        QCOMPARE(cropValues(), QRect(0, 0, 0, 0));
        QVERIFY(page()->toolPages()->isTabVisible(int(EditTool::Rotate)));
        QVERIFY(!page()->toolPages()->isTabVisible(int(EditTool::Crop)));
        // With a tool other than Crop, dragging selects nothing.
        Drag({2, 2}, {20, 20});
        QVERIFY(!editor()->hasSelection());
        // The pressed tool button cannot be released.
        page()->toolButton(EditTool::Rotate)->click();
        QVERIFY(page()->toolButton(EditTool::Rotate)->isChecked());
    }

    void rotationCornersTakeEachImagesBackground() {
        addFrame(100, 50);
        openPage();
        choose(EditTool::Rotate);
        // The angle is typed before Custom is clicked; the click previews with 30.
        page()->rotateTool()->angleBox()->setText("30");
        page()->rotateTool()->choiceButton(RotateTool::Custom)->click();
        // The rotated 100 x 50 fits a bounding box of 100 cos 30 + 50 sin 30 = 111.6 by 100 sin 30
        // + 50 cos 30 = 93.3, rounded up to 112 x 94.
        QCOMPARE(editor()->picture().width(), 112);
        QCOMPARE(editor()->picture().height(), 94);
        // Editor: Rgb 9478304 is red 0xA0, green 0xA0, blue 0x90.
        QCOMPARE(at(editor()->picture(), 0, 0, 0), 0x90);
        QCOMPARE(at(editor()->picture(), 0, 0, 2), 0xA0);
        page()->applyButton()->click();
        const Raster frame = stored(0);
        QCOMPARE(QSize(frame.width(), frame.height()), QSize(112, 94));
        // The written file's corners take a different background from the editor's preview.
        QCOMPARE(frame.pixelColor(0, 0), Rgb(0x00F0F0F0));
        QCOMPARE(frame.pixelColor(111, 93), Rgb(0x00F0F0F0));
    }

    void rotateAngleTextThatIsNoNumberIsZero() {
        addFrame(10, 6);
        openPage();
        choose(EditTool::Rotate);
        page()->rotateTool()->choiceButton(RotateTool::Custom)->click();
        // Text that is no number counts as an angle of 0, so the preview equals the stored frame.
        page()->rotateTool()->angleBox()->setText("-");
        QCOMPARE(page()->rotateTool()->angle(), 0);
        QVERIFY(editor()->picture().samePixels(frames_[0]));
        // -90 turns the 10 x 6 frame into one 6 pixels wide.
        page()->rotateTool()->angleBox()->setText("-90");
        QCOMPARE(editor()->picture().width(), 6);
    }

    void contrastByArrowsAndBySliderAgreeWithApply() {
        addFrame(24, 16);
        openPage();
        choose(EditTool::Contrast);
        TwinValue* t = page()->numberTool(EditTool::Contrast)->twin(0);
        // Forty single arrow steps and one slider move to 40 must give identical previews. Undo
        // between them makes both start from the stored frame.
        for (int i = 0; i < 40; ++i) t->box()->stepBy(1);
        QCOMPARE(t->slider()->value(), 40);
        const Raster byArrows = editor()->picture();
        QVERIFY(!byArrows.samePixels(frames_[0]));
        // Undo resets the twin to 0 before the slider sets 40.
        page()->undoButton()->click();
        t->slider()->setValue(40);
        QCOMPARE(t->box()->value(), 40);
        QVERIFY(editor()->picture().samePixels(byArrows));
        page()->applyButton()->click();
        QVERIFY(stored(0).samePixels(byArrows));
    }

    // Maintain aspect ratio: the other box follows, rounded to even, from the original size.
    void aspectRatioLink_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("setWidth");
        QTest::addColumn<int>("value");
        QTest::addColumn<QSize>("boxes");
        QTest::newRow("320x240 width 160") << QSize(320, 240) << true << 160 << QSize(160, 120);
        QTest::newRow("320x240 height 60") << QSize(320, 240) << false << 60 << QSize(80, 60);
        // 5 x 2 / 4 = 2.5 rounds to the even 2, so the height stays 2.
        QTest::newRow("4x2 width 5: 2.5 to 2, height unchanged") << QSize(4, 2) << true << 5 << QSize(5, 2);
        // 7 x 2 / 4 = 3.5 rounds to the even 4.
        QTest::newRow("4x2 width 7: 3.5 to 4, the width stays") << QSize(4, 2) << true << 7 << QSize(7, 4);
        QTest::newRow("3x2 width 4: 2.67 to 3, 4.5 to 4") << QSize(3, 2) << true << 4 << QSize(4, 3);
        // 300 x 50 = 15000 exceeds the box maximum and is held at 9999; the width then follows as
        // 9999 / 50 = 199.98, about 200.
        QTest::newRow("tall frame is held at 9999") << QSize(1, 50) << true << 300 << QSize(200, 9999);
    }
    void aspectRatioLink() {
        QFETCH(QSize, frame);
        QFETCH(bool, setWidth);
        QFETCH(int, value);
        QFETCH(QSize, boxes);
        addFrame(frame.width(), frame.height());
        openPage();
        ResampleTool* r = page()->resampleTool();
        (setWidth ? r->widthBox() : r->heightBox())->setValue(value);
        // Setting one box fires the link, which rewrites the other box from the original size, not
        // from the other box's current value.
        QCOMPARE(QSize(r->widthBox()->value(), r->heightBox()->value()), boxes);
    }

    // Typing a width key by key: each keystroke scales the original size, so 640 x 360
    // typed 320 gives 180 (not what 3 -> 2 -> 4 ... would make of it).
    void aspectRatioLinkWhileTyping_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("typeWidth");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QSize>("boxes");
        // Keystrokes give 3, 32 and 320; each one is scaled from 640 x 360, so the last gives 320
        // x 360 / 640 = 180.
        QTest::newRow("640x360 width 320") << QSize(640, 360) << true << "320" << QSize(320, 180);
        QTest::newRow("640x360 height 90") << QSize(640, 360) << false << "90" << QSize(160, 90);
        // 101 x 150 / 202 = 75 exactly.
        QTest::newRow("202x150 width 101") << QSize(202, 150) << true << "101" << QSize(101, 75);
    }
    void aspectRatioLinkWhileTyping() {
        QFETCH(QSize, frame);
        QFETCH(bool, typeWidth);
        QFETCH(QString, keys);
        QFETCH(QSize, boxes);
        addFrame(frame.width(), frame.height());
        openPage();
        choose(EditTool::Resample);
        ResampleTool* r = page()->resampleTool();
        QSpinBox* box = typeWidth ? r->widthBox() : r->heightBox();
        // Select all plus Backspace empties the box, so the typed keys form the whole value and
        // each keystroke triggers the link.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, keys);
        QCOMPARE(QSize(r->widthBox()->value(), r->heightBox()->value()), boxes);
    }

    void resampleUsePreviewsFromTheStoredFrame() {
        addFrame(40, 30);
        openPage();
        choose(EditTool::Resample);
        ResampleTool* r = page()->resampleTool();
        // 20 x 30 / 40 = 15.
        r->widthBox()->setValue(20);
        QCOMPARE(r->heightBox()->value(), 15);
        QVERIFY(!page()->undoButton()->isEnabled()); // the boxes alone do not preview
        // Use clicked twice still gives 20 x 15, because each Use resamples the stored frame and
        // not the current preview.
        r->useButton()->click();
        r->useButton()->click();
        QCOMPARE(editor()->picture().width(), 20);
        QCOMPARE(editor()->picture().height(), 15);
        QVERIFY(page()->undoButton()->isEnabled());
        // Use previews only; the stored file is unchanged.
        QVERIFY(stored(0).samePixels(frames_[0]));
    }

    void withoutACurrentFrameOnlyToolsAndTheLinkWork() {
        openPage();
        // -1 is the state for no current captured frame.
        QCOMPARE(w_->state().currentCapturedIndex, -1);
        choose(EditTool::Color);
        page()->colorTool()->negativeBox()->click();
        page()->resampleTool()->useButton()->click();
        page()->applyButton()->click();
        page()->applyAllButton()->click();
        w_->jobs().waitForIdle();
        // Undo is forced on so that its click actually reaches the handler; staying enabled
        // afterwards shows the handler returned early.
        page()->undoButton()->setEnabled(true);
        page()->undoButton()->click();
        QVERIFY(page()->undoButton()->isEnabled()); // Undo did nothing at all
        QVERIFY(editor()->picture().empty());
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(page()->toolPages()->isTabVisible(int(EditTool::Color)));
        // With no frame the original size is 1 x 1, so width 5 gives height 5.
        page()->resampleTool()->widthBox()->setValue(5); // original size 1 x 1
        QCOMPARE(page()->resampleTool()->heightBox()->value(), 5);
        // Choosing index 4 (400%) leaves the editor at 100 when there is no picture.
        page()->frameZoom()->setCurrentIndex(4);
        QCOMPARE(editor()->zoom(), 100);
    }

    void aMissingFrameFileIsSkipped() {
        addFrame(20, 10);
        addFrame(20, 10);
        openPage();
        choose(EditTool::Color);
        // The file is removed after the page has loaded frame 0, so the editor still holds its
        // pixels.
        fs::remove(ws_->storedName(FrameKind::Captured, 0));
        // The negative preview needs the stored file, so nothing changes and Undo stays off.
        page()->colorTool()->negativeBox()->click();
        QVERIFY(editor()->picture().samePixels(frames_[0])); // no preview
        QVERIFY(!page()->undoButton()->isEnabled());
        page()->resampleTool()->useButton()->click();
        QVERIFY(page()->undoButton()->isEnabled()); // made available before the file test
        // Apply on a missing file turns Undo off and does not recreate the file.
        page()->applyButton()->click();
        QVERIFY(!page()->undoButton()->isEnabled());
        QVERIFY(!ws_->exists(FrameKind::Captured, 0));
        // Negative is still checked, so Apply all skips the missing frame 0 and inverts frame 1.
        page()->applyAllButton()->click();
        w_->jobs().waitForIdle();
        QVERIFY(!ws_->exists(FrameKind::Captured, 0));
        QVERIFY(stored(1).samePixels(Map(frames_[1], [](int v, int) { return 255 - v; })));
        QVERIFY(noWorkingNames());
    }

    // A damaged frame ends Apply all with an error box; cursor, gauge and editor are
    // restored and the frames before it keep their edit.
    void aDamagedFrameEndsApplyAll() {
        addFrame(20, 10);
        addFrame(20, 10);
        addFrame(20, 10);
        openPage();
        // Frame 1's file is replaced by five bytes, too short for a picture, so reading it fails
        // during the job.
        test::WriteAll(ws_->storedName(FrameKind::Captured, 1), {'B', 'M', 0, 1, 2});
        choose(EditTool::Color);
        page()->colorTool()->negativeBox()->click();
        page()->applyAllButton()->click();
        w_->jobs().waitForIdle();
        // Exactly one error box is expected. Clearing the record keeps cleanup's no-error check
        // from failing.
        QCOMPARE(prompts_->texts("error").size(), 1);
        prompts_->asked.clear();
        // Frame 0 was edited before the failure, and frame 2 was never reached.
        QVERIFY(stored(0).samePixels(Map(frames_[0], [](int v, int) { return 255 - v; })));
        QVERIFY(stored(2).samePixels(frames_[2]));
        // The damaged file is left in place, not deleted.
        QVERIFY(ws_->exists(FrameKind::Captured, 1));
        QVERIFY(noWorkingNames());
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!page()->undoButton()->isEnabled());
        QVERIFY(!page()->colorTool()->negativeBox()->isChecked());
        QVERIFY(editor()->picture().samePixels(stored(0)));
    }

    // Remove runs as a command and asks the page to load frame 0 from inside it.
    void removingOnThePageLoadsTheFirstFrame() {
        addFrame(20, 10);
        addFrame(30, 12);
        openPage();
        w_->strip().view()->select(1);
        QVERIFY(editor()->picture().samePixels(frames_[1]));
        w_->enablingTick();
        // Answers the removal's confirmation prompt with yes.
        prompts_->confirms.enqueue(true);
        w_->removeButton()->click();
        // After frame 1 is removed, frame 0 becomes current and is loaded into the editor.
        QCOMPARE(w_->state().currentCapturedIndex, 0);
        QVERIFY(editor()->picture().samePixels(frames_[0]));
        prompts_->confirms.enqueue(true);
        // The second removal leaves no frames, so the editor ends up empty.
        w_->enablingTick();
        w_->removeButton()->click();
        QVERIFY(editor()->picture().empty());
    }
};

// QTEST_MAIN supplies main, which runs every private slot as a test, with init before and cleanup
// after each one.
QTEST_MAIN(ImagesManagerTest)
#include "images_manager_test.moc"
