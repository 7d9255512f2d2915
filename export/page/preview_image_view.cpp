// Drawing, zooming and scrolling of the dialog's source and result pictures.
#include "export/page/preview_image_view.h"

#include "shell/thumbnail_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace kv {

namespace {
constexpr double kZoomStep = 1.25;
}

PreviewImageView::PreviewImageView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setCursor(Qt::OpenHandCursor);
}

void PreviewImageView::setPicture(const Raster& picture) {
    picture_ = picture;
    // An empty raster leaves a null image, for which paintEvent draws nothing.
    image_ = picture_.empty() ? QImage() : ToQImage(picture_);
    update();
}

void PreviewImageView::setView(double zoom, QPointF scroll) {
    setUpdatesEnabled(false);
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    scroll_ = scroll;
    setUpdatesEnabled(true);
    update();
}

void PreviewImageView::paintEvent(QPaintEvent*) {
    QPainter g(this);
    if (image_.isNull()) return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QSizeF size(image_.width() * zoom_, image_.height() * zoom_);
    // Worked case: a 200 by 100 view, a 100 by 50 picture, zoom 2 and scroll (10, 0) give size 200
    // by 100 and topLeft (100, 50) - (100, 50) - (20, 0) = (-20, 0).
    const QPointF topLeft = centre - QPointF(size.width() / 2, size.height() / 2) - scroll_ * zoom_;
    // Smoothing is used only when shrinking; enlarged pixels stay sharp.
    g.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1);
    g.drawImage(QRectF(topLeft, size), image_);
}

void PreviewImageView::wheelEvent(QWheelEvent* e) {
    // One notch is 120 units, and smaller deltas round to zero steps and are ignored. Two notches
    // up from zoom 1 give 1.5625.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return;
    double zoom = zoom_;
    for (int i = 0; i < std::abs(steps); ++i) zoom = steps > 0 ? zoom * kZoomStep : zoom / kZoomStep;
    setView(zoom, scroll_);
    emit viewChanged();
}

void PreviewImageView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStart_ = e->position();
    scrollAtDrag_ = scroll_;
    setCursor(Qt::ClosedHandCursor);
}

void PreviewImageView::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    // Scroll is in picture pixels, so the mouse's offset is divided by the zoom and subtracted,
    // and the picture follows the pointer.
    setView(zoom_, scrollAtDrag_ - (e->position() - dragStart_) / zoom_);
    emit viewChanged();
}

void PreviewImageView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

} // namespace kv
