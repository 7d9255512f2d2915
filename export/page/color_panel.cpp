// The colour panel's drawing and click.
#include "export/page/color_panel.h"

#include <QMouseEvent>
#include <QPainter>

namespace kv {

ColorPanel::ColorPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
}

void ColorPanel::setColor(Rgb c) {
    color_ = c;
    update();
}

void ColorPanel::paintEvent(QPaintEvent* e) {
    {
        QPainter g(this);
        g.fillRect(contentsRect(), isEnabled() ? QColor(RedOf(color_), GreenOf(color_), BlueOf(color_))
                                               : palette().color(QPalette::Window));
    }
    QFrame::paintEvent(e);
}

void ColorPanel::mouseReleaseEvent(QMouseEvent* e) {
    // Only a left release inside the panel counts, so pressing and dragging off it cancels the
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

} // namespace kv
