// The TIFF writer: one page, one strip, little-endian; bilevel (plain, PackBits, LZW or
// the fax codes), palette, RGB (with the LZW predictor), CMYK and CIE Lab images.
#pragma once
#include "core/raster.h"
#include "formats/write_options.h"

#include <cstdint>
#include <vector>

namespace kv {

class Stream;
struct PictureParams;

// PackBits form of one row.
void EncodePackBitsRow(const std::uint8_t* row, int count, std::vector<std::uint8_t>& out);

// Writes a whole single-page TIFF of `picture` at the stream's position (offsets count
// from there). Reads BitsPerSample, SamplesPerPixel, TiffCompression, TiffPhotometric,
// the TIFF LZW encoder (the installed one when the record has none), the resolution and
// the document texts; writes back the photometric, compression, samples and bits it
// resolved. Returns the number of pages written: 1, or 0 when aborted.
int WriteTiff(Stream& s, const Raster& picture, PictureParams& params, const WriteProgress& progress = {});

} // namespace kv
