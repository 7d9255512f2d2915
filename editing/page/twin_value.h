// TTwinValue: one value of the number tools, shown as a slider and as a read-only number
// box with arrows; the two always show the same value.
#pragma once
#include <QWidget>

class QLabel;
class QSlider;

namespace kv {

class TReadOnlyNumberBox;

class TTwinValue : public QWidget {
    Q_OBJECT
public:
    TTwinValue(const QString& caption, int minimum, int maximum, int tickInterval, QWidget* parent = nullptr);

    int Value() const;
    // Sets both controls without raising Changed (the reset of Undo).
    void Reset(int value = 0);

    QSlider* Slider() const { return slider_; }
    TReadOnlyNumberBox* Box() const { return box_; }

signals:
    // The user changed the value through either control; the twin already shows it.
    void Changed(int value);

private:
    void FromSlider(int value);
    void FromBox(int value);
    QSlider* slider_;
    TReadOnlyNumberBox* box_;
};

} // namespace kv
