// The BMP writer of the still-image library: chooses depth, palette and compression from
// the writer parameters and writes through the core BMP writer.
#pragma once
#include "core/raster.h"
#include "formats/bmp/bmp_writer.h"

#include <filesystem>

namespace kv {

class Stream;
struct PictureParams;

// Bits per pixel the parameters ask for: BitsPerSample when 1 or 4, else 8 for one
// sample per pixel, else 24.
int BmpDepthFor(const PictureParams& params);

// `picture` at the depth BmpDepthFor gives: 1 bit through the black-and-white
// conversion, 4 and 8 bits through the quantizer (16 or 256 colours), else 24 bits.
Raster PrepareBmpPicture(const Raster& picture, const PictureParams& params);

// Writes `picture` at the stream's position. Run-length rows when BmpCompression is 1
// and the depth is 4 or 8. Stores the palette it wrote into `params`.
void WriteBmpWithParams(Stream& s, const Raster& picture, PictureParams& params, const ProgressFn& progress = {});
// Creates or replaces `path`.
void SaveBmpWithParams(const std::filesystem::path& path, const Raster& picture, PictureParams& params,
                       WriteDurability durability = WriteDurability::Disk);

} // namespace kv
