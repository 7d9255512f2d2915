// The timeline's commands on the animation list: the actions, their enabled state, the
// plans of timeline/timed_frames.h on the selection, edits and captions drawn into the
// selected frames on the worker pool, and projects saved and opened as jobs.
#include "timeline/page/timeline_commands.h"

#include "composer/animation_model.h"
#include "composer/page/gif_manager_page.h"
#include "core/errors.h"
#include "editing/page/images_manager_page.h"
#include "editing/rotate.h"
#include "shell/command_guard.h"
#include "shell/job_runner.h"
#include "shell/user_prompts.h"
#include "timeline/caption.h"
#include "timeline/page/caption_dialog.h"
#include "timeline/project_file.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QAbstractButton>

#include <map>
#include <memory>

namespace kv {

namespace {

// "Reverse 1 frame", "Reverse 5 frames": an undo step's text.
QString Frames(const QString& one, const QString& many, int n) { return n == 1 ? one : many.arg(n); }

// Both the save and the open dialogs use this filter.
QString ProjectFilter() { return TimelineCommands::tr("Kelvora projects (*.kelvora)"); }

// The title frame's size: the canvas, or the first frame's when the canvas has none.
QSize TitleSize(const AnimationModel& model) {
    // Canvas sizes count only when both sides are positive; otherwise the first frame's picture
    // gives the size, and if there are no frames or its picture is null, 320x240.
    if (model.canvas().width > 0 && model.canvas().height > 0) return {model.canvas().width, model.canvas().height};
    if (!model.empty())
        if (const std::shared_ptr<const Raster> p = model.picture(0)) return {p->width(), p->height()};
    return {320, 240};
}

} // namespace

// Frame actions are created in context-menu order through make; each nullptr pushed between them
// marks a separator and is skipped wherever the list is used.
TimelineCommands::TimelineCommands(AppContext& context, GifManagerPage& page, ImagesManagerPage& images, QObject* parent)
    : QObject(parent), ctx_(context), page_(page), images_(images) {
    using T = TimelineCommands;
    make("actionSetDelay", tr("Set the frame dela&y..."), &T::setDelay, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    frameActions_ << nullptr;
    make("actionDuplicateFrames", tr("Duplicate the selected frames"), &T::duplicate,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    make("actionDeleteFrames", tr("Delete the selected frames"), &T::remove, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    make("actionReverse", tr("Re&verse"), &T::reverse);
    make("actionYoyo", tr("Yoy&o (forward, then back)"), &T::yoyo);
    make("actionRemoveDuplicates", tr("Remove duplicate &frames..."), &T::removeDuplicates);
    make("actionKeepEvery", tr("Reduce the frame &count..."), &T::keepEvery);
    make("actionChangeSpeed", tr("C&hange the speed..."), &T::changeSpeed);
    frameActions_ << nullptr;
    make("actionApplyEditToFrames", tr("Apply the ima&ges manager's edit to the frames"), &T::applyEdit);
    make("actionAddCaption", tr("Add captio&n..."), &T::addCaption);
    // Must stay the last frame action: updateEnabled treats frameActions_.back() as the
    // title-frame action.
    make("actionInsertTitle", tr("&Insert title frame..."), &T::insertTitleFrame);

    // The project actions are kept out of frameActions_, so they never appear in the frame list's
    // context menu.
    saveProject_ = new QAction(tr("Save projec&t..."), this);
    saveProject_->setObjectName(QStringLiteral("actionSaveProject"));
    connect(saveProject_, &QAction::triggered, this, [this] {
        emit commandStarting();
        saveProject();
    });
    openProject_ = new QAction(tr("Open pro&ject..."), this);
    openProject_->setObjectName(QStringLiteral("actionOpenProject"));
    openProject_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(openProject_, &QAction::triggered, this, [this] {
        emit commandStarting();
        openProject();
    });

    contextMenu_ = new QMenu(page_.frameList());
    contextMenu_->setObjectName(QStringLiteral("frameListMenu"));
    contextMenu_->setAccessibleName(tr("Frame operations"));
    for (QAction* a : frameActions_)
        if (a)
            contextMenu_->addAction(a);
        else
            contextMenu_->addSeparator();
    page_.frameList()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's point is in the list's viewport coordinates, so it is mapped from the viewport
    // to the screen.
    connect(page_.frameList(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenu_->popup(page_.frameList()->viewport()->mapToGlobal(at)); });

    // Enabled state follows what can change it; no timer.
    connect(&page_.model(), &AnimationModel::listChanged, this, &T::updateEnabled);
    connect(page_.frameList(), &QListWidget::itemSelectionChanged, this, &T::updateEnabled);
    connect(&ctx_.jobs, &JobRunner::busyChanged, this, &T::updateEnabled);
    // Sets the initial state before any signal has fired.
    updateEnabled();
}

// Creates the action, links it to the member function after a commandStarting signal, and appends
// it to frameActions_; an empty key leaves the action without a shortcut.
QAction* TimelineCommands::make(const char* name, const QString& text, void (TimelineCommands::*slot)(),
                                const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, slot] {
        emit commandStarting();
        (this->*slot)();
    });
    frameActions_ << a;
    return a;
}

// Frame actions without their separators, followed by save and open.
QList<QAction*> TimelineCommands::actions() const {
    QList<QAction*> out;
    for (QAction* a : frameActions_)
        if (a) out << a;
    return out << saveProject_ << openProject_;
}

// Frame commands need an idle job runner and at least one frame; opening a project needs only
// idleness, saving needs frames too.
void TimelineCommands::updateEnabled() {
    const bool idle = !ctx_.jobs.busy();
    const bool frames = idle && !page_.model().empty();
    for (QAction* a : frameActions_)
        if (a) a->setEnabled(frames);
    frameActions_.back()->setEnabled(idle); // a title frame also starts an empty list
    saveProject_->setEnabled(frames);
    openProject_->setEnabled(idle);
}

// The selection, or when nothing is selected every row from 0 to count-1; empty only for an empty
// list, which is why callers check for that before using rows.front().
std::vector<int> TimelineCommands::targetRows() const {
    const std::vector<int> rows = page_.selectedRows();
    if (!rows.empty()) return rows;
    std::vector<int> all(std::size_t(page_.model().count()));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    return all;
}

// The plan receives the raw selection, not targetRows, so an empty selection reaches the plan
// functions as empty.
void TimelineCommands::runPlan(const QString& text, const MakePlan& makePlan) {
    if (page_.busy() || page_.model().empty()) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        const std::vector<int> rows = page_.selectedRows();
        FramePlan plan = makePlan(page_.model().delays(), {rows.begin(), rows.end()});
        if (rows.empty()) plan.selected.clear(); // the whole list: nothing was selected, nothing is
        page_.applyPlan(text, plan);
    });
}

// ---- Delays and list operations ----

void TimelineCommands::setDelay() {
    // The prompt starts from the delay of the first target row, with zero decimals; the one value
    // entered is applied to every target row.
    if (page_.busy() || page_.model().empty()) return;
    const std::vector<int> rows = targetRows();
    const int n = int(rows.size());
    const std::optional<double> ms =
        ctx_.prompts.askNumber(tr("Set delay"), Frames(tr("Delay of the frame in milliseconds:"),
                                                       tr("Delay of the %1 frames in milliseconds:"), n),
                               page_.model().at(rows.front()).delayMs, kMinFrameDelayMs, kMaxFrameDelayMs, 0);
    if (ms) page_.setDelayOf(rows, int(*ms));
}

void TimelineCommands::duplicate() {
    // n is only used for the undo text: the number of selected frames, or of all frames when none
    // are selected.
    const int n = int(targetRows().size());
    runPlan(Frames(tr("Duplicate 1 frame"), tr("Duplicate %1 frames"), n), PlanDuplicate);
}

void TimelineCommands::remove() {
    // An empty list returns before the confirmation is asked.
    if (page_.model().empty()) return;
    const int n = int(targetRows().size());
    if (!ctx_.prompts.confirm(Frames(tr("This image will be deleted. Are you sure?"),
                                     tr("%1 images will be deleted. Are you sure?"), n)))
        return;
    runPlan(Frames(tr("Delete 1 frame"), tr("Delete %1 frames"), n), PlanDelete);
}

void TimelineCommands::reverse() {
    const int n = int(targetRows().size());
    runPlan(Frames(tr("Reverse 1 frame"), tr("Reverse %1 frames"), n), PlanReverse);
}

void TimelineCommands::yoyo() {
    const int n = int(targetRows().size());
    runPlan(Frames(tr("Yoyo 1 frame"), tr("Yoyo %1 frames"), n), PlanYoyo);
}

void TimelineCommands::keepEvery() {
    if (page_.busy() || page_.model().empty()) return;
    // k is an integer from 2 to 100, starting at 2.
    const std::optional<double> k = ctx_.prompts.askNumber(
        tr("Reduce the frame count"), tr("Keep every k-th frame (the dropped frames' time goes to the kept ones), k:"), 2,
        2, 100, 0);
    if (!k) return;
    const int n = int(targetRows().size());
    // Frames fills %1 only in the plural text, and the later arg fills the lowest placeholder
    // still open: with 5 targets and k = 3 the result is "Keep 1 in %2 of 5 frames" and then "Keep
    // 1 in 3 of 5 frames"; for one frame, "Keep 1 in 3 of 1 frame".
    runPlan(Frames(tr("Keep 1 in %2 of 1 frame"), tr("Keep 1 in %2 of %1 frames"), n).arg(int(*k)),
            [k = int(*k)](const std::vector<int>& d, const FrameSelection& s) { return PlanKeepEvery(d, s, k); });
}

void TimelineCommands::changeSpeed() {
    if (page_.busy() || page_.model().empty()) return;
    // The factor ranges from 0.01 to 100 with two decimals, starting at 2.
    const std::optional<double> factor = ctx_.prompts.askNumber(
        tr("Change the speed"), tr("Speed factor (2 plays twice as fast, 0.5 half as fast):"), 2, 0.01, 100, 2);
    if (!factor) return;
    const int n = int(targetRows().size());
    runPlan(Frames(tr("Change the speed of 1 frame"), tr("Change the speed of %1 frames"), n),
            [f = *factor](const std::vector<int>& d, const FrameSelection& s) { return PlanSpeed(d, s, f); });
}

void TimelineCommands::removeDuplicates() {
    if (page_.busy() || page_.model().empty()) return;
    // The threshold ranges from 0 to 255 with one decimal, starting at 0.
    const std::optional<double> threshold = ctx_.prompts.askNumber(
        tr("Remove duplicate frames"),
        tr("Frames next to each other count as alike up to this mean difference (0: identical only, up to 255):"), 0,
        0, 255, 1);
    if (!threshold) return;
    // The comparisons read every picture: on the worker pool. Nothing changes the list
    // while a job runs, so the plan fits the list when it ends.
    const std::vector<int> rows = page_.selectedRows();
    const std::vector<int> delays = page_.model().delays();
    std::vector<FrameRef> frames;
    for (int i = 0; i < page_.model().count(); ++i) frames.push_back(page_.model().at(i).frame);
    // Shared between the worker, which fills it, and the ending, which applies it.
    auto plan = std::make_shared<FramePlan>();
    const double t = *threshold;
    const int n = int(targetRows().size());
    ctx_.jobs.start(
        tr("Removing duplicate frames"),
        [plan, rows, delays, frames, t, n](JobProgress& progress) {
            progress.setMaximum(n);
            *plan = PlanRemoveDuplicates(delays, {rows.begin(), rows.end()}, t, [&](int a, int b) {
                // Cancelling is checked before every comparison, and each comparison advances the
                // progress by one.
                progress.checkCancelled();
                progress.advance();
                const std::shared_ptr<const Raster> x = frames[std::size_t(a)]->picture(),
                                                    y = frames[std::size_t(b)]->picture();
                // A missing picture on either side gives 256, above the highest threshold of 255,
                // so such a pair is never counted as alike.
                return x && y ? MeanAbsoluteDifference(*x, *y) : 256.0;
            });
        },
        // The ends of jobs put their results in place directly (a command running then
        // must not make them lost); errors they raise are shown as the job's.
        [this, plan, rows, delays] {
            // The number of frames the plan drops: 10 delays and a plan of 7 frames give "Remove 3
            // duplicate frames".
            const int removed = int(delays.size() - plan->frames.size());
            if (rows.empty()) plan->selected.clear();
            page_.applyPlan(Frames(tr("Remove 1 duplicate frame"), tr("Remove %1 duplicate frames"), removed), *plan);
        });
}

// ---- Pictures changed in place ----

void TimelineCommands::mapPictures(const QString& title, const QString& text, std::function<void(Raster&)> op) {
    // The target pictures are copied, changed by op on the worker pool, and added to the store as
    // new frames; the ending swaps them into their rows in one animation change.
    if (page_.busy() || page_.model().empty()) return;
    const std::vector<int> rows = targetRows();
    std::vector<FrameRef> frames;
    for (int r : rows) frames.push_back(page_.model().at(r).frame);
    // One slot per target row; a row whose picture is null keeps its default FrameRef.
    auto made = std::make_shared<std::vector<FrameRef>>(rows.size());
    FrameStore* store = &page_.model().store();
    ctx_.jobs.start(
        title,
        [frames, made, store, op](JobProgress& progress) {
            progress.setMaximum(int(frames.size()));
            for (std::size_t k = 0; k < frames.size(); ++k) {
                progress.checkCancelled();
                if (const std::shared_ptr<const Raster> picture = frames[k]->picture()) {
                    // op works on a copy, so the stored picture of the old frame is never changed.
                    Raster changed(*picture);
                    op(changed);
                    (*made)[k] = store->add(changed);
                }
                // Progress counts frames with no picture too, so it reaches frames.size().
                progress.setValue(int(k + 1));
            }
        },
        [this, rows, made, text] {
            // The selection taken before the replacement is put back after it.
            const std::vector<int> selected = page_.selectedRows();
            page_.changeAnimation(text, [&] { page_.model().replaceFrames(rows, *made); });
            page_.selectRows(selected);
        });
}

// The undo text puts the tool button's tooltip T in %2: with 4 targets "%2 %1 frames" becomes "%2
// 4 frames" and then "T 4 frames"; with one target, "T 1 frame".
void TimelineCommands::applyEdit() {
    // The tool's operation with the values its page holds now, as Apply all uses it on
    // the captured frames.
    const EditTool tool = images_.selectedTool();
    const QString name = images_.toolButton(tool)->toolTip();
    const int n = int(targetRows().size());
    mapPictures(tr("Editing frames"), Frames(tr("%2 1 frame"), tr("%2 %1 frames"), n).arg(name),
                images_.toolPage(tool)->operation(kWorkImageBackground));
}

// When captionAsk_ is set it answers in place of the dialog; otherwise a modal dialog is seeded
// with request, and request is overwritten only on OK.
bool TimelineCommands::askCaption(const Raster& sample, CaptionRequest& request) {
    if (captionAsk_) return captionAsk_(sample, request);
    CaptionDialog dialog(ctx_.prompts, sample, &page_);
    dialog.setRequest(request);
    if (dialog.exec() != QDialog::Accepted) return false;
    request = dialog.request();
    return true;
}

void TimelineCommands::addCaption() {
    if (page_.busy() || page_.model().empty()) return;
    const std::vector<int> rows = targetRows();
    // The preview sample is the first target frame; a null picture is passed as an empty Raster,
    // for which the dialog makes a blank frame.
    const std::shared_ptr<const Raster> sample = page_.model().picture(rows.front());
    CaptionRequest request;
    // Only a truly empty text stops here; the dialog already refuses text of spaces only.
    if (!askCaption(sample ? *sample : Raster(), request) || request.style.text.isEmpty()) return;
    if (request.titleFrame) {
        // The dialog's switch was turned: the text becomes a frame of its own.
        const QSize size = TitleSize(page_.model());
        // The title frame goes before the first target frame.
        const int at = page_.selectedRows().empty() ? 0 : rows.front();
        ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
            FrameRef frame = page_.model().store().add(
                MakeTitleFrame(size.width(), size.height(), request.background, request.style));
            page_.changeAnimation(tr("Insert title frame"), [&] {
                if (page_.model().empty()) page_.setGlobalSize(size.width(), size.height());
                page_.model().insert(at, std::move(frame));
                // The delay is set on the inserted entry, which now sits at index at.
                page_.model().setEntryDelay(at, request.delayMs);
            });
            page_.selectRows({at});
        });
        return;
    }
    // The style is copied into the lambda, which draws the same caption on every target picture on
    // the worker pool.
    const CaptionStyle style = request.style;
    const int n = int(rows.size());
    mapPictures(tr("Drawing captions"), Frames(tr("Caption 1 frame"), tr("Caption %1 frames"), n),
                [style](Raster& picture) { DrawCaption(picture, style); });
}

// Works on an empty list as well: the dialog opens already set to a centred title frame.
void TimelineCommands::insertTitleFrame() {
    if (page_.busy()) return;
    const std::vector<int> rows = page_.selectedRows();
    const int at = rows.empty() ? 0 : rows.front();
    const QSize size = TitleSize(page_.model());
    CaptionRequest request;
    request.titleFrame = true;
    request.style.position = CaptionPosition::Center;
    // The default style has empty text, and DrawCaption draws nothing for empty text, so the
    // sample is only the default black background.
    const Raster sample = MakeTitleFrame(size.width(), size.height(), request.background, CaptionStyle{});
    if (!askCaption(sample, request) || request.style.text.isEmpty()) return;
    ctx_.commands.run(BusyCursor::None, [&](CommandScope&) {
        // If the title switch was turned off in the dialog, the caption is drawn at its chosen
        // place on the plain sample instead.
        FrameRef frame =
            page_.model().store().add(request.titleFrame
                                          ? MakeTitleFrame(size.width(), size.height(), request.background, request.style)
                                          : [&] {
                                                Raster r = sample;
                                                DrawCaption(r, request.style);
                                                return r;
                                            }());
        page_.changeAnimation(tr("Insert title frame"), [&] {
            if (page_.model().empty()) page_.setGlobalSize(size.width(), size.height());
            // at is clamped to the list length, so an empty list inserts at 0; after the insertion
            // count-1 is at least 0, so the delay and selection indexes are valid.
            page_.model().insert(std::min(at, page_.model().count()), std::move(frame));
            page_.model().setEntryDelay(std::min(at, page_.model().count() - 1), request.delayMs);
        });
        page_.selectRows({std::min(at, page_.model().count() - 1)});
    });
}

// ---- Projects ----

void TimelineCommands::saveProject() {
    if (page_.busy() || page_.model().empty()) return;
    // The last saved or opened path is proposed, else a default name.
    const QString proposed = lastProject_.isEmpty() ? QStringLiteral("animation.kelvora") : lastProject_;
    QString path = ctx_.prompts.saveFile(tr("Save project"), proposed, ProjectFilter());
    if (path.isEmpty()) return;
    // The extension is added to any path that does not pass IsProjectFile.
    if (!IsProjectFile(path.toStdString())) path += QLatin1String(kProjectExtension);
    // Entries showing one picture share it in the file; each is read when it is written.
    Project project;
    // Keyed by stored frame, so entries that show the same frame share one LazyPicture and the
    // picture is written once.
    std::map<const StoredFrame*, std::shared_ptr<LazyPicture>> pictures;
    const AnimationModel& model = page_.model();
    for (int i = 0; i < model.count(); ++i) {
        const AnimationEntry& e = model.at(i);
        std::shared_ptr<LazyPicture>& lazy = pictures[e.frame.get()];
        if (!lazy)
            lazy = std::make_shared<LazyPicture>([frame = e.frame] {
                const std::shared_ptr<const Raster> p = frame->picture();
                if (!p) throw LoadError("frame " + std::to_string(frame->number()) + ": its picture is missing");
                return Raster(*p);
            });
        project.entries.push_back({lazy, e.delayMs, e.offX, e.offY});
    }
    const CanvasParams& c = model.canvas();
    project.canvas = {c.width, c.height, c.background, c.stretch};
    const std::filesystem::path file = path.toStdString();
    // lastProject_ is set in the job's ending, not when the path is chosen.
    ctx_.jobs.start(tr("Saving project"), [project, file](JobProgress&) { SaveProject(file, project); },
                    [this, path] { lastProject_ = path; });
}

void TimelineCommands::openProject() {
    if (page_.busy()) return;
    // The open dialog starts in the folder of the last project, or in the default location when
    // there is none.
    const QString path = ctx_.prompts.openFile(
        tr("Open project"), lastProject_.isEmpty() ? QString() : QFileInfo(lastProject_).absolutePath(), ProjectFilter());
    if (path.isEmpty()) return;
    bool replace = true;
    if (!page_.model().empty()) {
        const int answer = ctx_.prompts.choose(
            tr("The animation list holds frames. Replace them with the project's frames, or add the project's frames "
               "after them?"),
            {tr("Replace"), tr("Add after them"), tr("Cancel")}, 0, 2);
        // Only Replace (0) and Add after them (1) go on; Cancel, or any other answer, stops.
        if (answer != 0 && answer != 1) return;
        replace = answer == 0;
    }
    // Filled by the worker and read by the ending through the shared pointer.
    struct Opened {
        std::vector<AnimationEntry> entries;
        CanvasParams canvas;
    };
    auto opened = std::make_shared<Opened>();
    FrameStore* store = &page_.model().store();
    const std::filesystem::path file = path.toStdString();
    // Everything is read and checked before the list changes: a damaged project changes nothing.
    ctx_.jobs.start(
        tr("Opening project"),
        [opened, store, file](JobProgress& progress) {
            const Project project = OpenProject(file);
            progress.setMaximum(int(project.entries.size()));
            // Keyed by LazyPicture: the first entry that uses a picture adds it to the store, and
            // later ones get a duplicate of that frame, so three entries sharing a picture give
            // one add and two duplicates.
            std::map<const LazyPicture*, FrameRef> made;
            for (const ProjectEntry& e : project.entries) {
                progress.checkCancelled();
                FrameRef frame;
                const auto it = made.find(e.picture.get());
                if (it != made.end()) {
                    frame = store->duplicate(it->second);
                } else {
                    frame = store->add(*e.picture->get());
                    made.emplace(e.picture.get(), frame);
                }
                opened->entries.push_back({std::move(frame), e.delayMs, e.offX, e.offY});
                progress.advance();
            }
            opened->canvas = {project.canvas.width, project.canvas.height, project.canvas.background,
                              project.canvas.stretch};
        },
        [this, opened, replace, path] {
            lastProject_ = path;
            AnimationModel& model = page_.model();
            // The index of the first opened entry: 0 when replacing, else the old length.
            const int first = replace ? 0 : model.count();
            page_.changeAnimation(tr("Open project"), [&] {
                // Adding to an empty list is handled as replacing, so the project's canvas is
                // taken whole.
                if (replace || model.empty()) {
                    model.clear();
                    model.setCanvas(opened->canvas);
                } else { // added after the frames: the canvas grows to hold the project's
                    CanvasParams c = model.canvas();
                    // Only the size grows, to the larger of each side: a 320x240 list and a
                    // 400x200 project give 400x240; the list keeps its background and stretch.
                    c.width = std::max(c.width, opened->canvas.width);
                    c.height = std::max(c.height, opened->canvas.height);
                    model.setCanvas(c);
                }
                model.appendEntries(opened->entries);
            });
            // The first opened entry is selected; an added project with no entries leaves first
            // equal to count, so the min selects the last old frame instead.
            if (!model.empty()) page_.selectRows({std::min(first, model.count() - 1)});
        });
}

} // namespace kv
