// PreviewImageView: a picture drawn centred at a zoom and scroll position; the mouse
// wheel zooms and dragging scrolls. The dialog's result view follows its source view.
#pragma once
#include "core/raster.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace kv {

class PreviewImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 1.0 / 16;
    static constexpr double kMaxZoom = 16;

    explicit PreviewImageView(QWidget* parent = nullptr);

    const Raster& picture() const { return picture_; }
    // Takes a copy of `picture` and repaints.
    void setPicture(const Raster& picture);
    double zoom() const { return zoom_; }
    // Scroll position: the picture point (in pixels) shown at the view's centre,
    // relative to the picture's centre.
    QPointF scroll() const { return scroll_; }
    // Sets both at once with painting held off in between; emits nothing.
    void setView(double zoom, QPointF scroll);

signals:
    // The user zoomed or scrolled.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Raster picture_;
    QImage image_; // the picture as drawn
    double zoom_ = 1;
    QPointF scroll_;
    QPointF dragStart_;
    QPointF scrollAtDrag_;
    bool dragging_ = false;
};

} // namespace kv
