// TThumbnailView: one scrolling column of 200 x 112 thumbnails with selection.
#pragma once
#include "core/raster.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QSet>
#include <QVector>

namespace kv {

class TThumbnailView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 200;
    static constexpr int kCellHeight = 112;

    explicit TThumbnailView(QWidget* parent = nullptr);

    int Count() const { return int(thumbs_.size()); }
    // Adds an empty thumbnail at the end; returns its position.
    int Append();
    // Replaces the thumbnail's picture with a thumbnail-size copy of `picture`.
    void SetPicture(int position, const TBitmap& picture);
    void Delete(int position);
    void Clear();
    // Makes `position` the (only) selected thumbnail and raises Selected(position).
    void Select(int position);
    // The selected thumbnail (the last one clicked), -1 when none.
    int SelectedPosition() const { return selected_; }
    bool IsSelected(int position) const { return marked_.contains(position); }
    // The thumbnail-size picture at a position (for tests and painting).
    const QImage& Thumbnail(int position) const { return thumbs_[position]; }

    // Size of a w x h picture's thumbnail: scaled by min(200 / w, 112 / h), each side
    // truncated and at least 1.
    static QSize ThumbnailSize(int w, int h);

signals:
    void Selected(int position);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void UpdateScrollBar();
    int PositionAt(const QPoint& p) const;
    QVector<QImage> thumbs_;
    QSet<int> marked_;
    int selected_ = -1;
};

// Converts a TBitmap (any pixel format) to a QImage (RGB888).
QImage ToQImage(const TBitmap& b);

} // namespace kv
