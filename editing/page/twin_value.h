// TwinValue: one value of the number tools, shown as a slider and as a read-only number
// box with arrows; the two always show the same value.
#pragma once
#include <QWidget>

class QLabel;
class QSlider;

namespace kv {

class ReadOnlyNumberBox;

class TwinValue : public QWidget {
    Q_OBJECT
public:
    TwinValue(const QString& caption, int minimum, int maximum, int tickInterval, QWidget* parent = nullptr);

    int value() const;
    // Sets both controls without raising Changed (the reset of Undo).
    void reset(int value = 0);

    QSlider* slider() const { return slider_; }
    ReadOnlyNumberBox* box() const { return box_; }

signals:
    // The user changed the value through either control; the twin already shows it.
    void changed(int value);

private:
    void fromSlider(int value);
    void fromBox(int value);
    QSlider* slider_;
    ReadOnlyNumberBox* box_;
};

} // namespace kv
