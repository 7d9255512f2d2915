// All image operations of the editing tools in one include: geometry (Resample, crop,
// Rotate, Flip) and colour (Negative, IntensityRGBall, Contrast, HistAutoEqualize, HSVvar, HSLvar).
#pragma once
#include "colour_ops.h"
#include "crop.h"
#include "flip.h"
#include "resample.h"
#include "rotate.h"
