// "Optimize", the size estimate and "Import as shown" on the GIF manager page, driven
// through the real main window offscreen; the saved files are read with giflib.
#include "tests/composer/gif_oracle.h"
#include "app/main_window.h"
#include "composer/gif_optimize.h"
#include "composer/page/gif_optimize_controls.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_support.h"
#include "tests/support/gif_page_fixture.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace kv;
namespace fs = std::filesystem;
using B = GifManagerPage::Button;

namespace {

// A still picture with a small square that moves with `step`.
Raster Scene(int step) {
    Raster b(48, 32, PixelFormat::Bgr24);
    b.canvas().brush.color = MakeRgb(70, 120, 170);
    b.canvas().fillRect(0, 0, 48, 32);
    b.canvas().brush.color = MakeRgb(230, 40, 40);
    b.canvas().fillRect(4 + 6 * step, 20, 10 + 6 * step, 26);
    return b;
}

} // namespace

class GifOptimizePageTest : public test::GifPageTestBase {
    Q_OBJECT

    GifOptimizeControls* controls() { return gifPage()->optimizeControls(); }
    void loadScenes(int count) {
        for (int i = 0; i < count; ++i) w_->strip().addCapturedFrame(Scene(i));
        click(B::LoadCapturedButton);
    }
    // Ticks the enabling timer and waits for the estimate of what the page now holds.
    QString estimate() {
        w_->enablingTick();
        if (!QTest::qWaitFor([this] { return controls()->estimateReady(); }, 10000)) return "timeout";
        return controls()->estimateLabel()->text();
    }

private slots:
    void init() {
        QVERIFY(startWindow());
        w_->pages()->setCurrentIndex(2);
    }
    void cleanup() { stopWindow(); }

    void optimizeIsOffAtStartWithItsHint() {
        QVERIFY(!controls()->optimizeCheck()->isChecked());
        QCOMPARE(controls()->optimizeCheck()->text(), QString("Optimize"));
        QCOMPARE(controls()->optimizeCheck()->toolTip(), QString("Smaller file: store only what changes, with better colours"));
        QCOMPARE(gifPage()->importAsShownButton()->toolTip(), QString("Import as shown"));
        QCOMPARE(estimate(), QString()); // nothing to save
    }

    // The estimate follows the list, the size and the option, and is within reach of the
    // real file; an optimised save stores the later frames as small rectangles.
    void estimateFollowsThePageAndTheOptimizedSaveIsSmall() {
        loadScenes(5);
        const QString plain = estimate();
        QVERIFY2(plain.startsWith("Estimated size: "), qPrintable(plain));
        controls()->optimizeCheck()->setChecked(true);
        const QString optimized = estimate();
        QVERIFY2(optimized.startsWith("Estimated size: ") && optimized != plain, qPrintable(optimized));
        gifPage()->canvasWidth()->setValue(96); // a larger canvas: a new estimate
        QVERIFY(estimate() != optimized);
        gifPage()->canvasWidth()->setValue(48);
        QCOMPARE(estimate(), optimized);

        const fs::path out = queueFile("small.gif");
        click(B::SaveGifButton);
        QVERIFY(prompts_->texts("error").isEmpty());
        const test::DecodedGif gif = test::DecodeWithGiflib(out);
        QVERIFY2(gif.ok, gif.error.c_str());
        QCOMPARE(int(gif.frames.size()), 5);
        QCOMPARE(gif.frames[0].width, 48);
        for (int i = 1; i < 5; ++i) QVERIFY(gif.frames[std::size_t(i)].width < 20);
        QCOMPARE(EstimatedSizeText(fs::file_size(out)), optimized.toStdString());
    }

    // The estimate runs beside the window; a change while it runs starts a new one, and
    // the label never shows the figure of what the page no longer holds.
    void aChangeMidEstimateShowsNoStaleFigure() {
        loadScenes(5);
        controls()->optimizeCheck()->setChecked(true);
        const QString narrow = estimate();
        gifPage()->canvasWidth()->setValue(1200);
        const QString wide = estimate();
        QVERIFY2(wide.startsWith("Estimated size: ") && wide != narrow, qPrintable(wide));

        QStringList shown;
        connect(controls(), &GifOptimizeControls::estimateShown, this,
                [&] { shown << controls()->estimateLabel()->text(); });
        gifPage()->canvasWidth()->setValue(48); // an estimate starts ...
        w_->enablingTick();
        QVERIFY(!controls()->estimateReady());
        QCOMPARE(controls()->estimateLabel()->text(), QString("Estimated size: …"));
        gifPage()->canvasWidth()->setValue(1200); // ... and is overtaken before it is shown
        QCOMPARE(estimate(), wide);
        QTest::qWait(200); // nothing of the first one comes late
        QCOMPARE(shown, QStringList{wide});
        QCOMPARE(controls()->estimateLabel()->text(), wide);
    }

    // The quality slider and "Fit under" carry names a screen reader reads; the slider
    // starts at the optimised save's own settings and works only with "Optimize".
    void qualityAndFitUnderAreNamedAndStartAtTheDefaults() {
        QCOMPARE(controls()->qualitySlider()->accessibleName(), QString("Quality"));
        QCOMPARE(controls()->qualitySlider()->value(), kDefaultGifQuality);
        QVERIFY(!controls()->qualitySlider()->isEnabled());
        controls()->optimizeCheck()->setChecked(true);
        QVERIFY(controls()->qualitySlider()->isEnabled());
        QCOMPARE(controls()->fitCheck()->text(), QString("Fit under"));
        QCOMPARE(controls()->fitCheck()->accessibleName(), QString("Fit under a size"));
        QCOMPARE(controls()->fitMegabytes()->accessibleName(), QString("Size limit in megabytes"));
        QCOMPARE(controls()->fitMegabytes()->suffix(), QString(" MB"));
        QVERIFY(!controls()->fitCheck()->isChecked());
        QCOMPARE(controls()->maxBytes(), std::uint64_t(0));
    }

    // A lower quality gives a smaller file and a smaller estimate; "Fit under" saves a file
    // within the limit, and a limit nothing meets is an error that writes nothing.
    void qualityShrinksTheFileAndFitUnderKeepsTheLimit() {
        std::uint32_t seed = 99;
        for (int i = 0; i < 6; ++i) { // the moving square under heavy grain
            Raster r = Scene(i % 5);
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < 3 * r.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    r.scanLine(y)[x] = std::uint8_t(std::clamp(int(r.scanLine(y)[x]) + int(seed >> 26) - 32, 0, 255));
                }
            w_->strip().addCapturedFrame(r);
        }
        click(B::LoadCapturedButton);
        controls()->optimizeCheck()->setChecked(true);
        const QString atDefault = estimate();
        const fs::path high = queueFile("q80.gif");
        click(B::SaveGifButton);
        controls()->qualitySlider()->setValue(10);
        QVERIFY(estimate() != atDefault);
        const fs::path low = queueFile("q10.gif");
        click(B::SaveGifButton);
        QVERIFY(prompts_->texts("error").isEmpty());
        QVERIFY2(fs::file_size(low) < fs::file_size(high), (std::to_string(fs::file_size(low)) + " " +
                                                             std::to_string(fs::file_size(high))).c_str());

        controls()->fitCheck()->setChecked(true);
        QVERIFY(!controls()->qualitySlider()->isEnabled());
        const double limit = double(fs::file_size(high)) * 0.7;
        controls()->fitMegabytes()->setValue(limit / 1e6);
        const fs::path fitted = queueFile("fitted.gif");
        click(B::SaveGifButton);
        QVERIFY(prompts_->texts("error").isEmpty());
        QVERIFY(double(fs::file_size(fitted)) <= controls()->fitMegabytes()->value() * 1e6);
        const test::DecodedGif gif = test::DecodeWithGiflib(fitted);
        QVERIFY2(gif.ok, gif.error.c_str());

        controls()->fitMegabytes()->setValue(0.001); // 1 kB: far too small
        const fs::path none = dir_->path() / "none.gif";
        prompts_->files.enqueue(QString::fromStdString(none.string()));
        click(B::SaveGifButton);
        QCOMPARE(prompts_->texts("error").size(), 1);
        QVERIFY2(prompts_->texts("error")[0].contains("Even the lowest quality"), qPrintable(prompts_->texts("error")[0]));
        QVERIFY(!fs::exists(none));
    }

    void importAsShownAppendsWholeScreens() {
        loadScenes(4);
        controls()->optimizeCheck()->setChecked(true);
        const fs::path out = queueFile("in.gif");
        click(B::SaveGifButton);
        prompts_->confirms.enqueue(true);
        click(B::RemoveAllButton);
        QCOMPARE(gifPage()->count(), 0);

        prompts_->files.enqueue(QString::fromStdString(out.string()));
        QTest::mouseClick(gifPage()->importAsShownButton(), Qt::LeftButton);
        w_->jobs().waitForIdle(); // the import runs as a job
        QVERIFY(prompts_->texts("error").isEmpty());
        QCOMPARE(gifPage()->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(gifPage()->entry(i).offX, 0);
            QCOMPARE(gifPage()->entry(i).offY, 0);
            const std::optional<Raster> f = ws_->readFrame(FrameKind::Animation, gifPage()->entry(i).number);
            QVERIFY(f && f->width() == 48 && f->height() == 32);
            QCOMPARE(f->pixelColor(6 * i + 6, 22), MakeRgb(230, 40, 40)); // the square where it was
            QCOMPARE(f->pixelColor(40, 4), MakeRgb(70, 120, 170));
        }
    }
};

QTEST_MAIN(GifOptimizePageTest)
#include "gif_optimize_page_test.moc"
