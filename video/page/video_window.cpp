// The video area: draws the latest grabbed frame, stretched to the area.
#include "video/page/video_window.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>

namespace kv {

TVideoWindow::TVideoWindow(TBitmap& grab, QWidget* parent) : QWidget(parent), grab_(grab) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoWindow::FrameArrived() {
    // The exchange keeps the event queue from filling up when the window is slower
    // than the stream; the context object drops the call if the window is gone.
    if (repaintPending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &TVideoWindow::RepaintFrame, Qt::QueuedConnection);
}

void TVideoWindow::RepaintFrame() {
    repaintPending_ = false;
    ++framesShown_;
    update();
}

void TVideoWindow::paintEvent(QPaintEvent*) {
    QImage frame;
    {
        // Copy under the lock, draw outside it, so the streaming thread waits only for a memcpy.
        TCanvasLock lock(grab_.Canvas());
        if (!grab_.Empty() && grab_.PixelFormat() == TPixelFormat::pf24bit)
            frame = QImage(grab_.Bits(), grab_.Width(), grab_.Height(), qsizetype(grab_.RowStride()),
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

void TVideoWindow::contextMenuEvent(QContextMenuEvent* e) {
    if (menu_) menu_->exec(e->globalPos());
}

} // namespace kv
