// VideoArea: the video area of the "Video" page. It shows the grab bitmap scaled to its
// own size and repaints whenever the streaming thread reports a new frame.
#pragma once
#include "core/raster.h"

#include <QWidget>

#include <atomic>

class QMenu;

namespace kv {

class VideoArea : public QWidget {
    Q_OBJECT
public:
    // Shows `grab` (read under its canvas lock); the bitmap must outlive the window's use of it.
    explicit VideoArea(Raster& grab, QWidget* parent = nullptr);

    // Any thread: a new frame is in the grab bitmap. Posts one repaint to the window's
    // thread; further calls before it is handled add nothing. Never waits.
    void frameArrived();

    // The pop-up menu shown on a right click; none until a video has been opened.
    void setPopupMenu(QMenu* menu) { menu_ = menu; }
    QMenu* popupMenu() const { return menu_; }

    // Number of repaints handled since creation (a new frame reaching the screen).
    int framesShown() const { return framesShown_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void repaintFrame();

    Raster& grab_;
    QMenu* menu_ = nullptr;
    std::atomic<bool> repaintPending_{false};
    int framesShown_ = 0;
};

} // namespace kv
