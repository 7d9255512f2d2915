// A small eyedropper drawn with QPainter; its hot spot is the tip, bottom left.
#include "composer/page/pipette_cursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kv {

const QCursor& PipetteCursor() {
    static const QCursor cursor = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The bulb at the top right.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(64, 64, 64));
        p.drawEllipse(QRectF(19, 2, 10, 10));
        // The glass tube down to the tip at (1, 30).
        QPainterPath tube;
        tube.moveTo(20, 9);
        tube.lineTo(23, 12);
        tube.lineTo(6, 29);
        tube.lineTo(2, 30);
        tube.lineTo(3, 26);
        tube.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(tube);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(17, 8), QPointF(24, 15)); // collar
        p.end();
        return QCursor(pm, 1, 30);
    }();
    return cursor;
}

} // namespace kv
