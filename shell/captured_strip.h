// CapturedStrip: the captured-frames strip on the left of the main window: the
// thumbnails, the hidden list of captured frame numbers, Remove, Clear, Save and the hint.
#pragma once
#include "export/export_settings.h"
#include "shell/thumbnail_view.h"

#include <QObject>
#include <functional>
#include <vector>

namespace kv {

struct AppContext;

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
    // its thumbnail and number, and recomputes the hint. Returns the new position.
    int addCapturedFrame(const Raster& picture);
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
    // "Save": every captured frame, in strip order, as `fileName` + number in `format`,
    // into a folder the user picks (an absolute path; anything else ends silently).
    void saveFrames(ExportFormat format, const QString& fileName);
    // Empty, "1 Image" or "N Images".
    static QString hintFor(int count);
    void updateHint();

signals:
    // The editor should show the captured frame at `position` (Images manager active).
    void editorLoadRequested(int position);
    // The editor should show nothing (no captured frame remains).
    void editorEmptyRequested();

private:
    void onSelected(int position);
    ThumbnailStrip* view_;
    std::vector<int> capturedNumbers_;
    std::vector<int> delaysMs_; // parallel to capturedNumbers_
    AppContext* ctx_ = nullptr;
};

} // namespace kv
