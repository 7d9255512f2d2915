// Rotate: quarter turns for multiples of 90 degrees, then three shears (optionally
// antialiased with 12-bit blending) for what is left of the angle.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

namespace kv {

// Background of the editor view `FrameEditor` (red 0xA0, green 0xA0, blue 0x90).
constexpr Rgb kEditorBackground = 0x0090A0A0;
// Background of the hidden work image of Apply: the button-face grey of the desktop.
constexpr Rgb kWorkImageBackground = 0x00F0F0F0;

// Sizes of the three shear passes for a W x H picture turned by `degrees` (after the
// quarter turns, so -45..45 and not 0): pass 1 gives W1 x H, pass 2 W1 x H3, pass 3 W3 x H3.
struct ShearSizes {
    int W1 = 0, d1 = 0, H2 = 0, d2 = 0, H3 = 0, W3 = 0;
};
ShearSizes ComputeShearSizes(int width, int height, double degrees);

// Rotates the picture by `degrees` (positive turns counterclockwise); the result is usually
// larger, its uncovered corners filled with `background`. An angle of exactly 0, an empty
// picture or an angle that is not a finite number leaves the picture unchanged.
void Rotate(Raster& picture, double degrees, bool antialias, Rgb background);

// Exact quarter turns: counterclockwise, target (x, y) = source (W - 1 - y, x);
// clockwise, target (x, y) = source (y, H - 1 - x).
void TurnCounterclockwise(Raster& picture);
void TurnClockwise(Raster& picture);

} // namespace kv
