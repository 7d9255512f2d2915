// Helpers for the picture-loading tests: writing source pictures as PNM for the
// independent tools, reading their PNM output back, and comparing pictures.
#pragma once
#include "core/raster.h"

#include <filesystem>
#include <string>

namespace kv::test {

// Writes a 24-bit picture as raw PPM (P6), its green channel as PGM (P5), or its green
// channel thresholded at 128 as PBM (P4, 1 = black below the threshold).
void WritePpm(const std::filesystem::path& p, const Raster& b);
void WritePgm(const std::filesystem::path& p, const Raster& b);
void WritePbm(const std::filesystem::path& p, const Raster& b);

// Reads a raw P6 or P5 file (maxval 255) written by a tool into a 24-bit picture.
Raster ReadRawPnm(const std::filesystem::path& p);

// Runs a shell command; fails the current test (returns false) when it exits non-zero.
bool Sh(const std::string& command);

// Largest per-channel difference of two 24-bit pictures; -1 when the sizes differ.
int MaxDifference(const Raster& a, const Raster& b);

// A 24-bit picture as a pixel-format independent copy.
Raster As24(const Raster& b);

} // namespace kv::test
