// Drawing the rectangle to record: a full-screen overlay on every monitor shows a dimmed
// copy of that monitor, the rectangle being dragged undimmed with its size in device
// pixels; releasing the button chooses it, Escape cancels.
#pragma once
#include "recording/screen_geometry.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

class QScreen;

namespace kv {

// The monitors as Qt sees them (logical geometry, scale, device origin).
std::vector<MonitorGeometry> MonitorsOfScreens();

class RegionOverlay : public QWidget {
    Q_OBJECT
public:
    RegionOverlay(QScreen* screen, const QPixmap& shot, std::vector<MonitorGeometry> monitors);
    // The rectangle dragged so far, in device pixels; nothing before a drag.
    std::optional<ScreenRegion> selection() const;
    // The size text shown beside the rectangle ("320 x 200").
    QString sizeText() const;

signals:
    void chosen(const kv::ScreenRegion& region);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QRectF selectionInWidget() const;
    QPixmap shot_;
    std::vector<MonitorGeometry> monitors_;
    QPointF from_, to_; // global logical positions of the drag
    bool dragging_ = false;
    bool dragged_ = false;
};

// An overlay on every monitor at once; one rectangle (or Escape) ends them all.
class RegionPicker : public QObject {
    Q_OBJECT
public:
    explicit RegionPicker(QObject* parent = nullptr) : QObject(parent) {}
    ~RegionPicker() override { close(); }
    // Shows the overlays (screenshots taken first).
    void start();
    void close();
    bool active() const { return !overlays_.empty(); }
    const std::vector<QPointer<RegionOverlay>>& overlays() const { return overlays_; }

signals:
    void chosen(const kv::ScreenRegion& region);
    void cancelled();

private:
    std::vector<QPointer<RegionOverlay>> overlays_;
};

} // namespace kv
