// PictureBox: a fixed-size view of one Raster, drawn at its top-left corner on a silver
// background with no border (the sample dialog's two pictures and its result pane).
#pragma once
#include "core/raster.h"

#include <QWidget>

namespace kv {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(int width, int height, QWidget* parent = nullptr);
    const Raster& picture() const { return picture_; }
    // Takes a copy of `picture` and repaints at once.
    void setPicture(const Raster& picture);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Raster picture_;
};

} // namespace kv
