// CapturedStrip: the captured-frames strip on the left of the main window: the
// thumbnails, the hidden list of captured frame numbers, Remove, Clear, Save and the hint.
#pragma once
#include "export/export_settings.h"
#include "shell/frame_stash.h"
#include "shell/thumbnail_view.h"

#include <QImage>
#include <QString>

#include <QObject>
#include <functional>
#include <vector>

namespace kv {

struct AppContext;
class JobProgress;
class Workspace;

class CapturedStrip : public QObject {
    Q_OBJECT
public:
    // `view` is the thumbnail column; the context is completed by the main window before use.
    CapturedStrip(ThumbnailStrip* view, QObject* parent = nullptr);
    void setContext(AppContext* context) { ctx_ = context; }

    ThumbnailStrip* view() const { return view_; }
    int count() const { return view_->count(); }
    // The captured frame number of each thumbnail, in strip order.
    const std::vector<int>& capturedNumbers() const { return capturedNumbers_; }
    // The frame number at `position`, or 0 outside the strip.
    int frameNumber(int position) const {
        return position >= 0 && std::size_t(position) < capturedNumbers_.size() ? capturedNumbers_[std::size_t(position)] : 0;
    }

    // Writes `picture` as a new captured frame (through the work image's writer), appends
    // its thumbnail and number (an undoable "Capture 1 frame"), and recomputes the hint.
    // Returns the new position.
    int addCapturedFrame(const Raster& picture);
    // Appends frames whose files are written already (a captured range), in order, as one
    // undoable step.
    void appendWrittenFrames(const std::vector<int>& numbers, const std::vector<QImage>& thumbnails);
    // The position of captured frame `number`, -1 when it is not in the strip.
    int positionOf(int number) const;
    // Appends the thumbnail and number of captured frame `n`, whose file exists already
    // (frames restored after a run that ended abnormally).
    void restoreCapturedFrame(int n, const Raster& picture);
    // Appends captured frame `n`, written already by a recording, with its thumbnail
    // (made off the UI thread) and how long it stays on screen (0 while not yet known).
    void appendRecordedFrame(int n, const QImage& thumbnail, int delayMs);
    // How long the frame at `position` was on screen when it was recorded, in ms; 0 for a
    // frame captured by hand (the animation's delay applies).
    int delayMs(int position) const {
        return position >= 0 && std::size_t(position) < delaysMs_.size() ? delaysMs_[std::size_t(position)] : 0;
    }
    void setDelayMs(int position, int delayMs);
    // Replaces the thumbnail of `position` (after an edit was applied).
    void setThumbnail(int position, const Raster& picture) { view_->setPicture(position, picture); }
    // Highest selected position, or 0 when none is selected.
    int highestSelected() const;

    // The strip's commands.
    void remove();
    void clearFrames();
    // Moves the selected frame one place up (-1) or down (+1), undoably.
    void moveSelected(int by);
    // "Save": every captured frame, in strip order, as `fileName` + number in `format`,
    // into a folder the user picks (an absolute path; anything else ends silently).
    void saveFrames(ExportFormat format, const QString& fileName);
    // Empty, "1 Image" or "N Images".
    static QString hintFor(int count);
    void updateHint();

    // Jobs that read or write captured frames (Save, Apply all, ...). While one runs the
    // strip's own commands are disabled and an undo first cancels it. Starts `work` as a
    // job of the window; false when another job runs.
    bool startFramesJob(const QString& title, std::function<void(JobProgress&)> work, std::function<void()> finish);
    bool framesInUse() const { return framesInUse_; }

    // What the undo history works with (strip_history.h).
    Workspace& workspace();
    StashBudget& stashBudget() { return budget_; }
    // A frame at `position` with its thumbnail and recorded delay (0: none).
    void insertEntry(int position, int number, const QImage& thumbnail, int delayMs = 0);
    QImage takeEntry(int position); // returns the thumbnail; delayMs(position) is read first
    void moveEntry(int from, int to);
    void beforeHistoryChange();
    void afterHistoryChange();
signals:
    // The editor should show the captured frame at `position` (Images manager active).
    void editorLoadRequested(int position);
    // The editor should show nothing (no captured frame remains).
    void editorEmptyRequested();
    // A frames job started or ended.
    void framesInUseChanged(bool inUse);

private:
    void onSelected(int position);
    ThumbnailStrip* view_;
    std::vector<int> capturedNumbers_;
    std::vector<int> delaysMs_; // parallel to capturedNumbers_
    AppContext* ctx_ = nullptr;
    StashBudget budget_;
    bool framesInUse_ = false;
};

} // namespace kv
