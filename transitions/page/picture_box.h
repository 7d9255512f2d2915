// TPictureBox: a fixed-size view of one TBitmap, drawn at its top-left corner on a silver
// background with no border (the sample dialog's two pictures and its result pane).
#pragma once
#include "core/raster.h"

#include <QWidget>

namespace kv {

class TPictureBox : public QWidget {
    Q_OBJECT
public:
    TPictureBox(int width, int height, QWidget* parent = nullptr);
    const TBitmap& Picture() const { return picture_; }
    // Takes a copy of `picture` and repaints at once.
    void SetPicture(const TBitmap& picture);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TBitmap picture_;
};

} // namespace kv
