// The timeline's commands driven through the real main window: every operation on the
// selected frames undone and redone (pictures and delays), delays set for a selection and
// written by Save GIF as giflib reads them, captions through the real dialog, and
// projects going from the window to kelvora-cli and back; a damaged project changes nothing.
#include "tests/composer/gif_oracle.h"
#include "tests/support/gif_page_fixture.h"
#include "tests/support/oracle_tools.h"

#include "app/main_actions.h"
#include "shell/thumbnail_view.h"
#include "editing/page/geometry_tools.h"
#include "editing/page/images_manager_page.h"
#include "timeline/page/caption_dialog.h"
#include "timeline/page/timeline_commands.h"
#include "timeline/project_file.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QUndoStack>
#include <QtTest>

namespace fs = std::filesystem;

namespace kv {

namespace {

// Every test frame is 40×30, and the canvas is set to that size in fill().
constexpr int kW = 40, kH = 30;

Raster Frame(int key) { return test::MakeAnimationFrame(kW, kH, key); }

// The key of the test frame a picture shows, or -1.
int KeyOf(const Raster& picture) {
    // Searches the first 16 test frames for a pixel-exact match. An edited picture (flipped or
    // captioned) matches none and gives -1.
    for (int k = 0; k < 16; ++k)
        if (picture.samePixels(Frame(k))) return k;
    return -1;
}

} // namespace

class TimelineWindowTest : public test::GifPageTestBase {
    Q_OBJECT

    AnimationModel& model() { return gifPage()->model(); }
    // Actions are looked up by object name in the window's menus.
    QAction* action(const char* name) { return w_->menus().action(QLatin1String(name)); }

    // The list as frames of `keys` with delays 100, 200, ... (or `delays`), none selected.
    void fill(const QList<int>& keys, const QList<int>& delays = {}) {
        // Each picture is added to the store, then appended at offset (0, 0) with a delay of
        // 100·(i+1), for example 100, 200, 300 for three frames.
        for (int i = 0; i < keys.size(); ++i)
            model().append(model().store().add(Frame(keys[i])), 0, 0, delays.isEmpty() ? 100 * (i + 1) : delays[i]);
        model().setCanvasSize(kW, kH);
        // The selection is cleared so that an operation run with no rows selected applies to every
        // frame.
        gifPage()->frameList()->clearSelection();
    }
    QList<int> keys() {
        QList<int> out;
        for (int i = 0; i < model().count(); ++i) out << KeyOf(*model().picture(i));
        return out;
    }
    QList<int> delays() { return IntList(model().delays()); }
    // enablingTick updates the enabled states before the check. After trigger, waiting for the
    // jobs to go idle makes the result visible to the comparisons that follow.
    void run(QAction* a) {
        w_->enablingTick();
        QVERIFY(a->isEnabled());
        a->trigger();
        w_->jobs().waitForIdle();
    }

private slots:
    // Each test function gets a freshly started window, which cleanup stops.
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    // The actions follow the list and the jobs without the enabling timer.
    void actionsFollowTheList() {
        // With an empty list, Reverse and Save Project are disabled, while Open Project and Insert
        // Title stay enabled.
        QVERIFY(!action("actionReverse")->isEnabled());
        QVERIFY(!action("actionSaveProject")->isEnabled());
        QVERIFY(action("actionOpenProject")->isEnabled() && action("actionInsertTitle")->isEnabled());
        fill({0, 1});
        QVERIFY(action("actionReverse")->isEnabled() && action("actionSaveProject")->isEnabled());
        // The list's context menu holds them too.
        QVERIFY(w_->menus().timeline()->contextMenu()->actions().contains(action("actionReverse")));
        QCOMPARE(gifPage()->frameList()->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    // Traces: reversing rows 1 and 3 swaps only them, and the delays move with their pictures.
    // Duplicate inserts the copy after row 2 and selects it (row 3). Speed ×2 on rows 3 and 4
    // gives 400→200 and 500→250. An answer of 5 ms is stored as 20. Removing duplicates sums each
    // run (100+200=300, 300+400+500=1200) and counts the 3 removed frames. Moving rows 0 and 1
    // down puts them after row 2, with the selection following to rows 1 and 2.
    void operationIsUndoneAndRedone_data() {
        QTest::addColumn<QList<int>>("start");      // keys of the frames, delays 100, 200, ...
        QTest::addColumn<QList<int>>("selection");  // rows selected (none: every frame)
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<double>("number");         // the answer to a number question (-1: none asked)
        QTest::addColumn<QString>("undoText");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<QList<int>>("selected");   // rows selected afterwards
        const QList<int> five{0, 1, 2, 3, 4};
        QTest::newRow("reverse all") << five << QList<int>{} << "actionReverse" << -1.0 << "Reverse 5 frames"
                                     << QList<int>{4, 3, 2, 1, 0} << QList<int>{500, 400, 300, 200, 100} << QList<int>{};
        QTest::newRow("reverse two") << five << QList<int>{1, 3} << "actionReverse" << -1.0 << "Reverse 2 frames"
                                     << QList<int>{0, 3, 2, 1, 4} << QList<int>{100, 400, 300, 200, 500}
                                     << QList<int>{1, 3};
        QTest::newRow("duplicate") << five << QList<int>{2} << "actionDuplicateFrames" << -1.0 << "Duplicate 1 frame"
                                   << QList<int>{0, 1, 2, 2, 3, 4} << QList<int>{100, 200, 300, 300, 400, 500}
                                   << QList<int>{3};
        QTest::newRow("delete") << five << QList<int>{0, 4} << "actionDeleteFrames" << -1.0 << "Delete 2 frames"
                                << QList<int>{1, 2, 3} << QList<int>{200, 300, 400} << QList<int>{};
        QTest::newRow("delete key on two") << five << QList<int>{1, 2} << "actionDelete" << -1.0 << "Delete 2 frames"
                                           << QList<int>{0, 3, 4} << QList<int>{100, 400, 500} << QList<int>{};
        QTest::newRow("yoyo") << QList<int>{0, 1, 2, 3} << QList<int>{} << "actionYoyo" << -1.0 << "Yoyo 4 frames"
                              << QList<int>{0, 1, 2, 3, 2, 1} << QList<int>{100, 200, 300, 400, 300, 200} << QList<int>{};
        QTest::newRow("keep every 2nd") << five << QList<int>{} << "actionKeepEvery" << 2.0
                                        << "Keep 1 in 2 of 5 frames" << QList<int>{0, 2, 4}
                                        << QList<int>{300, 700, 500} << QList<int>{};
        QTest::newRow("speed x2") << five << QList<int>{3, 4} << "actionChangeSpeed" << 2.0
                                  << "Change the speed of 2 frames" << five << QList<int>{100, 200, 300, 200, 250}
                                  << QList<int>{3, 4};
        QTest::newRow("delay below the shortest") << five << QList<int>{1, 2} << "actionSetDelay" << 5.0
                                                  << "Set the delay of 2 frames" << five
                                                  << QList<int>{100, 20, 20, 400, 500} << QList<int>{1, 2};
        QTest::newRow("remove duplicates") << QList<int>{0, 0, 1, 1, 1} << QList<int>{} << "actionRemoveDuplicates"
                                           << 0.0 << "Remove 3 duplicate frames" << QList<int>{0, 1}
                                           << QList<int>{300, 1200} << QList<int>{};
        QTest::newRow("move two down") << five << QList<int>{0, 1} << "actionMoveDown" << -1.0 << "Move 2 frames down"
                                       << QList<int>{2, 0, 1, 3, 4} << QList<int>{300, 100, 200, 400, 500}
                                       << QList<int>{1, 2};
    }
    void operationIsUndoneAndRedone() {
        QFETCH(QList<int>, start);
        QFETCH(QList<int>, selection);
        QFETCH(QString, actionName);
        QFETCH(double, number);
        QFETCH(QString, undoText);
        fill(start);
        w_->pages()->setCurrentWidget(gifPage());
        const QList<int> keysBefore = keys(), delaysBefore = delays();
        gifPage()->selectRows({selection.begin(), selection.end()});
        // A number is queued only for actions that ask for one. A confirmation is always queued,
        // in case the action asks first.
        if (number >= 0) prompts_->numbers.enqueue(number);
        prompts_->confirms.enqueue(true);
        run(w_->menus().action(actionName));
        QTEST(keys(), "keys");
        QTEST(delays(), "delays");
        QTEST(IntList(gifPage()->selectedRows()), "selected");
        // The undo step's text names the operation and its frame count, and the Undo action shows
        // it after "&Undo ".
        QCOMPARE(w_->undoStack()->undoText(), undoText);
        QCOMPARE(action("actionUndo")->text(), QStringLiteral("&Undo ") + undoText);
        const QList<int> keysAfter = keys(), delaysAfter = delays();
        // Undo must restore the starting pictures and delays, and redo must reproduce the result
        // exactly.
        w_->undoStack()->undo();
        QCOMPARE(keys(), keysBefore);
        QCOMPARE(delays(), delaysBefore);
        w_->undoStack()->redo();
        QCOMPARE(keys(), keysAfter);
        QCOMPARE(delays(), delaysAfter);
    }

    // A drop inside the list moves the selected rows before the row under the mouse.
    void droppedRowsMoveThere() {
        fill({0, 1, 2, 3, 4});
        gifPage()->selectRows({3, 4});
        // Rows 3 and 4 move before row 1, giving 0, 3, 4, 1, 2. This is a move step without "down"
        // in its text.
        gifPage()->moveSelectedTo(1);
        QCOMPARE(keys(), (QList<int>{0, 3, 4, 1, 2}));
        QCOMPARE(w_->undoStack()->undoText(), QStringLiteral("Move 2 frames"));
        w_->undoStack()->undo();
        QCOMPARE(keys(), (QList<int>{0, 1, 2, 3, 4}));
    }

    // Delays set for a selection and typed in place reach the GIF as giflib reads it.
    void entryDelaysReachTheGif() {
        fill({0, 1, 2, 3, 4});
        gifPage()->selectRows({1, 3});
        // Rows 1 and 3 get 70 ms, replacing 200 and 400.
        prompts_->numbers.enqueue(70);
        run(action("actionSetDelay"));
        // In place: the row's spin field, committed as Return commits it.
        QListWidget* list = gifPage()->frameList();
        list->clearSelection();
        // Only row 4 is selected before editing in place, so the typed delay affects that single
        // frame.
        list->setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
        list->editItem(list->item(4));
        auto* field = list->findChild<QSpinBox*>(QStringLiteral("entryDelayField"));
        QVERIFY(field);
        QVERIFY(!field->accessibleName().isEmpty());
        field->setValue(1230);
        // Return commits the spin field. QTRY_COMPARE polls because the commit may arrive through
        // the event loop after keyClick returns.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(delays(), (QList<int>{100, 70, 300, 70, 1230}));
        QCOMPARE(w_->undoStack()->undoText(), QStringLiteral("Set the delay of 1 frame"));
        // The common delay field still reads 500 after the in-place edit to 1230.
        QCOMPARE(gifPage()->delayField()->text(), QStringLiteral("500")); // the common field keeps its meaning
        // `out` is the path queued for the save's file question, which is then read back with
        // giflib.
        const fs::path out = queueFile("delays.gif");
        click(GifManagerPage::SaveGifButton);
        const test::DecodedGif gif = test::DecodeWithGiflib(out);
        QVERIFY2(gif.ok, gif.error.c_str());
        QList<int> hundredths;
        for (const test::DecodedFrame& f : gif.frames) hundredths << f.delay;
        // 100, 70, 300, 70 and 1230 ms are 10, 7, 30, 7 and 123 hundredths in the file.
        QCOMPARE(hundredths, (QList<int>{10, 7, 30, 7, 123}));
    }

    // The images manager's edit and a caption change the selected frames only, undoably.
    void editAndCaptionChangeTheSelectedFrames() {
        if (QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family() != QStringLiteral("DejaVu Sans"))
            QSKIP("DejaVu Sans is missing (apt-get install fonts-dejavu-core)");
        fill({0, 1, 2});
        ImagesManagerPage* images = w_->imagesManager();
        // A horizontal flip is chosen in the images manager, then applied to row 1 only.
        images->selectTool(EditTool::Flip);
        images->flipTool()->choiceButton(FlipTool::Horizontal)->setChecked(true);
        gifPage()->selectRows({1});
        run(action("actionApplyEditToFrames"));
        const Raster original = Frame(1), &flipped = *model().picture(1);
        bool mirrored = flipped.width() == kW && flipped.height() == kH;
        for (int y = 0; y < kH && mirrored; ++y)
            for (int x = 0; x < kW; ++x) mirrored = mirrored && flipped.pixelColor(x, y) == original.pixelColor(kW - 1 - x, y);
        QVERIFY(mirrored);
        // The flipped frame matches no test frame, and its 200 ms delay is kept.
        QCOMPARE(keys(), (QList<int>{0, -1, 2}));
        QCOMPARE(model().at(1).delayMs, 200);
        w_->undoStack()->undo();
        QCOMPARE(keys(), (QList<int>{0, 1, 2}));

        // The real dialog: text typed, OK pressed.
        gifPage()->selectRows({0, 2});
        CaptionStyle used;
        // The action opens the dialog modally and blocks. A zero-time single shot runs once the
        // dialog's event loop is turning, types the text, records the style in use, then presses
        // OK.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<CaptionDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QTest::keyClicks(dialog->textField(), QStringLiteral("Hi"));
            used = dialog->request().style;
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        run(action("actionAddCaption"));
        for (int i : {0, 2}) {
            // Each captioned frame must equal its original with the recorded style drawn on it,
            // while row 1 keeps key 1.
            Raster want = Frame(i);
            DrawCaption(want, used);
            QVERIFY(model().picture(i)->samePixels(want));
        }
        QCOMPARE(keys(), (QList<int>{-1, 1, -1}));
        QCOMPARE(w_->undoStack()->undoText(), QStringLiteral("Caption 2 frames"));
        w_->undoStack()->undo();
        QCOMPARE(keys(), (QList<int>{0, 1, 2}));
        w_->undoStack()->redo();
        QCOMPARE(keys(), (QList<int>{-1, 1, -1}));

        // A title frame goes before the selected frame with its own delay.
        gifPage()->selectRows({1});
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<CaptionDialog*>(QApplication::activeModalWidget());
            // Opened through Insert Title, the dialog starts with the title-frame box already
            // checked.
            QVERIFY(dialog && dialog->titleFrameBox()->isChecked());
            dialog->textField()->setText(QStringLiteral("Title"));
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        run(action("actionInsertTitle"));
        QCOMPARE(model().count(), 4);
        // The title frame is inserted at row 1, before the selected frame, with a 2000 ms delay
        // and the canvas width.
        QCOMPARE(model().at(1).delayMs, 2000);
        QCOMPARE(model().picture(1)->width(), kW);
        QCOMPARE(w_->undoStack()->undoText(), QStringLiteral("Insert title frame"));
        w_->undoStack()->undo();
        QCOMPARE(model().count(), 3);
    }

    // A project the window saves is what kelvora-cli reads: the same pictures and delays.
    void projectFromTheWindowOpensInTheCli() {
        fill({0, 1, 2}, {100, 250, 70});
        queueFile("work"); // the extension is added
        run(action("actionSaveProject"));
        // The save adds the .kelvora extension to the queued name "work".
        QVERIFY(fs::exists(dir_->path() / "work.kelvora"));
        const fs::path frames = dir_->path() / "frames";
        const std::string cli = KV_CLI;
        QCOMPARE(test::run(cli + " export --format png -o " + test::Quote(frames) + " " +
                           test::Quote(dir_->path() / "work.kelvora")),
                 0);
        for (int i = 0; i < 3; ++i) {
            const QImage png(QString::fromStdString((frames / ("Image00" + std::to_string(i + 1) + ".png")).string()));
            QVERIFY(!png.isNull());
            // Both images are converted to RGB888, so only the pixels are compared, not the QImage
            // formats.
            const QImage want = ToQImage(Frame(i)).convertToFormat(QImage::Format_RGB888);
            QCOMPARE(png.convertToFormat(QImage::Format_RGB888), want);
        }
        const fs::path gif = dir_->path() / "work.gif";
        QCOMPARE(test::run(cli + " gif -o " + test::Quote(gif) + " " + test::Quote(dir_->path() / "work.kelvora")), 0);
        const test::DecodedGif decoded = test::DecodeWithGiflib(gif);
        QVERIFY2(decoded.ok, decoded.error.c_str());
        QList<int> hundredths;
        for (const test::DecodedFrame& f : decoded.frames) hundredths << f.delay;
        // 100, 250 and 70 ms read back as 10, 25 and 7 hundredths.
        QCOMPARE(hundredths, (QList<int>{10, 25, 7}));
    }

    // A project kelvora-cli writes opens in the window: the pictures, delays and canvas,
    // undoably; a list with frames asks first.
    void projectFromTheCliOpensInTheWindow() {
        std::vector<fs::path> pictures;
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(dir_->path() / ("p" + std::to_string(i) + ".png"));
            // Frames 3, 4 and 5 are saved as PNGs, so they are distinct from frame 0, which is
            // already in the list.
            QVERIFY(ToQImage(Frame(i + 3)).save(QString::fromStdString(pictures.back().string())));
        }
        const fs::path project = dir_->path() / "cli.kelvora";
        QCOMPARE(test::run(std::string(KV_CLI) + " project -o " + test::Quote(project) + " --delays 120,30,990 " +
                           test::Quote(pictures[0]) + " " + test::Quote(pictures[1]) + " " + test::Quote(pictures[2])),
                 0);
        // The list already holds a frame, so opening a project asks how to combine them; choice 1
        // adds the project's frames after the existing ones.
        fill({0});
        prompts_->files.enqueue(QString::fromStdString(project.string()));
        prompts_->choices.enqueue(1); // add after the frames there
        run(action("actionOpenProject"));
        // Exactly one "choose" question must have been asked.
        QCOMPARE(prompts_->texts(QStringLiteral("choose")).size(), 1);
        QCOMPARE(keys(), (QList<int>{0, 3, 4, 5}));
        QCOMPARE(delays(), (QList<int>{100, 120, 30, 990}));
        QCOMPARE(w_->undoStack()->undoText(), QStringLiteral("Open project"));
        w_->undoStack()->undo();
        QCOMPARE(keys(), (QList<int>{0}));
    }

    void damagedProjectChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The bytes start with a zip signature followed by plain text.
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04 this is no zip at all");
        // An empty byte array marks the case where a real saved project is cut in half.
        QTest::newRow("project cut in half") << QByteArray();
    }
    void damagedProjectChangesNothing() {
        QFETCH(QByteArray, bytes);
        fill({0, 1});
        const fs::path bad = dir_->path() / "bad.kelvora";
        if (bytes.isEmpty()) { // a real project cut in half
            const fs::path good = queueFile("good.kelvora");
            run(action("actionSaveProject"));
            std::vector<std::uint8_t> all = test::ReadAll(good);
            // Keeping half the bytes of a real save gives a file that starts like a valid project
            // but is truncated.
            all.resize(all.size() / 2);
            test::WriteAll(bad, all);
        } else {
            test::WriteAll(bad, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
        // The undo step count is recorded so the test can check that a failed open adds no step.
        const int steps = w_->undoStack()->count();
        prompts_->files.enqueue(QString::fromStdString(bad.string()));
        prompts_->choices.enqueue(0); // replace
        run(action("actionOpenProject"));
        // Exactly one error message is shown, and it names the file.
        QCOMPARE(prompts_->texts(QStringLiteral("error")).size(), 1);
        QVERIFY(prompts_->texts(QStringLiteral("error")).first().contains(QStringLiteral("bad.kelvora")));
        QCOMPARE(keys(), (QList<int>{0, 1}));
        QCOMPARE(delays(), (QList<int>{100, 200}));
        QCOMPARE(w_->undoStack()->count(), steps);
    }
};

} // namespace kv

QTEST_MAIN(kv::TimelineWindowTest)
#include "timeline_window_test.moc"
