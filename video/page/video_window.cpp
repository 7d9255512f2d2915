// The video area: draws the latest grabbed frame, stretched to the area.
#include "video/page/video_window.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>

namespace kv {

VideoArea::VideoArea(Raster& grab, QWidget* parent) : QWidget(parent), grab_(grab) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoArea::frameArrived() {
    // The exchange keeps the event queue from filling up when the window is slower
    // than the stream; the context object drops the call if the window is gone.
    if (repaintPending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &VideoArea::repaintFrame, Qt::QueuedConnection);
}

void VideoArea::repaintFrame() {
    repaintPending_ = false;
    ++framesShown_;
    update();
}

void VideoArea::paintEvent(QPaintEvent*) {
    QImage frame;
    {
        // Copy under the lock, draw outside it, so the streaming thread waits only for a memcpy.
        RasterLock lock(grab_.canvas());
        if (!grab_.empty() && grab_.pixelFormat() == PixelFormat::Bgr24)
            frame = QImage(grab_.bits(), grab_.width(), grab_.height(), qsizetype(grab_.rowStride()),
                           QImage::Format_BGR888)
                        .copy();
    }
    QPainter p(this);
    if (frame.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), frame);
}

void VideoArea::contextMenuEvent(QContextMenuEvent* e) {
    if (menu_) menu_->exec(e->globalPos());
}

} // namespace kv
