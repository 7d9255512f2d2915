// ThumbnailStrip: one scrolling column of 200 x 112 thumbnails with selection.
#pragma once
#include "core/raster.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QSet>
#include <QVector>

namespace kv {

class ThumbnailStrip : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 200;
    static constexpr int kCellHeight = 112;

    explicit ThumbnailStrip(QWidget* parent = nullptr);

    int count() const { return int(thumbs_.size()); }
    // Adds an empty thumbnail at the end; returns its position.
    int append();
    // Inserts a thumbnail made by MakeThumbnail before `position` (count(): at the end).
    void insertAt(int position, const QImage& thumbnail);
    // Replaces the thumbnail's picture with a thumbnail-size copy of `picture`.
    void setPicture(int position, const Raster& picture);
    // Replaces it with `thumbnail`, already made at thumbnailSize() (e.g. on another thread).
    void setThumbnail(int position, const QImage& thumbnail);
    // The thumbnail-size copy of `picture` (thread-safe: jobs make them on the pool).
    static QImage MakeThumbnail(const Raster& picture);
    void deleteAt(int position);
    void clear();
    // Makes `position` the (only) selected thumbnail and raises selected(position).
    void select(int position);
    // The selected thumbnail (the last one clicked), -1 when none.
    int selectedPosition() const { return selected_; }
    bool isSelected(int position) const { return marked_.contains(position); }
    // The thumbnail-size picture at a position (for tests and painting).
    const QImage& thumbnail(int position) const { return thumbs_[position]; }

    // Size of a w x h picture's thumbnail: scaled by min(200 / w, 112 / h), each side
    // truncated and at least 1.
    static QSize thumbnailSize(int w, int h);

signals:
    void selected(int position);
    // A thumbnail was added or removed.
    void countChanged(int count);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void updateScrollBar();
    int positionAt(const QPoint& p) const;
    QVector<QImage> thumbs_;
    QSet<int> marked_;
    int selected_ = -1;
};

// Converts a Raster (any pixel format) to a QImage (RGB888).
QImage ToQImage(const Raster& b);

} // namespace kv
