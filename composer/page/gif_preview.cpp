// Painting and mouse presses of the composed-canvas preview.
#include "composer/page/gif_preview.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace kv {

GifPreview::GifPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("preview"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);
    setVisible(false); // until the first render
}

void GifPreview::pictureChanged() {
    // The widget is fixed to the raster's size, so an empty picture gives a 0×0 view; this must
    // run after each change to picture() for the size to match.
    setFixedSize(picture_.width(), picture_.height());
    update();
}

void GifPreview::paintEvent(QPaintEvent*) {
    // Only non-empty Bgr24 rasters are drawn, otherwise just the silver background shows. The
    // QImage wraps the raster's bytes in place, using its row stride.
    if (picture_.empty() || picture_.pixelFormat() != PixelFormat::Bgr24) return;
    const QImage image(picture_.bits(), picture_.width(), picture_.height(), qsizetype(picture_.rowStride()),
                       QImage::Format_BGR888);
    QPainter(this).drawImage(0, 0, image);
}

void GifPreview::mousePressEvent(QMouseEvent* e) {
    // The picture is drawn at 0,0 at its own size, so these truncated widget coordinates are its
    // pixel coordinates.
    emit pressed(int(e->position().x()), int(e->position().y()));
    QWidget::mousePressEvent(e);
}

} // namespace kv
