// EmptyHint: the words an empty place shows ("Open a video or drop pictures here"),
// laid over a widget and kept at its size while the place is empty.
#pragma once
#include <QLabel>

namespace kv {

class EmptyHint : public QLabel {
    Q_OBJECT
public:
    // Covers `place` (its viewport for a scroll area) from `top` pixels down.
    EmptyHint(const QString& text, QWidget* place, int top = 0);
    // Shown while `empty`.
    void setEmpty(bool empty);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    QWidget* place_;
    int top_;
};

} // namespace kv
