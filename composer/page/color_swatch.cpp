// The colour swatch's palette and double click.
#include "composer/page/color_swatch.h"

#include <QMouseEvent>

namespace kv {

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("backgroundSwatch"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    setToolTip(QStringLiteral("Background color - Double Click to Edit"));
    setFixedSize(40, 21);
    setColor(kWhite);
}

void ColorSwatch::setColor(Rgb c) {
    // Only the low 24 bits are kept and compared, so a value that differs only in its top byte
    // does not emit colorChanged.
    const bool changed = color_ != (c & 0x00FFFFFF);
    color_ = c & 0x00FFFFFF;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(RedOf(color_), GreenOf(color_), BlueOf(color_)));
    setPalette(pal);
    update();
    // The palette is refreshed on every call, but the signal is sent only on a real change.
    if (changed) emit colorChanged();
}

void ColorSwatch::mouseDoubleClickEvent(QMouseEvent* e) {
    emit doubleClicked();
    QFrame::mouseDoubleClickEvent(e);
}

} // namespace kv
