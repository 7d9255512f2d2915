// TPictureBox: paints its picture over a silver background.
#include "transitions/page/picture_box.h"

#include "shell/thumbnail_view.h"

#include <QPainter>

namespace kv {

TPictureBox::TPictureBox(int width, int height, QWidget* parent) : QWidget(parent) {
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPictureBox::SetPicture(const TBitmap& picture) {
    picture_ = picture;
    repaint();
}

void TPictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(192, 192, 192));
    if (!picture_.Empty()) painter.drawImage(0, 0, ToQImage(picture_));
}

} // namespace kv
