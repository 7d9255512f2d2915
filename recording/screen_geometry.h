// Where a rectangle the user drew lies in device pixels: window systems hand widgets
// logical coordinates (divided by each monitor's scale), the capture backends want the
// desktop's device pixels. Pure geometry, so every layout is a table test.
#pragma once
#include "recording/screen_source.h"

#include <optional>
#include <vector>

namespace kv {

// One monitor as the window system reports it.
struct MonitorGeometry {
    ScreenRegion logical;  // its rectangle in logical coordinates (may start below zero)
    int deviceX = 0;       // its top-left corner in device pixels
    int deviceY = 0;
    double scale = 1.0;    // device pixels per logical pixel (1, 1.25, 1.5, 2, ...)
};

// A point of the desktop in logical coordinates; fractional where the scale is (a mouse
// position on a monitor of scale 1.5 is n / 1.5).
struct LogicalPoint {
    double x = 0;
    double y = 0;
};

// The device rectangle of a drag from `from` to `to` (either corner first; `to` is the
// edge just past the last pixel the pointer covered, as a drag's end point is), cut from
// the monitor holding `from` and clipped to it, counted from the top-left corner of all
// monitors' device rectangles (the X root window's origin). Nothing when `from` is on no
// monitor or the rectangle is empty.
std::optional<ScreenRegion> DeviceRegionOfDrag(LogicalPoint from, LogicalPoint to,
                                               const std::vector<MonitorGeometry>& monitors);

// Monitor `index`'s whole device rectangle, counted the same way.
ScreenRegion DeviceRegionOfMonitor(const std::vector<MonitorGeometry>& monitors, std::size_t index);

} // namespace kv
