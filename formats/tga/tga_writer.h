// The Truevision TGA writer: 1-bit, 4- and 8-bit colour-mapped and 24-bit images,
// run-length packets per row, with the extension area and the TRUEVISION-XFILE footer.
#pragma once
#include "core/raster.h"
#include "formats/write_options.h"

#include <cstdint>
#include <vector>

namespace kv {

class Stream;
struct PictureParams;

constexpr int kTgaExtensionSize = 495;
constexpr int kTgaFooterSize = 26;

// Encodes one row of `count` pixels of `pixelBytes` bytes each (1 or 3) as run-length
// and raw packets that never leave the row.
void EncodeTgaRow(const std::uint8_t* pixels, int count, int pixelBytes, std::vector<std::uint8_t>& out);

// Writes `picture` at the stream's position, reading BitsPerSample, SamplesPerPixel,
// TgaCompressed, TgaDescription, TgaName, TgaBackground, the TGA date, aspect ratio,
// gamma, origin and author. Sets TgaCompressed := false when the depth (1 or 4 bits)
// has no run-length form, and stores the palette of the colour-mapped depths.
// Returns false when aborted.
bool WriteTga(Stream& s, const Raster& picture, PictureParams& params, const WriteProgress& progress = {});

} // namespace kv
