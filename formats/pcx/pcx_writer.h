// The ZSoft PCX writer: 1, 4, 8 and 24 bits per pixel, plain or run-length lines.
#pragma once
#include "core/raster.h"
#include "formats/write_options.h"

#include <cstdint>
#include <vector>

namespace kv {

class Stream;
struct PictureParams;

// Bits per pixel the record asks for: 1 when BitsPerSample is 1, else BitsPerSample x
// SamplesPerPixel, brought to the nearest of 4, 8 and 24.
int PcxDepthFor(const PictureParams& params);

// Run-length encodes one plane line of `count` bytes into `out`, plus the 0 byte that
// pads an odd line to its even bytes-per-line.
void EncodePcxLine(const std::uint8_t* line, int count, std::vector<std::uint8_t>& out);

// Writes `picture` at the stream's position, reading BitsPerSample, SamplesPerPixel,
// PcxCompression, PcxVersion and the resolution. Returns false when aborted.
bool WritePcx(Stream& s, const Raster& picture, const PictureParams& params, const WriteProgress& progress = {});

} // namespace kv
