// Number boxes of the editing tools.
#include "editing/page/number_box.h"

#include <QLineEdit>

namespace kv {

TReadOnlyNumberBox::TReadOnlyNumberBox(QWidget* parent) : QSpinBox(parent) {
    // The spin box itself stays editable so that its arrows keep working.
    lineEdit()->setReadOnly(true);
}

void TSteppedNumberBox::stepBy(int steps) {
    const int before = value();
    QSpinBox::stepBy(steps);
    if (value() != before) emit Stepped();
}

} // namespace kv
