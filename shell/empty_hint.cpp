/*
 * A label laid over a widget, or over a scroll area's viewport, to show text while that place is
 * empty. An event filter on the place refits the label on every resize, covering it from `top`
 * down. setEmpty shows the label and raises it above its siblings, and mouse events pass through
 * to the place.
 */
#include "shell/empty_hint.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace kv {

namespace {
QWidget* Surface(QWidget* place) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(place)) return area->viewport();
    return place;
}
} // namespace

EmptyHint::EmptyHint(const QString& text, QWidget* place, int top)
    : QLabel(text, Surface(place)), place_(Surface(place)), top_(top) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setForegroundRole(QPalette::PlaceholderText);
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks and drops reach the place
    setMargin(12);
    place_->installEventFilter(this);
    follow();
}

void EmptyHint::setEmpty(bool empty) {
    setVisible(empty);
    if (empty) {
        follow();
        raise();
    }
}

bool EmptyHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == place_ && event->type() == QEvent::Resize) follow();
    return QLabel::eventFilter(watched, event);
}

// The height is clamped at 0: a place 30 pixels high with top 40 gives height 0, not -10.
void EmptyHint::follow() { setGeometry(0, top_, place_->width(), std::max(0, place_->height() - top_)); }

} // namespace kv
