// TimelineCommands: the timeline's commands on the "GIF manager" page's animation, as
// actions for the menu bar and the frame list's context menu: per-frame delays, the
// operations of timeline/timed_frames.h on the selected entries (every entry when none is
// selected), the images manager's edit on them, captions and title frames, and projects
// (.kelvora) saved and opened. Every change is one undo step; long ones run as jobs.
#pragma once
#include "core/raster.h"
#include "shell/app_context.h"
#include "timeline/timed_frames.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace kv {

class GifManagerPage;
class ImagesManagerPage;
struct CaptionRequest;

class TimelineCommands : public QObject {
    Q_OBJECT
public:
    TimelineCommands(AppContext& context, GifManagerPage& page, ImagesManagerPage& images, QObject* parent = nullptr);

    // The operations on frames, in menu order (separators as null), and the two project
    // commands. Each action is named "action..." ("actionReverse").
    const QList<QAction*>& frameActions() const { return frameActions_; }
    QAction* saveProjectAction() const { return saveProject_; }
    QAction* openProjectAction() const { return openProject_; }
    QList<QAction*> actions() const;
    // The frame list's context menu (the menu bar's move actions are added to it).
    QMenu* contextMenu() const { return contextMenu_; }

    // The commands.
    void setDelay();
    void duplicate();
    void remove();
    void reverse();
    void yoyo();
    void removeDuplicates();
    void keepEvery();
    void changeSpeed();
    void applyEdit();
    void addCaption();
    void insertTitleFrame();
    void saveProject();
    void openProject();

    // The caption dialog is shown by this; a test may answer it instead (returns false
    // for Cancel). Default: the real dialog, modal over the page.
    using CaptionAsk = std::function<bool(const Raster& sample, CaptionRequest& request)>;
    void setCaptionAsk(CaptionAsk ask) { captionAsk_ = std::move(ask); }

signals:
    // A command is about to run: its page is shown first, so its questions are seen in place.
    void commandStarting();

private:
    QAction* make(const char* name, const QString& text, void (TimelineCommands::*slot)(),
                  const QKeySequence& key = {});
    void updateEnabled();
    // The rows an operation works on: the selected ones, or every row when none is.
    std::vector<int> targetRows() const;
    // Runs a plan made from the delays and the selection, as one undo step.
    using MakePlan = std::function<FramePlan(const std::vector<int>& delays, const FrameSelection& selection)>;
    void runPlan(const QString& text, const MakePlan& plan);
    // Each target picture changed by `op` on the worker pool; the entries then show the
    // changed pictures (offsets and delays kept) as one undo step named `text`.
    void mapPictures(const QString& title, const QString& text, std::function<void(Raster&)> op);
    bool askCaption(const Raster& sample, CaptionRequest& request);

    AppContext& ctx_;
    GifManagerPage& page_;
    ImagesManagerPage& images_;
    QList<QAction*> frameActions_;
    QAction* saveProject_ = nullptr;
    QAction* openProject_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    CaptionAsk captionAsk_;
    QString lastProject_; // the project saved or opened last
};

} // namespace kv
