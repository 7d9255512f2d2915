// Painting and mouse presses of a picture preview.
#include "composer/page/picture_preview.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace kv {

PicturePreview::PicturePreview(QWidget* parent) : QWidget(parent) {}

void PicturePreview::pictureChanged() {
    setFixedSize(picture_.width(), picture_.height());
    update();
}

void PicturePreview::setPicture(Raster picture) {
    picture_ = std::move(picture);
    // Converting to Bgr24 here is what lets paintEvent draw any non-empty raster; an empty one
    // stays empty and shrinks the view to 0×0.
    if (!picture_.empty()) picture_.setPixelFormat(PixelFormat::Bgr24);
    pictureChanged();
}

void PicturePreview::paintEvent(QPaintEvent*) {
    // Anything but a non-empty Bgr24 raster paints nothing; the QImage uses the raster's bytes and
    // row stride in place.
    if (picture_.empty() || picture_.pixelFormat() != PixelFormat::Bgr24) return;
    const QImage image(picture_.bits(), picture_.width(), picture_.height(), qsizetype(picture_.rowStride()),
                       QImage::Format_BGR888);
    QPainter(this).drawImage(0, 0, image);
}

void PicturePreview::mousePressEvent(QMouseEvent* e) {
    // The picture sits at 0,0 at its own size, so these truncated coordinates are its pixels.
    emit pressed(int(e->position().x()), int(e->position().y()));
    QWidget::mousePressEvent(e);
}

} // namespace kv
