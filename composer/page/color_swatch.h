// A colour swatch: a sunken panel filled with one colour; a double click asks to edit it.
#pragma once
#include "core/rgb.h"

#include <QFrame>

namespace kv {

// The background colour swatch; a double click edits it.
class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    Rgb color() const { return color_; }
    void setColor(Rgb c);

signals:
    void doubleClicked();
    // The colour changed (set by code or by the user).
    void colorChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    Rgb color_ = kWhite;
};

} // namespace kv
