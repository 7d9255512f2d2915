// CapturedStrip: the captured-frames strip on the left of the main window: the
// thumbnails, the hidden list of captured frame numbers, Remove, Clear, Save and the hint.
#pragma once
#include "export/export_settings.h"
#include "shell/thumbnail_view.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace kv {

struct AppContext;

class CapturedStrip : public QObject {
    Q_OBJECT
public:
    // `view` is ThumbnailView1; the context is completed by the main window before use.
    CapturedStrip(ThumbnailStrip* view, QObject* parent = nullptr);
    void setContext(AppContext* context) { ctx_ = context; }

    ThumbnailStrip* view() const { return view_; }
    int count() const { return view_->count(); }
    // capturedNumbers: captured frame number of each thumbnail, as decimal text.
    const QStringList& capturedNumbers() const { return capturedNumbers_; }
    int frameNumber(int position) const { return capturedNumbers_.value(position).toInt(); }

    // Writes `picture` as a new captured frame (through the work image's writer), appends
    // its thumbnail and number, and recomputes the hint. Returns the new position.
    int addCapturedFrame(const Raster& picture);
    // Appends the thumbnail and number of captured frame `n`, whose file exists already
    // (frames restored after a run that ended abnormally).
    void RestoreCapturedFrame(int n, const Raster& picture);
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
    QStringList capturedNumbers_;
    AppContext* ctx_ = nullptr;
};

} // namespace kv
