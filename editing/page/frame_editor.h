// FrameEditor (`FrameEditor`): the view of the "Images manager" page. It shows one
// picture at a zoom with scroll bars on the editor's grey-blue background and lets the
// mouse draw a rectangle selection, with grab handles, in image pixel coordinates.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

namespace kv {

class FrameEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FrameEditor(QWidget* parent = nullptr);

    // The picture shown. After changing it in place call refresh().
    Raster& picture() { return picture_; }
    const Raster& picture() const { return picture_; }
    // Shows `picture`; a selection is kept, limited to the new picture.
    void setPicture(Raster picture);
    // Shows nothing.
    void clear();
    // Redraws after the picture changed in place.
    void refresh();

    // Background of the view and of rotations made in it: Rgb 9478304.
    Rgb background() const;

    // Zoom in percent (25 .. 1600); 100 at start.
    int zoom() const { return zoom_; }
    void setZoom(int percent);

    // The rectangle selection in image pixels (a null rectangle when none). It is kept
    // as a Qt rectangle so that this header stays apart from the crop operation's.
    QRect selection() const { return selection_; }
    bool hasSelection() const { return !selection_.isNull(); }
    // Replaces the selection by the rectangle rule of SelectRect: x1 = x2 or y1 = y2
    // selects nothing; corners are limited to the picture and ordered.
    void select(long long x1, long long y1, long long x2, long long y2);
    void deselect();

    // Whether dragging the mouse draws a selection (the Crop tool only).
    void setMouseSelects(bool on);
    bool mouseSelects() const { return mouseSelects_; }
    // Size of the grab handles and their two colours (set once at start-up).
    void setSelectionHandles(int size, const QColor& outer, const QColor& inner);

    // Image pixel under a viewport point (may lie outside the picture), and the viewport
    // point of an image pixel's top-left corner.
    QPoint viewToImage(const QPoint& view) const;
    QPoint imageToView(const QPoint& image) const;

signals:
    // The mouse moved over the view (with or without a button held).
    void mouseMoved();
    // The selection changed through the mouse.
    void selectionDrawn();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // What a mouse drag moves: each edge of the selection or a fresh rectangle.
    struct Drag {
        bool active = false;
        bool left = false, right = false, top = false, bottom = false; // edges that follow the mouse
        long long x1 = 0, y1 = 0, x2 = 0, y2 = 0; // corners while dragging
    };
    QPoint origin() const; // viewport position of the picture's top-left corner
    QRect selectionViewRect() const;
    QVector<QRect> handleRects() const;
    void updateScrollBars();
    void dragTo(const QPoint& imagePoint);

    Raster picture_;
    QImage image_; // the picture as drawn
    QRect selection_; // inclusive corners, limited to the picture; null when none
    int zoom_ = 100;
    bool mouseSelects_ = false;
    int handleSize_ = 3;
    QColor handleOuter_ = Qt::black, handleInner_ = Qt::white;
    Drag drag_;
};

} // namespace kv
