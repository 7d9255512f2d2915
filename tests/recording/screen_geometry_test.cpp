// The rectangle the user drew, in device pixels, on monitors of every scale and layout:
// each row is a desktop, a drag in logical coordinates, and the device rectangle worked
// out by hand.
#include "recording/screen_geometry.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

struct DragCase {
    const char* name;
    std::vector<MonitorGeometry> monitors;
    LogicalPoint from, to;
    std::optional<ScreenRegion> expected;
};

// One 1920 x 1080 monitor seen at a scale.
MonitorGeometry Single(double scale) {
    return MonitorGeometry{ScreenRegion{0, 0, int(1920 / scale), int(1080 / scale)}, 0, 0, scale};
}

// Two 1920 x 1080 monitors side by side, the left one at -1920 (its origin kept by the
// window system), the right one at scale 2 (960 x 540 logical).
const std::vector<MonitorGeometry> kSideBySide = {
    MonitorGeometry{ScreenRegion{-1920, 0, 1920, 1080}, -1920, 0, 1.0},
    MonitorGeometry{ScreenRegion{0, 0, 960, 540}, 0, 0, 2.0},
};

// A scale 1.5 monitor (2560 x 1440 device, 1707 x 960 logical) left of a scale 1 one,
// the second one lower: origins may differ on both axes.
const std::vector<MonitorGeometry> kMixed = {
    MonitorGeometry{ScreenRegion{0, 0, 1707, 960}, 0, 0, 1.5},
    MonitorGeometry{ScreenRegion{2560, 200, 1280, 1024}, 2560, 200, 1.0},
};

class DeviceRegion : public ::testing::TestWithParam<DragCase> {};

TEST_P(DeviceRegion, IsTheRectangleDrawn) {
    const DragCase& c = GetParam();
    EXPECT_EQ(DeviceRegionOfDrag(c.from, c.to, c.monitors), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DeviceRegion,
    ::testing::Values(
        DragCase{"Scale1", {Single(1)}, {100, 50}, {420, 250}, ScreenRegion{100, 50, 320, 200}},
        DragCase{"Scale1DraggedUpwardsToTheLeft", {Single(1)}, {420, 250}, {100, 50}, ScreenRegion{100, 50, 320, 200}},
        DragCase{"Scale2DoublesEverything", {Single(2)}, {50, 25}, {210, 125}, ScreenRegion{100, 50, 320, 200}},
        // Pointer positions at scale 1.5 are device pixels / 1.5: 101 / 1.5 and so on.
        DragCase{"Scale1Point5RecoversTheDevicePixels",
                 {Single(1.5)},
                 {101 / 1.5, 49 / 1.5},
                 {422 / 1.5, 250 / 1.5},
                 ScreenRegion{101, 49, 321, 201}},
        DragCase{"PastTheEdgeIsClippedToTheMonitor", {Single(2)}, {900, 500}, {1200, 700}, ScreenRegion{1800, 1000, 120, 80}},
        DragCase{"LeftMonitorOfNegativeOriginCountsFromTheDesktopCorner",
                 kSideBySide,
                 {-1820, 100},
                 {-1500, 300},
                 ScreenRegion{100, 100, 320, 200}},
        DragCase{"RightMonitorAtScale2LiesPastTheLeftOne",
                 kSideBySide,
                 {10, 20},
                 {170, 120},
                 ScreenRegion{1920 + 20, 40, 320, 200}},
        DragCase{"DragOverTheBorderStopsAtTheMonitorItStartedOn",
                 kSideBySide,
                 {-100, 0},
                 {300, 50},
                 ScreenRegion{1820, 0, 100, 50}},
        DragCase{"LowerMonitorKeepsItsVerticalOffset", kMixed, {2600, 250}, {2920, 450}, ScreenRegion{2600, 250, 320, 200}},
        DragCase{"Scale1Point5NextToScale1", kMixed, {0, 0}, {1707, 960}, ScreenRegion{0, 0, 2560, 1440}},
        DragCase{"StartOnNoMonitor", kMixed, {2000, 100}, {2100, 200}, std::nullopt},
        DragCase{"ClickWithoutDrag", {Single(1)}, {10, 10}, {10, 10}, std::nullopt}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST(MonitorRegion, WholeMonitorsCountFromTheDesktopCorner) {
    // 1366 x 768 at 1.5 is 911 x 512 logical.
    EXPECT_EQ(DeviceRegionOfMonitor({MonitorGeometry{ScreenRegion{0, 0, 911, 512}, 0, 0, 1.5}}, 0),
              (ScreenRegion{0, 0, 1366, 768}));
    EXPECT_EQ(DeviceRegionOfMonitor(kSideBySide, 0), (ScreenRegion{0, 0, 1920, 1080}));
    EXPECT_EQ(DeviceRegionOfMonitor(kSideBySide, 1), (ScreenRegion{1920, 0, 1920, 1080}));
    EXPECT_EQ(DeviceRegionOfMonitor(kMixed, 0), (ScreenRegion{0, 0, 2560, 1440}));
    EXPECT_EQ(DeviceRegionOfMonitor(kMixed, 1), (ScreenRegion{2560, 200, 1280, 1024}));
}

} // namespace
} // namespace kv
