#include "shell/thumbnail_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace kv {

namespace {
constexpr int kBorder = 1;   // thumbnail border in the background colour
constexpr int kRowHeight = TThumbnailView::kCellHeight + 2 * kBorder + 4;
const QColor kNavy(0, 0, 0x80);
} // namespace

QImage ToQImage(const TBitmap& b) {
    QImage img(b.Width(), b.Height(), QImage::Format_RGB888);
    for (int y = 0; y < b.Height(); ++y) {
        uchar* d = img.scanLine(y);
        if (b.PixelFormat() == TPixelFormat::pf24bit) {
            const std::uint8_t* s = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x) {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        } else {
            for (int x = 0; x < b.Width(); ++x) {
                const TColor c = b.PixelColor(x, y);
                d[3 * x] = GetRValue(c);
                d[3 * x + 1] = GetGValue(c);
                d[3 * x + 2] = GetBValue(c);
            }
        }
    }
    return img;
}

TThumbnailView::TThumbnailView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

QSize TThumbnailView::ThumbnailSize(int w, int h) {
    if (w <= 0 || h <= 0) return {1, 1};
    const double s = std::min(double(kCellWidth) / w, double(kCellHeight) / h);
    return {std::max(1, int(w * s)), std::max(1, int(h * s))};
}

int TThumbnailView::Append() {
    thumbs_.append(QImage());
    UpdateScrollBar();
    viewport()->update();
    return int(thumbs_.size()) - 1;
}

void TThumbnailView::SetPicture(int position, const TBitmap& picture) {
    if (position < 0 || position >= Count()) return;
    const QSize size = ThumbnailSize(picture.Width(), picture.Height());
    thumbs_[position] = picture.Empty() ? QImage()
                                        : ToQImage(picture).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    viewport()->update();
}

void TThumbnailView::Delete(int position) {
    if (position < 0 || position >= Count()) return;
    thumbs_.remove(position);
    QSet<int> shifted;
    for (int m : marked_)
        if (m != position) shifted.insert(m > position ? m - 1 : m);
    marked_ = shifted;
    if (selected_ == position) selected_ = -1;
    else if (selected_ > position) --selected_;
    UpdateScrollBar();
    viewport()->update();
}

void TThumbnailView::Clear() {
    thumbs_.clear();
    marked_.clear();
    selected_ = -1;
    UpdateScrollBar();
    viewport()->update();
}

void TThumbnailView::Select(int position) {
    if (position < 0 || position >= Count()) return;
    marked_ = {position};
    selected_ = position;
    verticalScrollBar()->setValue(std::clamp(verticalScrollBar()->value(), (position + 1) * kRowHeight - viewport()->height(),
                                             position * kRowHeight));
    viewport()->update();
    emit Selected(position);
}

int TThumbnailView::PositionAt(const QPoint& p) const {
    const int pos = (p.y() + verticalScrollBar()->value()) / kRowHeight;
    return pos >= 0 && pos < Count() ? pos : -1;
}

void TThumbnailView::mousePressEvent(QMouseEvent* e) {
    const int pos = PositionAt(e->pos());
    if (pos < 0) return;
    if (e->modifiers() & Qt::ControlModifier) {
        if (marked_.contains(pos)) marked_.remove(pos);
        else marked_.insert(pos);
        selected_ = marked_.contains(pos) ? pos : (marked_.isEmpty() ? -1 : *std::max_element(marked_.begin(), marked_.end()));
        viewport()->update();
        if (selected_ >= 0) emit Selected(selected_);
        return;
    }
    if ((e->modifiers() & Qt::ShiftModifier) && selected_ >= 0) {
        for (int i = std::min(selected_, pos); i <= std::max(selected_, pos); ++i) marked_.insert(i);
        selected_ = pos;
        viewport()->update();
        emit Selected(pos);
        return;
    }
    Select(pos);
}

void TThumbnailView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBar();
}

void TThumbnailView::UpdateScrollBar() {
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kRowHeight / 4);
    verticalScrollBar()->setRange(0, std::max(0, Count() * kRowHeight - viewport()->height()));
}

void TThumbnailView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int top = verticalScrollBar()->value();
    const int first = top / kRowHeight;
    const int cellLeft = std::max(0, (viewport()->width() - kCellWidth - 2 * kBorder) / 2);
    for (int i = first; i < Count() && i * kRowHeight - top < viewport()->height(); ++i) {
        const QRect cell(cellLeft, i * kRowHeight - top + 2, kCellWidth + 2 * kBorder, kCellHeight + 2 * kBorder);
        const QImage& t = thumbs_[i];
        if (!t.isNull()) {
            const QPoint at(cell.left() + kBorder + (kCellWidth - t.width()) / 2,
                            cell.top() + kBorder + (kCellHeight - t.height()) / 2);
            p.drawImage(at, t);
        }
        if (marked_.contains(i)) {
            p.setPen(QPen(kNavy, 2));
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
}

} // namespace kv
