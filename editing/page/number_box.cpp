// Number boxes of the editing tools.
#include "editing/page/number_box.h"

#include <QLineEdit>

namespace kv {

ReadOnlyNumberBox::ReadOnlyNumberBox(QWidget* parent) : QSpinBox(parent) {
    // The spin box itself stays editable so that its arrows keep working.
    lineEdit()->setReadOnly(true);
}

void SteppedNumberBox::stepBy(int steps) {
    const int before = value();
    QSpinBox::stepBy(steps);
    if (value() != before) emit stepped();
}

} // namespace kv
