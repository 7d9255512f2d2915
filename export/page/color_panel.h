// ColorPanel: a sunken panel filled with one colour that asks for a new colour on a click
// (the dialog's transparent-colour and background panels).
#pragma once
#include "core/rgb.h"

#include <QFrame>

namespace kv {

class ColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit ColorPanel(QWidget* parent = nullptr);
    Rgb color() const { return color_; }
    void setColor(Rgb c);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Rgb color_ = kBlack;
};

} // namespace kv
