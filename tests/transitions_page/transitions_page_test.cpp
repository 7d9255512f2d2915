// The " Transition effect " group and the sample dialog through the real main window,
// offscreen: Add's twelve entries and frame files (checked against end pictures composed
// here by hand and read back with ImageMagick), the cases where Add does nothing, and the
// sample dialog's eleven frames and looping playback.
#include "shell/job_runner.h"
#include "tests/support/scripted_prompts.h"
#include "app/main_window.h"
#include "composer/page/gif_manager_page.h"
#include "core/workspace.h"
#include "tests/support/oracle_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
#include "transitions/effect_list.h"
#include "transitions/generator.h"
#include "transitions/random.h"
#include "transitions/page/picture_box.h"
#include "transitions/page/sample_pictures.h"
#include "transitions/page/transition_sample_dialog.h"
#include "transitions/page/transition_group.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>
#include <cstring>
#include <set>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// With a 24-pixel width, LeftRight step k shows floor(24k / 10) columns. For example, step 3 shows
// 7 columns and step 9 shows 21.
constexpr int kW = 24, kH = 16;
const Rgb kBackground = MakeRgb(10, 20, 30);

// Writes the three bytes of c into pixel (x, y), highest byte first, with no bounds check. The
// caller keeps x and y on the canvas.
void PutColor(Raster& b, int x, int y, Rgb c) {
    std::uint8_t* p = b.scanLine(y) + 3 * x;
    p[0] = std::uint8_t(c >> 16);
    p[1] = std::uint8_t(c >> 8);
    p[2] = std::uint8_t(c);
}

// The canvas in the background colour with `picture` copied in at (ox, oy), clipped,
// pixel by pixel: an end picture made without the program's canvas code.
Raster ComposeByHand(const Raster* picture, int ox, int oy, int W = kW, int H = kH) {
    // Each call starts from a new canvas, so every end picture is built independently of the
    // others.
    Raster c(W, H, PixelFormat::Bgr24);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) PutColor(c, x, y, kBackground);
    // A null picture gives the bare background, which is also what the oracle's backBitmap is made
    // of.
    if (!picture) return c;
    for (int sy = 0; sy < picture->height(); ++sy)
        for (int sx = 0; sx < picture->width(); ++sx) {
            const int x = ox + sx, y = oy + sy;
            // Clipping is done pixel by pixel. An offset such as 999 or -999 therefore just skips
            // every pixel instead of being clamped.
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            // The pixel's three bytes are copied unchanged, so the oracle picture matches the
            // frame byte for byte.
            std::memcpy(c.scanLine(y) + 3 * x, picture->scanLine(sy) + 3 * sx, 3);
        }
    return c;
}

// Packs each pixel's three bytes into one 24-bit key. The set removes duplicates, so its size is
// the number of distinct colours.
std::set<std::uint32_t> Colours(const Raster& b) {
    std::set<std::uint32_t> out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint8_t* p = b.scanLine(y) + 3 * x;
            out.insert(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16);
        }
    return out;
}

} // namespace

// Each test gets a freshly started main window from init, and the window is stopped again in
// cleanup.
class TransitionsUiTest : public test::MainWindowTestBase {
    Q_OBJECT

    TransitionGroupControls* group_ = nullptr;
    // The three frames of the fixture: one reaching past the canvas, one full-height, one small.
    const Raster a_ = test::MakePattern(20, 10, 1), b_ = test::MakePattern(12, kH, 2), c_ = test::MakePattern(8, 8, 3);

    GifManagerPage* page() { return w_->gifManager(); }
    TransitionSampleDialog* form() { return group_->sampleDialog(); }

    // Entries gf0 (a at 5, 5), gf1 (b at 0, 0), gf2 (c at 3, 2) on a kW x kH canvas, with
    // the next animation number at 7 so that the new numbers cannot be mistaken for counts.
    void addThreeEntries() {
        // Rows 0, 1 and 2 get frame numbers 0, 1 and 2, each written to the workspace before the
        // list adopts it.
        const Raster* pictures[] = {&a_, &b_, &c_};
        const int offsets[3][2] = {{5, 5}, {0, 0}, {3, 2}};
        for (int i = 0; i < 3; ++i) {
            ws_->writeFrame(FrameKind::Animation, i, *pictures[i]);
            page()->list().insert(i, page()->list().store().adopt(i));
            page()->list().setOffX(i, offsets[i][0]);
            page()->list().setOffY(i, offsets[i][1]);
        }
        // Moving the next number to 7 means the nine new frames take numbers 7..15, which cannot
        // be confused with row positions or counts.
        page()->list().store().skipTo(7);
        // The canvas size and background set here are the ones ComposeByHand reproduces in the
        // oracles.
        page()->setGlobalSize(kW, kH);
        page()->backgroundSwatch()->setColor(kBackground);
    }
    QStringList labels() {
        QStringList out;
        for (int i = 0; i < page()->frameList()->count(); ++i) out << page()->frameList()->item(i)->text();
        return out;
    }
    // Add, the job it starts, then the frame files written (they are written behind the list).
    void clickAdd() {
        // Add only starts a job. The list and the files are final only after waitForIdle and
        // flush, so every check must follow this helper.
        QTest::mouseClick(group_->addButton(), Qt::LeftButton);
        w_->jobs().waitForIdle();
        page()->list().store().flush();
    }

private slots:
    void init() {
        QVERIFY(startWindow());
        // The main window installed the group; installing again returns the same controls.
        group_ = InstallTransitionGroup(*w_->gifManager(), w_->context());
        QVERIFY(group_);
        w_->pages()->setCurrentIndex(int(PageId::GifManager));
    }
    void cleanup() {
        group_ = nullptr;
        stopWindow();
    }

    void groupControls() {
        // Installing a second time must return the same controls, not add a second group.
        QCOMPARE(InstallTransitionGroup(*page(), w_->context()), group_);
        QCOMPARE(FindTransitionGroup(*page()), group_);
        QCOMPARE(page()->transitionGroup()->title(), QString(" Transition effect "));
        QComboBox* combo = group_->effectCombo();
        QCOMPARE(combo->parentWidget(), page()->transitionGroup());
        // The combo lists 24 effects. Their positions are the effect numbers the data rows below
        // use.
        QCOMPARE(combo->count(), 24);
        const QStringList expected{"CrossDissolve",  "FadeOutIn",      "LeftRight",      "RightLeft",
                                   "UpDown",         "DownUp",         "FromUpLeft",     "FromUpRight",
                                   "FromBottomLeft", "FromBottomRight", "MoveLeftRight1", "MoveLeftRight2",
                                   "MoveRightLeft1", "MoveRightLeft2", "MoveUpDown1",    "MoveUpDown2",
                                   "MoveDownUp1",    "MoveDownUp2",    "RandomPoints",   "RandomBoxes",
                                   "Center1",        "Center2",        "CenterZoom1",    "CenterZoom2"};
        for (int i = 0; i < 24; ++i) QCOMPARE(combo->itemText(i), expected[i]);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->maxVisibleItems(), 20);
        QCOMPARE(group_->sampleButton()->text(), QString("Sample"));
        QCOMPARE(group_->addButton()->text(), QString("Add"));
        QCOMPARE(group_->addButton()->toolTip(),
                 QString("Add the transition effect \nfrom the marked image \nup to the next image"));
        QVERIFY(group_->addButton()->isVisible());
        // The filled group still fits the window at its least size.
        QCOMPARE(w_->size(), QSize(800, 500));
        // The sample dialog exists from the start, hidden.
        QVERIFY(form());
        QVERIFY(!form()->isVisible());
    }

    void addWithFirstMarked_data() {
        QTest::addColumn<int>("effect");
        QTest::addColumn<bool>("secondMissing");
        QTest::newRow("CrossDissolve") << 0 << false;
        QTest::newRow("LeftRight") << 2 << false;
        // The rows pick effects of different kinds: a blend, a wipe, a move, a random one and a
        // zoom, by their combo index.
        QTest::newRow("MoveDownUp2") << 17 << false;
        QTest::newRow("RandomBoxes") << 19 << false;
        QTest::newRow("CenterZoom1") << 22 << false;
        // The frames are held in memory: a frame file deleted behind the list's back changes nothing.
        QTest::newRow("second frame file deleted") << 0 << true;
    }
    void addWithFirstMarked() {
        QFETCH(int, effect);
        QFETCH(bool, secondMissing);
        addThreeEntries();
        // Only the file on disk is removed. The list still holds frame 1 in memory, so every
        // result below is expected to be unchanged.
        if (secondMissing) ws_->deleteFrame(FrameKind::Animation, 1);
        page()->selectRow(0);
        QCOMPARE(page()->selectedIndex(), 0);
        group_->effectCombo()->setCurrentIndex(effect);
        // The seed before Add is kept so the oracle can replay the same random draws for
        // RandomBoxes.
        const std::uint32_t seedBefore = RandomSeed;
        QSignalSpy gauge(w_->gauge(), &QProgressBar::valueChanged);
        QSignalSpy started(&w_->jobs(), &JobRunner::started);

        clickAdd();

        // The marked entry, nine new ones in step order, then the former second and third.
        QCOMPARE(page()->count(), 12);
        // The marked row 0 comes first, then the nine steps under numbers 7..15, then the former
        // rows 1 and 2 under their old numbers.
        QCOMPARE(IntList(page()->list().numbers()),
                 (QList<int>{0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2}));
        // New frames get offset 0 because each step covers the whole canvas. Entry 2 keeps its (3,
        // 2).
        QCOMPARE(IntList(page()->list().offsetsX()), (QList<int>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
        QCOMPARE(IntList(page()->list().offsetsY()), (QList<int>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
        QStringList expected;
        // The labels number rows by position, 1..12, not by frame number.
        for (int i = 1; i <= 12; ++i) expected << QString("Image %1").arg(i);
        QCOMPARE(labels(), expected);
        // 7 + 9 new frames gives 16 as the next number.
        QCOMPARE(page()->list().nextNumber(), 16);
        QCOMPARE(page()->selectedIndex(), 0);
        QVERIFY(prompts_->asked.isEmpty());

        // A job of its own with its progress in the status bar, not the gauge; one undo step.
        QCOMPARE(started.count(), 1);
        QCOMPARE(started[0][0].toString(), QString("Inserting transition"));
        QCOMPARE(w_->jobs().lastOutcome(), JobOutcome::Done);
        QVERIFY(gauge.isEmpty());
        QVERIFY(!w_->gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w_->undoStack()->undoText(), QString("Insert transition"));

        // The expected steps, from end pictures composed by hand.
        const Raster from = ComposeByHand(&a_, 5, 5);
        const Raster to = ComposeByHand(&b_, 0, 0);
        TransitionScratch oracle;
        oracle.fromBitmap = from;
        oracle.toBitmap = to;
        oracle.backBitmap = ComposeByHand(nullptr, 0, 0);
        // The oracle's mix starts as the from picture, matching what ComposeTransitionEnds leaves.
        oracle.mixBitmap = from;
        const std::uint32_t seedAfter = RandomSeed;
        // Rewinding the seed lets the oracle draw the same random numbers that the Add job drew.
        RandomSeed = seedBefore;
        std::vector<Raster> steps;
        RenderTransitionSteps(oracle, effect, [&](int, const Raster& m) { steps.push_back(m); });
        // The oracle must use exactly as many draws as the job did, so the seed ends in the same
        // place.
        QCOMPARE(RandomSeed, seedAfter);
        QCOMPARE(int(steps.size()), 9);

        for (int k = 1; k <= 9; ++k) {
            // Step k is stored under frame number 6 + k, which covers 7..15.
            const std::optional<Raster> frame = ws_->readFrame(FrameKind::Animation, 6 + k);
            QVERIFY(frame);
            QCOMPARE(frame->width(), kW);
            QCOMPARE(frame->height(), kH);
            QCOMPARE(frame->pixelFormat(), PixelFormat::Bgr24);
            QVERIFY2(frame->samePixels(steps[std::size_t(k - 1)]), qPrintable(QString("step %1").arg(k)));
            if (effect == int(TransitionEffect::LeftRight)) {
                // Worked by hand: step k shows the first floor(k * 24 / 10) columns of the second picture.
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        QCOMPARE(frame->pixelColor(x, y), (x < k * kW / 10 ? to : from).pixelColor(x, y));
            }
        }
        // The stored file of the first new frame is a 24-bit BMP of the canvas size, as
        // ImageMagick and the header's bit count field see it.
        const fs::path stored = ws_->storedName(FrameKind::Animation, 7);
        const std::vector<std::uint8_t> bytes = test::ReadAll(stored);
        QVERIFY(bytes.size() > 30);
        // Bytes 28 and 29 of a BMP file hold the bits-per-pixel field, little-endian.
        QCOMPARE(int(bytes[28] | bytes[29] << 8), 24);
        // A run under CI must have ImageMagick. Elsewhere the identify check is skipped when the
        // tool is missing.
        QVERIFY2(test::HaveTool("identify") || !test::OnCi(), "ImageMagick is required under CI=true");
        if (test::HaveTool("identify")) {
            std::string out;
            // The BMP: prefix makes identify read the file as BMP whatever its name.
            QCOMPARE(test::run("identify -format '%w %h %m' BMP:" + test::Quote(stored) + " 2>/dev/null", &out), 0);
            QCOMPARE(QString::fromStdString(out).trimmed(), QString("24 16 BMP3"));
        }
        // The existing frame files keep their names.
        for (int n : {0, 2}) QVERIFY(ws_->exists(FrameKind::Animation, n));
    }

    void effectIsTheOneShownWhenAddIsPressed() {
        // The list changes while the job runs: every step keeps the effect Add was pressed with.
        addThreeEntries();
        page()->selectRow(0);
        QComboBox* combo = group_->effectCombo();
        combo->setCurrentIndex(int(TransitionEffect::UpDown));
        // Once the job has started, the combo jumps to Center2. The frames below match only if the
        // job took UpDown from the moment Add was pressed.
        connect(&w_->jobs(), &JobRunner::started, combo, [combo] { combo->setCurrentIndex(int(TransitionEffect::Center2)); });
        clickAdd();
        QCOMPARE(page()->count(), 12);

        TransitionScratch oracle;
        oracle.fromBitmap = ComposeByHand(&a_, 5, 5);
        oracle.toBitmap = ComposeByHand(&b_, 0, 0);
        oracle.backBitmap = ComposeByHand(nullptr, 0, 0);
        oracle.mixBitmap = oracle.fromBitmap;
        std::vector<Raster> steps;
        RenderTransitionSteps(oracle, int(TransitionEffect::UpDown), [&](int, const Raster& m) { steps.push_back(m); });
        for (int k = 1; k <= 9; ++k)
            QVERIFY2(ws_->readFrame(FrameKind::Animation, 6 + k)->samePixels(steps[std::size_t(k - 1)]),
                     qPrintable(QString("step %1").arg(k)));
    }

    // Cancel while the steps are rendered leaves the list, its numbers and the undo
    // history as they were; done, undo takes the nine frames out in one step.
    void cancelLeavesTheListAndUndoTakesTheStepsOut() {
        addThreeEntries();
        // A 1920 x 1080 canvas keeps the job running long enough for a cancel to land during
        // rendering.
        page()->setGlobalSize(1920, 1080); // steps that take a while
        page()->selectRow(0);
        const QList<int> numbers = IntList(page()->list().numbers());
        const QStringList shown = labels();
        const int next = page()->list().nextNumber();
        const int undoCount = w_->undoStack()->count();
        // Cancel on the first progress report. The queued cancel on started is a second route in
        // case no progress arrives first.
        auto c = connect(&w_->jobs(), &JobRunner::progressChanged, &w_->jobs(), &JobRunner::cancel);
        connect(&w_->jobs(), &JobRunner::started, &w_->jobs(), &JobRunner::cancel, Qt::QueuedConnection);
        clickAdd();
        // The progress link is cut here so the second Add below runs to the end.
        disconnect(c);
        QCOMPARE(w_->jobs().lastOutcome(), JobOutcome::Cancelled);
        QCOMPARE(IntList(page()->list().numbers()), numbers);
        QCOMPARE(labels(), shown);
        QCOMPARE(page()->list().nextNumber(), next);
        QCOMPARE(w_->undoStack()->count(), undoCount);
        QVERIFY(prompts_->asked.isEmpty());

        // The queued cancel on started has to be removed as well before the second Add.
        disconnect(&w_->jobs(), &JobRunner::started, &w_->jobs(), &JobRunner::cancel);
        page()->setGlobalSize(kW, kH);
        const QList<int> beforeAdd = IntList(page()->list().numbers());
        clickAdd();
        QCOMPARE(page()->count(), 12);
        // One undo takes out all nine frames and brings back the numbers and labels from before
        // Add.
        w_->undoStack()->undo();
        QCOMPARE(IntList(page()->list().numbers()), beforeAdd);
        QCOMPARE(labels(), shown);
        // Redo puts the nine frames back, giving twelve rows again.
        w_->undoStack()->redo();
        QCOMPARE(page()->count(), 12);
    }

    void addOnOddCanvases_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("offX");
        QTest::addColumn<int>("offY");
        QTest::addColumn<int>("effect");
        // The 20 x 10 frame at (-3, -3) covers the single canvas pixel with its pixel (3, 3).
        QTest::newRow("1 x 1, first frame off to the upper left") << 1 << 1 << -3 << -3 << 13;
        // At (999, -999) the first frame misses the canvas, so its end picture is the bare
        // background.
        QTest::newRow("7 x 3, first frame off to the right") << 7 << 3 << 999 << -999 << 16;
        // At (-5, 40) the frame covers columns 0..14 and rows 40..49 of the 101 x 51 canvas.
        QTest::newRow("101 x 51, first frame hanging off the bottom") << 101 << 51 << -5 << 40 << 23;
    }
    void addOnOddCanvases() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, offX);
        QFETCH(int, offY);
        QFETCH(int, effect);
        addThreeEntries();
        page()->list().setOffX(0, offX);
        page()->list().setOffY(0, offY);
        page()->setGlobalSize(width, height);
        page()->selectRow(0);
        group_->effectCombo()->setCurrentIndex(effect);
        clickAdd();
        QVERIFY(prompts_->asked.isEmpty());
        QCOMPARE(page()->count(), 12);

        TransitionScratch oracle;
        // The oracle uses the same odd canvas and offsets, so clipping is checked against
        // pixel-by-pixel composing.
        oracle.fromBitmap = ComposeByHand(&a_, offX, offY, width, height);
        oracle.toBitmap = ComposeByHand(&b_, 0, 0, width, height);
        oracle.backBitmap = ComposeByHand(nullptr, 0, 0, width, height);
        oracle.mixBitmap = oracle.fromBitmap;
        std::vector<Raster> steps;
        RenderTransitionSteps(oracle, effect, [&](int, const Raster& m) { steps.push_back(m); });
        for (int k = 1; k <= 9; ++k) {
            const std::optional<Raster> frame = ws_->readFrame(FrameKind::Animation, 6 + k);
            QVERIFY(frame);
            QCOMPARE(QSize(frame->width(), frame->height()), QSize(width, height));
            QVERIFY2(frame->samePixels(steps[std::size_t(k - 1)]), qPrintable(QString("step %1").arg(k)));
        }
    }

    void addDoesNothing_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("marked");
        QTest::addColumn<int>("width");
        // Marking the last entry leaves no next image, so there is nothing to transition to.
        QTest::newRow("last entry marked") << 3 << 2 << kW;
        QTest::newRow("no entry marked") << 3 << -1 << kW;
        QTest::newRow("empty list") << 0 << -1 << kW;
        // A canvas of width 0 with a marked first entry must also add nothing.
        QTest::newRow("canvas of width 0") << 3 << 0 << 0;
    }
    void addDoesNothing() {
        QFETCH(int, entries);
        QFETCH(int, marked);
        QFETCH(int, width);
        if (entries) addThreeEntries();
        page()->setGlobalSize(width, kH);
        if (marked >= 0) {
            page()->selectRow(marked);
        } else {
            // Clearing both the selection and the current row is what brings selectedIndex to -1.
            page()->frameList()->clearSelection();
            page()->frameList()->setCurrentRow(-1);
        }
        QCOMPARE(page()->selectedIndex(), marked);
        const QList<int> numbers = IntList(page()->list().numbers());
        const QStringList shown = labels();
        const int next = page()->list().nextNumber();
        QSignalSpy gauge(w_->gauge(), &QProgressBar::valueChanged);

        clickAdd();

        QCOMPARE(IntList(page()->list().numbers()), numbers);
        QCOMPARE(labels(), shown);
        QCOMPARE(page()->list().nextNumber(), next);
        // No file may be written under the next number, not even one left behind without a list
        // entry.
        QVERIFY(!ws_->exists(FrameKind::Animation, next));
        QVERIFY(prompts_->asked.isEmpty());
        // The gauge must not move, which shows no work was started.
        QCOMPARE(gauge.count(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    void samplePictures() {
        const Raster first = FirstSamplePicture(), second = SecondSamplePicture();
        for (const Raster* b : {&first, &second}) {
            QCOMPARE(b->width(), 150);
            QCOMPARE(b->height(), 109);
            QCOMPARE(b->pixelFormat(), PixelFormat::Bgr24);
            const std::size_t colours = Colours(*b).size();
            // Each sample picture must have between 12 and 256 colours.
            QVERIFY2(colours >= 12 && colours <= 256, qPrintable(QString::number(colours)));
        }
        // Distinct nearly everywhere, so every effect shows.
        int same = 0;
        for (int y = 0; y < 109; ++y)
            for (int x = 0; x < 150; ++x) same += first.pixelColor(x, y) == second.pixelColor(x, y);
        // Fewer than 150 * 109 / 20 = 817 pixels may match, so that every effect changes nearly
        // the whole picture.
        QVERIFY2(same < 150 * 109 / 20, qPrintable(QString::number(same)));
    }

    void sampleDialogAtStart() {
        TransitionSampleDialog* f = form();
        QCOMPARE(f->windowTitle(), QString("Transition effect (sample)"));
        // The dialog is fixed at 352 x 326: its least and most sizes are equal.
        QCOMPARE(f->size(), QSize(352, 326));
        QCOMPARE(f->minimumSize(), f->maximumSize());
        QCOMPARE(f->effectCombo()->count(), 24);
        for (int i = 0; i < 24; ++i) QCOMPARE(f->effectCombo()->itemText(i), group_->effectCombo()->itemText(i));
        QCOMPARE(f->effectCombo()->currentText(), QString("CrossDissolve"));
        QCOMPARE(f->effectCombo()->maxVisibleItems(), 20);
        // Playback advances one frame every 200 ms once Start is pressed.
        QCOMPARE(f->playbackTimer().interval(), 200);
        QVERIFY(!f->playbackTimer().isActive());
        QCOMPARE(f->startButton()->text(), QString("Start"));
        QCOMPARE(f->cancelButton()->text(), QString("Cancel"));
        QVERIFY(f->firstImage()->picture().samePixels(FirstSamplePicture()));
        QVERIFY(f->secondImage()->picture().samePixels(SecondSamplePicture()));
        QCOMPARE(f->resultPicture()->size(), QSize(150, 109));
        // The two effect lists are independent of each other.
        f->effectCombo()->setCurrentIndex(5);
        QCOMPARE(group_->effectCombo()->currentIndex(), 0);
        group_->effectCombo()->setCurrentIndex(9);
        QCOMPARE(f->effectCombo()->currentIndex(), 5);
    }

    void sampleStartPlaysElevenFrames_data() {
        QTest::addColumn<int>("effect");
        QTest::newRow("CrossDissolve") << 0;
        QTest::newRow("LeftRight over a stale step picture") << 2;
        QTest::newRow("MoveUpDown1") << 14;
        QTest::newRow("RandomPoints") << 18;
    }
    void sampleStartPlaysElevenFrames() {
        QFETCH(int, effect);
        TransitionSampleDialog* f = form();
        // What an earlier generator run left in the scratch pictures must not show.
        w_->state().mixBitmap = Raster(150, 109, PixelFormat::Bgr24);
        f->show();
        f->effectCombo()->setCurrentIndex(effect);
        const std::uint32_t seedBefore = RandomSeed;
        QTest::mouseClick(f->startButton(), Qt::LeftButton);
        // Start renders all frames at once and then starts the timer at index 0.
        QVERIFY(f->playbackTimer().isActive());
        QCOMPARE(f->playbackIndex(), 0);

        const Raster first = FirstSamplePicture(), second = SecondSamplePicture();
        // The oracle starts from empty scratch pictures. Equal frames show that the stale shared
        // mix picture did not leak into them.
        TransitionScratch oracle;
        const std::uint32_t seedAfter = RandomSeed;
        RandomSeed = seedBefore;
        std::vector<Raster> steps;
        RenderTransitionSample(oracle, first, second, effect, [&](int, const Raster& m) { steps.push_back(m); });
        QCOMPARE(RandomSeed, seedAfter);
        QCOMPARE(int(steps.size()), 11);
        for (int k = 0; k <= 10; ++k)
            QVERIFY2(f->frame(k).samePixels(steps[std::size_t(k)]), qPrintable(QString("frame %1").arg(k)));
        // RandomPoints may end short of the second picture, so only the other effects are held to
        // exact end frames.
        if (effect != int(TransitionEffect::RandomPoints)) {
            QVERIFY(f->frame(0).samePixels(first));
            QVERIFY(f->frame(10).samePixels(second));
        }
        // Frame 1 must differ from frame 0, so each effect visibly starts at step 1.
        QVERIFY(!f->frame(1).samePixels(f->frame(0)));
        // The scratch pictures are left at the sample's size with its last step.
        QVERIFY(w_->state().mixBitmap.samePixels(f->frame(10)));
        QCOMPARE(w_->state().backBitmap.pixelColor(75, 54), Rgb(0x00FFFFFF));

        // Frames 0..10, then 0 again.
        for (int i = 0; i < 13; ++i) {
            f->timerTick();
            QVERIFY2(f->resultPicture()->picture().samePixels(f->frame(i % 11)), qPrintable(QString("tick %1").arg(i)));
            QCOMPARE(f->playbackIndex(), (i + 1) % 11);
        }
        f->reject();
    }

    void playbackRunsOnTheTimerUntilClosed() {
        TransitionSampleDialog* f = form();
        f->show();
        f->effectCombo()->setCurrentIndex(3);
        QTest::mouseClick(f->startButton(), Qt::LeftButton);
        QSignalSpy ticks(&f->playbackTimer(), &QTimer::timeout);
        // The first timeout is expected within 2000 ms, which is well over the 200 ms interval.
        QVERIFY(ticks.wait(2000));
        QVERIFY(f->resultPicture()->picture().samePixels(f->frame(0)));
        QCOMPARE(f->playbackIndex(), 1);

        // Cancel hides the dialog, stops the timer and drops the frames to 1-pixel-wide pictures.
        QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
        QVERIFY(!f->isVisible());
        QVERIFY(!f->playbackTimer().isActive());
        for (int k = 0; k <= 10; ++k) QCOMPARE(f->frame(k).width(), 1);
        // Reopened: idle, the result pane as last drawn, the effect kept.
        const Raster shown = f->resultPicture()->picture();
        f->show();
        QVERIFY(!f->playbackTimer().isActive());
        QVERIFY(f->resultPicture()->picture().samePixels(shown));
        QCOMPARE(f->effectCombo()->currentIndex(), 3);
        f->reject();
    }

    void sampleButtonShowsTheDialogModally() {
        TransitionSampleDialog* f = form();
        bool sawModal = false, played = false;
        // This zero-delay timer runs inside the modal loop that the Sample click opens. Clicking
        // Cancel there ends that loop, so the click below returns.
        QTimer::singleShot(0, f, [&] {
            sawModal = f->isVisible() && f->isModal();
            QTest::mouseClick(f->startButton(), Qt::LeftButton);
            played = f->playbackTimer().isActive();
            QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
        });
        // The click returns only after the dialog has closed, so the checks below see its final
        // state.
        QTest::mouseClick(group_->sampleButton(), Qt::LeftButton);
        QVERIFY(sawModal);
        QVERIFY(played);
        QVERIFY(!f->isVisible());
        QVERIFY(!f->playbackTimer().isActive());
        // Nothing in the list or the workspace changed.
        QCOMPARE(page()->count(), 0);
        QCOMPARE(page()->list().nextNumber(), 0);
    }
};

// The test main creates the application that the offscreen window needs and runs every private
// slot as a test.
QTEST_MAIN(TransitionsUiTest)
#include "transitions_page_test.moc"
