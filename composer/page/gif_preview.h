// The "GIF manager" page's preview: the composed canvas at its own size on a silver
// background, reporting presses for the pipette.
#pragma once
#include "core/raster.h"

#include <QWidget>

namespace kv {

// preview: the preview, the canvas shown at its own size on a silver background.
class GifPreview : public QWidget {
    Q_OBJECT
public:
    explicit GifPreview(QWidget* parent = nullptr);
    Raster& picture() { return picture_; }
    const Raster& picture() const { return picture_; }
    // Sizes the view to the picture and repaints.
    void pictureChanged();

signals:
    void pressed(int x, int y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    Raster picture_;
};

} // namespace kv
