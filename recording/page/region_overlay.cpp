// The rectangle overlay: painting the dimmed screenshot and the drag.
#include "recording/page/region_overlay.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace kv {

// One entry per Qt screen, in the order QGuiApplication::screens() lists them, each with its
// logical geometry, device origin and scale.
std::vector<MonitorGeometry> MonitorsOfScreens() {
    std::vector<MonitorGeometry> out;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        // Qt keeps each monitor's device origin as its logical origin and divides only
        // the size by the scale.
        out.push_back(MonitorGeometry{ScreenRegion{g.x(), g.y(), g.width(), g.height()}, g.x(), g.y(),
                                      s->devicePixelRatio()});
    }
    return out;
}

// A frameless top-level tool window that stays on top and deletes itself on close, so the picker
// refers to it only through a QPointer.
RegionOverlay::RegionOverlay(QScreen* screen, const QPixmap& shot, std::vector<MonitorGeometry> monitors)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      shot_(shot), monitors_(std::move(monitors)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("regionOverlay"));
    setAccessibleName(tr("Drag the rectangle to record; Escape cancels"));
    setCursor(Qt::CrossCursor);
    setScreen(screen);
    // Covers the whole screen, so the screenshot is drawn one to one beneath the drag.
    setGeometry(screen->geometry());
    setMouseTracking(true);
}

// from_ and to_ are global logical points; they are handed with every monitor to
// DeviceRegionOfDrag, which may give nothing, and the release handler relies on that.
std::optional<ScreenRegion> RegionOverlay::selection() const {
    if (!dragged_) return std::nullopt;
    return DeviceRegionOfDrag({from_.x(), from_.y()}, {to_.x(), to_.y()}, monitors_);
}

QString RegionOverlay::sizeText() const {
    const std::optional<ScreenRegion> r = selection();
    return r ? tr("%1 x %2").arg(r->width).arg(r->height) : QString();
}

// Maps the global drag into this widget and clips it, so each monitor shows only its own share of
// a rectangle that spans monitors: with the widget at x 1920 and a drag from 1800 to 2100, the
// result runs from 0 to 180.
QRectF RegionOverlay::selectionInWidget() const {
    const QPointF origin = geometry().topLeft();
    return QRectF(from_ - origin, to_ - origin).normalized().intersected(QRectF(rect()));
}

void RegionOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(rect(), shot_);
    // With no drag yet, or a drag lying wholly on another monitor, the clip is empty: the whole
    // picture is dimmed and the hint shown.
    const QRectF sel = dragged_ ? selectionInWidget() : QRectF();
    QPainterPath dim;
    dim.addRect(QRectF(rect()));
    if (!sel.isEmpty()) {
        QPainterPath hole;
        hole.addRect(sel);
        dim = dim.subtracted(hole);
    }
    p.fillPath(dim, QColor(0, 0, 0, 128));
    if (sel.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, tr("Drag the rectangle to record. Esc cancels."));
        return;
    }
    p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
    // Shrunk by one pixel so the right and bottom edges of the dashed outline fall inside the
    // undimmed hole.
    p.drawRect(sel.adjusted(0, 0, -1, -1));
    const QString text = sizeText();
    const QRectF box = p.fontMetrics().boundingRect(text).adjusted(-4, -2, 4, 2);
    QPointF at = sel.bottomRight() + QPointF(4, 4);
    // The size label sits below and right of the rectangle, flipping to the left or above when it
    // would run past the widget's right or bottom edge.
    if (at.x() + box.width() > width()) at.setX(sel.right() - box.width());
    if (at.y() + box.height() > height()) at.setY(sel.top() - box.height() - 4);
    const QRectF label(at, box.size());
    p.fillRect(label, QColor(0, 0, 0, 200));
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, text);
}

void RegionOverlay::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Global positions keep the drag in one coordinate space whichever monitor's overlay receives
    // the events.
    from_ = to_ = e->globalPosition();
    dragging_ = true;
    dragged_ = true;
    update();
}

void RegionOverlay::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    to_ = e->globalPosition();
    update();
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    to_ = e->globalPosition();
    dragging_ = false;
    update();
    // Only a rectangle that DeviceRegionOfDrag accepts is chosen.
    if (const std::optional<ScreenRegion> r = selection()) emit chosen(*r);
    // A click without a drag starts again.
    else dragged_ = false;
}

void RegionOverlay::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) emit cancelled();
    else QWidget::keyPressEvent(e);
}

void RegionPicker::start() {
    // Closes the overlays of an earlier start, so repeated calls never stack them.
    close();
    const std::vector<MonitorGeometry> monitors = MonitorsOfScreens();
    // Every screenshot first, so no overlay shows in another's picture.
    std::vector<std::pair<QScreen*, QPixmap>> shots;
    for (QScreen* s : QGuiApplication::screens()) shots.emplace_back(s, s->grabWindow(0));
    for (auto& [screen, shot] : shots) {
        // Every overlay gets the full monitor list, so a rectangle can be converted whichever
        // monitor it was drawn on.
        auto* overlay = new RegionOverlay(screen, shot, monitors);
        connect(overlay, &RegionOverlay::chosen, this, [this](const ScreenRegion& r) {
            // close() runs before re-emitting, so handlers find the picker inactive; it closes
            // every overlay, not only the one that emitted.
            close();
            emit chosen(r);
        });
        connect(overlay, &RegionOverlay::cancelled, this, [this] {
            close();
            emit cancelled();
        });
        overlays_.push_back(overlay);
        overlay->show();
        overlay->raise();
        overlay->activateWindow();
    }
    // Escape reaches the picker wherever the focus was.
    if (!overlays_.empty()) overlays_.front()->grabKeyboard();
}

void RegionPicker::close() {
    // Swapping first empties overlays_ before any close runs, so active() is already false and a
    // re-entrant close sees nothing; the QPointer check skips overlays already deleted through
    // WA_DeleteOnClose.
    std::vector<QPointer<RegionOverlay>> overlays;
    overlays.swap(overlays_);
    for (const QPointer<RegionOverlay>& o : overlays)
        if (o) o->close();
}

} // namespace kv
