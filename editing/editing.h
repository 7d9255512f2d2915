// All image operations of the editing tools in one include: geometry (Resample, crop,
// Rotate, Flip) and colour (Negative, AddChannelOffsets, Contrast, EqualizeHistogram, AdjustHsv, AdjustHsl).
#pragma once
#include "editing/colour_ops.h"
#include "editing/crop.h"
#include "editing/flip.h"
#include "editing/resample.h"
#include "editing/rotate.h"
