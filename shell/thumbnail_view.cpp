// ThumbnailStrip: the scrolling column of thumbnails, its painting and its selection.
#include "shell/thumbnail_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace kv {

namespace {
constexpr int kBorder = 1;   // thumbnail border in the background colour
// Each row holds the bordered 200 x 112 cell plus 4 pixels, 118 in all; paintEvent draws the cell
// 2 pixels below the row top, so 2 pixels stay free above and below it.
constexpr int kRowHeight = ThumbnailStrip::kCellHeight + 2 * kBorder + 4;
const QColor kMarkColor(0, 0, 0x80);
} // namespace

QImage ToQImage(const Raster& b) {
    QImage img(b.width(), b.height(), QImage::Format_RGB888);
    for (int y = 0; y < b.height(); ++y) {
        uchar* d = img.scanLine(y);
        // Bgr24 rows are copied directly with their bytes reordered; any other format goes pixel
        // by pixel through pixelColor.
        if (b.pixelFormat() == PixelFormat::Bgr24) {
            const std::uint8_t* s = b.scanLine(y);
            for (int x = 0; x < b.width(); ++x) {
                // Bgr24 stores blue first and RGB888 stores red first, so bytes 0 and 2 of each
                // pixel trade places.
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        } else {
            for (int x = 0; x < b.width(); ++x) {
                const Rgb c = b.pixelColor(x, y);
                d[3 * x] = RedOf(c);
                d[3 * x + 1] = GreenOf(c);
                d[3 * x + 2] = BlueOf(c);
            }
        }
    }
    return img;
}

ThumbnailStrip::ThumbnailStrip(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

QSize ThumbnailStrip::thumbnailSize(int w, int h) {
    // A picture with no width or height gets a 1 x 1 thumbnail rather than a division by zero.
    if (w <= 0 || h <= 0) return {1, 1};
    // The smaller factor fits both sides: 800 x 200 gives min(0.25, 0.56) = 0.25 and a 200 x 50
    // thumbnail; 1000 x 1 gives 200 x 0.2, which is raised to 1.
    const double s = std::min(double(kCellWidth) / w, double(kCellHeight) / h);
    return {std::max(1, int(w * s)), std::max(1, int(h * s))};
}

int ThumbnailStrip::append() {
    // The new entry holds a null image, which paintEvent leaves blank until a thumbnail is set;
    // marks need no shifting because it goes at the end.
    thumbs_.append(QImage());
    updateScrollBar();
    viewport()->update();
    emit countChanged(count());
    return int(thumbs_.size()) - 1;
}

QImage ThumbnailStrip::MakeThumbnail(const Raster& picture) {
    if (picture.empty()) return QImage();
    const QSize size = thumbnailSize(picture.width(), picture.height());
    return ToQImage(picture).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ThumbnailStrip::insertAt(int position, const QImage& thumbnail) {
    // An out-of-range position inserts at the nearer end instead of failing.
    position = std::clamp(position, 0, count());
    thumbs_.insert(position, thumbnail);
    QSet<int> shifted;
    // Marks and the selection at or after the insertion point move down one, so they stay on the
    // same thumbnails.
    for (int m : marked_) shifted.insert(m >= position ? m + 1 : m);
    marked_ = shifted;
    if (selected_ >= position) ++selected_;
    updateScrollBar();
    viewport()->update();
}

void ThumbnailStrip::setPicture(int position, const Raster& picture) {
    if (position < 0 || position >= count()) return;
    setThumbnail(position, MakeThumbnail(picture));
}

void ThumbnailStrip::setThumbnail(int position, const QImage& thumbnail) {
    if (position < 0 || position >= count()) return;
    thumbs_[position] = thumbnail;
    viewport()->update();
}

void ThumbnailStrip::deleteAt(int position) {
    if (position < 0 || position >= count()) return;
    thumbs_.remove(position);
    QSet<int> shifted;
    // The mark on the deleted thumbnail is dropped and later marks move up one; deleting the
    // selected thumbnail leaves nothing selected.
    for (int m : marked_)
        if (m != position) shifted.insert(m > position ? m - 1 : m);
    marked_ = shifted;
    if (selected_ == position) selected_ = -1;
    else if (selected_ > position) --selected_;
    updateScrollBar();
    viewport()->update();
    emit countChanged(count());
}

void ThumbnailStrip::clear() {
    thumbs_.clear();
    marked_.clear();
    selected_ = -1;
    updateScrollBar();
    viewport()->update();
    emit countChanged(count());
}

void ThumbnailStrip::select(int position) {
    if (position < 0 || position >= count()) return;
    // A plain selection replaces all marks with this one.
    marked_ = {position};
    selected_ = position;
    // Scrolls only as far as needed to show the whole row: with rows of 118, a viewport of 300 and
    // position 5, the value is kept within 408..590, so 0 becomes 408.
    verticalScrollBar()->setValue(std::clamp(verticalScrollBar()->value(), (position + 1) * kRowHeight - viewport()->height(),
                                             position * kRowHeight));
    viewport()->update();
    emit selected(position);
}

int ThumbnailStrip::positionAt(const QPoint& p) const {
    // Adds the scroll offset to turn a viewport y into a content y: y 50 at scroll 200 gives 250 /
    // 118 = row 2. The gaps between cells count as part of their row.
    const int pos = (p.y() + verticalScrollBar()->value()) / kRowHeight;
    return pos >= 0 && pos < count() ? pos : -1;
}

void ThumbnailStrip::mousePressEvent(QMouseEvent* e) {
    const int pos = positionAt(e->pos());
    if (pos < 0) return;
    // Ctrl toggles one mark; the selection stays on the clicked thumbnail if it is now marked,
    // otherwise moves to the highest remaining mark, or to none, when no signal is raised.
    if (e->modifiers() & Qt::ControlModifier) {
        if (marked_.contains(pos)) marked_.remove(pos);
        else marked_.insert(pos);
        selected_ = marked_.contains(pos) ? pos : (marked_.isEmpty() ? -1 : *std::max_element(marked_.begin(), marked_.end()));
        viewport()->update();
        if (selected_ >= 0) emit selected(selected_);
        return;
    }
    // Shift marks every position from the selection to the click, both included, keeps the other
    // marks and moves the selection; with nothing selected it acts as a plain click.
    if ((e->modifiers() & Qt::ShiftModifier) && selected_ >= 0) {
        for (int i = std::min(selected_, pos); i <= std::max(selected_, pos); ++i) marked_.insert(i);
        selected_ = pos;
        viewport()->update();
        emit selected(pos);
        return;
    }
    select(pos);
}

void ThumbnailStrip::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The scroll range depends on the viewport height, so it is recomputed after each resize.
    updateScrollBar();
}

void ThumbnailStrip::updateScrollBar() {
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kRowHeight / 4);
    // The range ends where the last row reaches the bottom: 10 rows (1180 pixels) in a 500-pixel
    // viewport give 0..680, and 0..0 when all rows fit.
    verticalScrollBar()->setRange(0, std::max(0, count() * kRowHeight - viewport()->height()));
}

void ThumbnailStrip::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int top = verticalScrollBar()->value();
    // Painting starts at the first row that is partly visible and stops at the first row below the
    // viewport.
    const int first = top / kRowHeight;
    // The cell is centred across the viewport, or set at the left edge when the viewport is
    // narrower than the cell.
    const int cellLeft = std::max(0, (viewport()->width() - kCellWidth - 2 * kBorder) / 2);
    for (int i = first; i < count() && i * kRowHeight - top < viewport()->height(); ++i) {
        const QRect cell(cellLeft, i * kRowHeight - top + 2, kCellWidth + 2 * kBorder, kCellHeight + 2 * kBorder);
        const QImage& t = thumbs_[i];
        if (!t.isNull()) {
            // A thumbnail smaller than the cell is centred inside its border.
            const QPoint at(cell.left() + kBorder + (kCellWidth - t.width()) / 2,
                            cell.top() + kBorder + (kCellHeight - t.height()) / 2);
            p.drawImage(at, t);
        }
        if (marked_.contains(i)) {
            p.setPen(QPen(kMarkColor, 2));
            // The mark frame is inset by 1 pixel so that the 2-pixel pen stays inside the cell.
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
}

} // namespace kv
