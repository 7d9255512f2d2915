// Number boxes of the editing tools: a box whose text cannot be typed into but whose
// arrows step the value, and a typed box that reports which changes came from its arrows.
#pragma once
#include <QSpinBox>

namespace kv {

// The read-only number box beside each slider: only the arrows (and the slider) change it.
class ReadOnlyNumberBox : public QSpinBox {
    Q_OBJECT
public:
    explicit ReadOnlyNumberBox(QWidget* parent = nullptr);
};

// A number box the user may type into; stepped() follows a change made by its arrows
// (buttons, arrow keys or wheel), which the crop tool treats apart from typing.
class SteppedNumberBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override;

signals:
    void stepped();
};

} // namespace kv
