// A picture shown at its own size, reporting presses for the pipette: the GIF page's
// composed canvas and the AVI page's chosen file.
#pragma once
#include "core/raster.h"

#include <QWidget>

namespace kv {

class PicturePreview : public QWidget {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent = nullptr);
    Raster& picture() { return picture_; }
    const Raster& picture() const { return picture_; }
    // Sizes the view to the picture and repaints.
    void pictureChanged();
    // Shows `picture` (as 24 bits); an empty one shows nothing.
    void setPicture(Raster picture);

signals:
    void pressed(int x, int y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    Raster picture_;
};

} // namespace kv
