// The palette picker's grid: drawing, the current cell under the mouse, and the pick.
#include "export/page/palette_picker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace kv {

PalettePicker::PalettePicker(const std::vector<Rgb>& palette, int count, QWidget* parent)
    : QDialog(parent), palette_(palette), count_(std::clamp(count, 0, int(palette.size()))) {
    setObjectName(QStringLiteral("palettePicker"));
    setWindowTitle(QString());
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setGeometry(8, 144, 75, 25);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

std::optional<Rgb> PalettePicker::pick(const std::vector<Rgb>& palette, int count, QWidget* parent) {
    PalettePicker picker(palette, count, parent);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.picked();
}

QRect PalettePicker::cellRect(int i) const {
    // A one-pixel margin, then 16-pixel cells row by row: cell 33 is column 1, row 1, at (17, 17).
    return QRect(1 + (i % kCellsPerRow) * kCell, 1 + (i / kCellsPerRow) * kCell, kCell, kCell);
}

int PalettePicker::cellAt(QPoint p) const {
    // Worked case: (20, 40) gives column 19 / 16 = 1 and row 39 / 16 = 2, so cell 2 * 32 + 1 = 65.
    // Points in the margin, right of the 32nd column, or past the last entry give -1.
    if (p.x() < 1 || p.y() < 1) return -1;
    const int column = (p.x() - 1) / kCell;
    if (column >= kCellsPerRow) return -1;
    const int i = (p.y() - 1) / kCell * kCellsPerRow + column;
    return i < count_ ? i : -1;
}

void PalettePicker::paintEvent(QPaintEvent*) {
    QPainter g(this);
    for (int i = 0; i < count_; ++i) {
        const QRect r = cellRect(i);
        const Rgb c = palette_[std::size_t(i)];
        g.fillRect(r, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
        // The current cell gets a black outline and the rest white. The rectangle is shrunk by one
        // so the outline stays inside the cell.
        g.setPen(i == current_ ? Qt::black : Qt::white);
        g.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PalettePicker::mouseMoveEvent(QMouseEvent* e) {
    const int i = cellAt(e->position().toPoint());
    // Leaving the grid keeps the last current cell, and the grid repaints only when the current
    // cell changes.
    if (i >= 0 && i != current_) {
        current_ = i;
        update();
    }
}

void PalettePicker::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // A click without a move first (a touch, a test) still means the cell under it.
    const int i = cellAt(e->position().toPoint());
    if (i >= 0) current_ = i;
    // With no cell under the click and none current before, nothing is picked.
    if (current_ < 0) return;
    picked_ = palette_[std::size_t(current_)];
    accept();
}

} // namespace kv
