// The colour operations of the editing tools. Each works in place on every pixel of a
// picture (widened to 24 bits first) and keeps its size; an empty picture stays as it is.
#pragma once
#include "core/raster.h"

#include <cstdint>

namespace kv {

// Every channel becomes 255 - value.
void Negative(Raster& picture);

// Adds r, g and b (each -255..255) to the red, green and blue channels, limited to 0..255.
// The Brightness tool passes the same value three times.
void AddChannelOffsets(Raster& picture, int r, int g, int b);

// Contrast c (-100..100) around the per-channel mean: -100 gives the mean colour, 0 no
// change, 100 eleven times the distance from the mean. A 1 x 1 picture is left unchanged.
void Contrast(Raster& picture, int c);
// The 16.16 fixed-point factor used for c: 0 for -100, 65536 for 0, 720896 for 100.
std::int32_t ContrastFactor(int c);

// Histogram equalization by luminance with 3 x 3 neighbourhood tie-breaking. A picture
// of fewer than 256 pixels has no whole pixel per output level and is left unchanged.
void EqualizeHistogram(Raster& picture);

// Hue (-180..180), saturation and value (-100..100) offsets in an integer HSV model of
// hue 0..359 and 100 levels of saturation and value; offsets are limited, never wrapped.
// Passing through 100 levels, AdjustHsv(0, 0, 0) quantizes every channel.
void AdjustHsv(Raster& picture, int h, int s, int v);

// Hue (-180..180), saturation and lightness (-100..100) offsets in a double-precision HSL
// model; channels come back truncated, so AdjustHsl(0, 0, 0) may lower a channel by one.
void AdjustHsl(Raster& picture, int h, int s, int l);

} // namespace kv
