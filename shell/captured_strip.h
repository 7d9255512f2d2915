// CapturedStrip: the captured-frames strip on the left of the main window: the
// thumbnails, the hidden list of captured frame numbers, Remove, Clear and the hint.
#pragma once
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
    CapturedStrip(TThumbnailView* view, QObject* parent = nullptr);
    void SetContext(AppContext* context) { ctx_ = context; }

    TThumbnailView* View() const { return view_; }
    int Count() const { return view_->Count(); }
    // CapImage: captured frame number of each thumbnail, as decimal text.
    const QStringList& CapImage() const { return capImage_; }
    int FrameNumber(int position) const { return capImage_.value(position).toInt(); }

    // Writes `picture` as a new captured frame (through the work image's writer), appends
    // its thumbnail and number, and recomputes the hint. Returns the new position.
    int AddCapturedFrame(const TBitmap& picture);
    // Replaces the thumbnail of `position` (after an edit was applied).
    void SetThumbnail(int position, const TBitmap& picture) { view_->SetPicture(position, picture); }
    // Highest selected position, or 0 when none is selected.
    int HighestSelected() const;

    // The strip's commands.
    void RemoveClick();
    void ClearClick();
    // Empty, "1 Image" or "N Images".
    static QString HintFor(int count);
    void UpdateHint();

signals:
    // The editor should show the captured frame at `position` (Images manager active).
    void EditorLoadRequested(int position);
    // The editor should show nothing (no captured frame remains).
    void EditorEmptyRequested();

private:
    void OnSelected(int position);
    TThumbnailView* view_;
    QStringList capImage_;
    AppContext* ctx_ = nullptr;
};

} // namespace kv
