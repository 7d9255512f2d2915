// TwinValue: the slider and number box pair of the number tools.
#include "editing/page/twin_value.h"

#include "editing/page/number_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace kv {

// Both controls get the same range and start value. Qt clamps setValue(0) to that range, so a
// range without 0 starts both at the minimum and they still agree.
TwinValue::TwinValue(const QString& caption, int minimum, int maximum, int tickInterval, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, this);
    label->setMinimumWidth(60);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(minimum, maximum);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(tickInterval);
    slider_->setValue(0);
    box_ = new ReadOnlyNumberBox(this);
    box_->setRange(minimum, maximum);
    box_->setValue(0);
    box_->setMinimumWidth(60);
    label->setBuddy(slider_);
    box_->setAccessibleName(caption);
    row->addWidget(label);
    row->addWidget(slider_, 1);
    row->addWidget(box_);
    // These are connected only after both start values are set, so building the pair raises no
    // changed.
    connect(slider_, &QSlider::valueChanged, this, &TwinValue::fromSlider);
    connect(box_, &QSpinBox::valueChanged, this, &TwinValue::fromBox);
}

// The slider is read as the value; each handler copies into the other control, so the box holds
// the same number.
int TwinValue::value() const { return slider_->value(); }

// Both blockers last until the function returns, so neither fromSlider nor fromBox runs and Undo
// causes no preview.
void TwinValue::reset(int value) {
    const QSignalBlocker a(slider_), b(box_);
    slider_->setValue(value);
    box_->setValue(value);
}

// The twin is set with its signals blocked, so one change previews once.
void TwinValue::fromSlider(int value) {
    {
        const QSignalBlocker b(box_);
        box_->setValue(value);
    }
    // This is emitted after the blocker's scope ends, so a listener that reads either control
    // already sees the new value.
    emit changed(value);
}

void TwinValue::fromBox(int value) {
    {
        const QSignalBlocker b(slider_);
        slider_->setValue(value);
    }
    emit changed(value);
}

} // namespace kv
