// PalettePicker: a modal window showing a palette as 16 x 16 cells, 32 to a row; the cell
// under the mouse is current and a click picks its colour.
#pragma once
#include "core/rgb.h"

#include <QDialog>
#include <optional>
#include <vector>

class QPushButton;

namespace kv {

class PalettePicker : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 539;
    static constexpr int kHeight = 199;
    static constexpr int kCell = 16;
    static constexpr int kCellsPerRow = 32;

    // Shows the first `count` entries of `palette` (never more than it holds).
    PalettePicker(const std::vector<Rgb>& palette, int count, QWidget* parent = nullptr);

    // Runs the picker modally; the picked colour, nothing on Cancel.
    static std::optional<Rgb> pick(const std::vector<Rgb>& palette, int count, QWidget* parent);

    // The cell index under a point of the window, -1 when none.
    int cellAt(QPoint p) const;
    int current() const { return current_; }
    Rgb picked() const { return picked_; }
    int count() const { return count_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QRect cellRect(int i) const;

    std::vector<Rgb> palette_;
    int count_ = 0;
    int current_ = -1;
    Rgb picked_ = kBlack;
    QPushButton* cancel_ = nullptr;
};

} // namespace kv
