// Logical to device coordinates, monitor by monitor.
#include "recording/screen_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kv {

namespace {

// A monitor's logical size is its device size divided by the scale and rounded, so at a
// scale of 1.5 a 2560 pixel wide monitor is 1707 wide, which gives back 2560.5. Rounding
// that half down never reaches past the monitor (the capture refuses such a rectangle).
int DeviceSize(int logical, double scale) { return int(std::ceil(logical * scale - 0.5)); }
int DeviceWidth(const MonitorGeometry& m) { return DeviceSize(m.logical.width, m.scale); }
int DeviceHeight(const MonitorGeometry& m) { return DeviceSize(m.logical.height, m.scale); }

// The top-left corner of the desktop's device pixels.
std::pair<int, int> DesktopOrigin(const std::vector<MonitorGeometry>& monitors) {
    int x = INT_MAX, y = INT_MAX;
    for (const MonitorGeometry& m : monitors) {
        x = std::min(x, m.deviceX);
        y = std::min(y, m.deviceY);
    }
    return {monitors.empty() ? 0 : x, monitors.empty() ? 0 : y};
}

bool Holds(const MonitorGeometry& m, LogicalPoint p) {
    return p.x >= m.logical.x && p.y >= m.logical.y && p.x < m.logical.x + m.logical.width &&
           p.y < m.logical.y + m.logical.height;
}

} // namespace

std::optional<ScreenRegion> DeviceRegionOfDrag(LogicalPoint from, LogicalPoint to,
                                               const std::vector<MonitorGeometry>& monitors) {
    const auto on = std::find_if(monitors.begin(), monitors.end(), [&](const auto& m) { return Holds(m, from); });
    if (on == monitors.end()) return std::nullopt;
    const MonitorGeometry& m = *on;
    // Pointer positions are device pixels divided by the scale: rounding recovers them.
    const auto deviceX = [&](double x) {
        return std::clamp(int(std::lround((x - m.logical.x) * m.scale)), 0, DeviceWidth(m));
    };
    const auto deviceY = [&](double y) {
        return std::clamp(int(std::lround((y - m.logical.y) * m.scale)), 0, DeviceHeight(m));
    };
    const int x0 = deviceX(from.x), x1 = deviceX(to.x), y0 = deviceY(from.y), y1 = deviceY(to.y);
    const auto [originX, originY] = DesktopOrigin(monitors);
    const ScreenRegion r{m.deviceX - originX + std::min(x0, x1), m.deviceY - originY + std::min(y0, y1),
                         std::abs(x1 - x0), std::abs(y1 - y0)};
    if (r.empty()) return std::nullopt;
    return r;
}

ScreenRegion DeviceRegionOfMonitor(const std::vector<MonitorGeometry>& monitors, std::size_t index) {
    const MonitorGeometry& m = monitors.at(index);
    const auto [originX, originY] = DesktopOrigin(monitors);
    return ScreenRegion{m.deviceX - originX, m.deviceY - originY, DeviceWidth(m), DeviceHeight(m)};
}

} // namespace kv
