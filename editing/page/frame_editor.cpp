// FrameEditor: painting at a zoom, scrolling, and the mouse-drawn rectangle selection.
#include "editing/page/frame_editor.h"

#include "shell/thumbnail_view.h"
#include "editing/crop.h"
#include "editing/rotate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace kv {

namespace {
// An inactive Selection becomes a null QRect; an active one keeps its inclusive corners, which
// QRect's right() and bottom() report back.
QRect ToRect(const Selection& s) { return s.active ? QRect(QPoint(s.X1, s.Y1), QPoint(s.X2, s.Y2)) : QRect(); }
// Grab handles are small; the mouse may miss them by this many viewport pixels.
constexpr int kHandleSlack = 3;
// The zoom limits, in percent.
constexpr int kMinZoom = 25, kMaxZoom = 1600;
} // namespace

FrameEditor::FrameEditor(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("frameEditor"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Mouse tracking delivers moves without a pressed button, so mouseMoved is raised on every
    // move.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
}

Rgb FrameEditor::background() const { return kEditorBackground; }

void FrameEditor::setPicture(Raster picture) {
    picture_ = std::move(picture);
    refresh();
}

void FrameEditor::clear() {
    picture_ = Raster();
    selection_ = QRect();
    drag_ = Drag{};
    refresh();
}

void FrameEditor::refresh() {
    // image_ is the painted copy, rebuilt on every refresh.
    image_ = picture_.empty() ? QImage() : ToQImage(picture_);
    // A selection outlives a new picture, limited to it.
    if (hasSelection() && (selection_.right() >= picture_.width() || selection_.bottom() >= picture_.height()))
        selection_ = ToRect(SelectRect(picture_, selection_.left(), selection_.top(), selection_.right(), selection_.bottom()));
    updateScrollBars();
    viewport()->update();
}

void FrameEditor::setZoom(int percent) {
    // The percentage is clamped to 25..1600 before the scroll ranges are recomputed.
    zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
    updateScrollBars();
    viewport()->update();
}

void FrameEditor::select(long long x1, long long y1, long long x2, long long y2) {
    selection_ = ToRect(SelectRect(picture_, x1, y1, x2, y2));
    viewport()->update();
}

void FrameEditor::deselect() {
    selection_ = QRect();
    drag_ = Drag{};
    viewport()->update();
}

void FrameEditor::setMouseSelects(bool on) {
    mouseSelects_ = on;
    // Turning selection off in the middle of a drag ends that drag.
    if (!on) drag_ = Drag{};
}

void FrameEditor::setSelectionHandles(int size, const QColor& outer, const QColor& inner) {
    // The size is kept at least 1.
    handleSize_ = std::max(1, size);
    handleOuter_ = outer;
    handleInner_ = inner;
    viewport()->update();
}

void FrameEditor::updateScrollBars() {
    const double z = zoom_ / 100.0;
    // The size of the picture in view pixels, rounded up: 101 pixels at 150% gives 152.
    const int cw = int(std::ceil(picture_.width() * z)), ch = int(std::ceil(picture_.height() * z));
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
    horizontalScrollBar()->setSingleStep(std::max(1, vp.width() / 20));
    verticalScrollBar()->setSingleStep(std::max(1, vp.height() / 20));
    // The scroll range is the part that does not fit, and 0 when the picture fits.
    horizontalScrollBar()->setRange(0, std::max(0, cw - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, ch - vp.height()));
}

// A picture smaller than the view is centred; a larger one follows the scroll bars.
QPoint FrameEditor::origin() const {
    const double z = zoom_ / 100.0;
    const int cw = int(std::ceil(picture_.width() * z)), ch = int(std::ceil(picture_.height() * z));
    const QSize vp = viewport()->size();
    // Centring example: a content width of 200 in a 500-pixel view gives ox = 150.
    const int ox = cw < vp.width() ? (vp.width() - cw) / 2 : -horizontalScrollBar()->value();
    const int oy = ch < vp.height() ? (vp.height() - ch) / 2 : -verticalScrollBar()->value();
    return {ox, oy};
}

QPoint FrameEditor::viewToImage(const QPoint& view) const {
    const double z = zoom_ / 100.0;
    const QPoint o = origin();
    // floor, not truncation, so points left of or above the picture map to negative coordinates.
    // At 200%, one view pixel left of the origin gives -0.5, which floors to -1, not 0.
    return {int(std::floor((view.x() - o.x()) / z)), int(std::floor((view.y() - o.y()) / z))};
}

QPoint FrameEditor::imageToView(const QPoint& image) const {
    const double z = zoom_ / 100.0;
    const QPoint o = origin();
    return {o.x() + int(std::floor(image.x() * z)), o.y() + int(std::floor(image.y() * z))};
}

QRect FrameEditor::selectionViewRect() const {
    const QPoint a = imageToView(selection_.topLeft());
    // Mapping the corner one past the last pixel and stepping back one view pixel makes the
    // outline cover whole zoomed pixels: at 400% a one-pixel selection spans 4 view pixels.
    const QPoint b = imageToView(selection_.bottomRight() + QPoint(1, 1));
    return QRect(a, b - QPoint(1, 1));
}

// Corners and edge middles, clockwise from the top-left corner.
QVector<QRect> FrameEditor::handleRects() const {
    QVector<QRect> r;
    if (!hasSelection()) return r;
    const QRect s = selectionViewRect();
    const int xs[3] = {s.left(), s.center().x(), s.right()};
    const int ys[3] = {s.top(), s.center().y(), s.bottom()};
    // Index order: 0 top-left, 1 top-middle, 2 top-right, 3 right-middle, 4 bottom-right, 5
    // bottom-middle, 6 bottom-left, 7 left-middle. mousePressEvent relies on these indices.
    const int order[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    // Each handle is handleSize_ + 2 pixels square around its point; with size 5, half is 3 and
    // the square covers x - 3 to x + 3.
    const int half = handleSize_ / 2 + 1;
    for (const auto& o : order)
        r.append(QRect(xs[o[0]] - half, ys[o[1]] - half, handleSize_ + 2, handleSize_ + 2));
    return r;
}

void FrameEditor::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const Rgb bg = background();
    p.fillRect(viewport()->rect(), QColor(RedOf(bg), GreenOf(bg), BlueOf(bg)));
    if (image_.isNull()) return;
    const double z = zoom_ / 100.0;
    const QPoint o = origin();
    // Only the part of the picture inside the view is scaled (zooms reach 1600%).
    const QPoint tl = viewToImage({0, 0}), br = viewToImage({viewport()->width(), viewport()->height()});
    // viewToImage of the far corner can lie past the picture, so both corners are limited to the
    // picture's pixels.
    const QRect src = QRect(QPoint(std::max(0, tl.x()), std::max(0, tl.y())),
                            QPoint(std::min(image_.width() - 1, br.x()), std::min(image_.height() - 1, br.y())));
    if (src.isValid()) {
        // The source part is placed at its zoomed offset from the origin and scaled by drawImage.
        const QRectF dst(o.x() + src.x() * z, o.y() + src.y() * z, src.width() * z, src.height() * z);
        // Without smoothing, zoomed pixels stay sharp blocks.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(dst, image_, src);
    }
    if (!hasSelection()) return;
    const QRect s = selectionViewRect();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(s);
    // Black dashes over a solid white line give an outline that shows on any picture.
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(s);
    for (const QRect& h : handleRects()) {
        p.fillRect(h, handleOuter_);
        // The inner colour inset by one pixel leaves a one-pixel border of the outer colour.
        p.fillRect(h.adjusted(1, 1, -1, -1), handleInner_);
    }
}

void FrameEditor::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The page step and the scroll range depend on the viewport size.
    updateScrollBars();
}

void FrameEditor::mousePressEvent(QMouseEvent* e) {
    if (!mouseSelects_ || e->button() != Qt::LeftButton || picture_.empty()) return;
    const QPoint at = viewToImage(e->position().toPoint());
    drag_ = Drag{};
    drag_.active = true;
    // A press on a grab handle moves that corner or edge; anywhere else starts anew.
    const QVector<QRect> handles = handleRects();
    // Handles are tried in index order and the first hit wins, which settles overlaps on tiny
    // selections.
    for (int i = 0; i < handles.size(); ++i) {
        if (!handles[i].adjusted(-kHandleSlack, -kHandleSlack, kHandleSlack, kHandleSlack)
                 .contains(e->position().toPoint()))
            continue;
        // The drag starts from the current edges, and only the flagged edges follow the mouse. A
        // corner sets two flags and an edge middle sets one.
        drag_.x1 = selection_.left(), drag_.y1 = selection_.top(), drag_.x2 = selection_.right(), drag_.y2 = selection_.bottom();
        drag_.left = i == 0 || i == 6 || i == 7;
        drag_.right = i == 2 || i == 3 || i == 4;
        drag_.top = i == 0 || i == 1 || i == 2;
        drag_.bottom = i == 4 || i == 5 || i == 6;
        return;
    }
    // A new selection keeps the press point fixed as x1, y1, and only x2, y2 follow the mouse.
    drag_.right = drag_.bottom = true;
    drag_.x1 = drag_.x2 = at.x();
    drag_.y1 = drag_.y2 = at.y();
    // The old selection disappears until the first move draws a new one.
    selection_ = QRect();
    viewport()->update();
}

void FrameEditor::dragTo(const QPoint& at) {
    if (drag_.left) drag_.x1 = at.x();
    if (drag_.right) drag_.x2 = at.x();
    if (drag_.top) drag_.y1 = at.y();
    if (drag_.bottom) drag_.y2 = at.y();
    // The rectangle is rebuilt from the drag corners on every move and passed through SelectRect
    // to limit it to the picture.
    selection_ = ToRect(SelectRect(picture_, drag_.x1, drag_.y1, drag_.x2, drag_.y2));
    viewport()->update();
    emit selectionDrawn();
}

void FrameEditor::mouseMoveEvent(QMouseEvent* e) {
    // During a move, buttons() gives the held buttons; on release, button() gives the one
    // released.
    if (drag_.active && mouseSelects_ && (e->buttons() & Qt::LeftButton)) dragTo(viewToImage(e->position().toPoint()));
    emit mouseMoved();
}

void FrameEditor::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_.active && mouseSelects_ && e->button() == Qt::LeftButton) {
        // The release point also counts, so a press and release without a move still gives a
        // one-pixel selection.
        dragTo(viewToImage(e->position().toPoint()));
        drag_.active = false;
    }
    emit mouseMoved();
}

} // namespace kv
