// PictureBox: paints its picture over a silver background.
#include "transitions/page/picture_box.h"

#include "shell/thumbnail_view.h"

#include <QPainter>

namespace kv {

PictureBox::PictureBox(int width, int height, QWidget* parent) : QWidget(parent) {
    setFixedSize(width, height);
    // paintEvent fills its whole rectangle with silver before drawing, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setPicture(const Raster& picture) {
    picture_ = picture;
    // repaint() paints immediately instead of queueing an update, so the new picture shows before
    // this returns.
    repaint();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(192, 192, 192));
    if (!picture_.empty()) painter.drawImage(0, 0, ToQImage(picture_));
}

} // namespace kv
