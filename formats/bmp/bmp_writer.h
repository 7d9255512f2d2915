// The BMP writer: 1, 4, 8 and 24 bits, RLE4 and RLE8 rows, header patched at the end.
#pragma once
#include "core/raster.h"
#include "core/stream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kv {

class Stream;

struct BmpWriteOptions {
    bool runLength = false; // RLE8 / RLE4; ignored for 1 and 24 bits
    double dpi = 0;         // resolution in dots per inch; 0 for frame files
};

// Called after each row with the percentage of rows done.
using ProgressFn = std::function<void(int percent)>;

// Writes `picture` at the stream's position in the picture's own depth: Bgr24 as 24
// bits, a palette form as 1, 4 or 8 bits with its palette padded to 2^b entries.
// Leaves the stream at the end of what it wrote.
void WriteBmp(Stream& s, const Raster& picture, const BmpWriteOptions& options = {},
              const ProgressFn& progress = {});

// Creates or replaces `path` and writes a plain frame file of `picture` into it, flushed
// as far as `durability` says.
void SaveBitmapFile(const std::filesystem::path& path, const Raster& picture,
                    WriteDurability durability = WriteDurability::Disk);

// Run-length encodings of one row of palette indices (one index per pixel),
// closed by the end-of-line pair 0, 0.
void EncodeRle8Row(const std::uint8_t* indices, int count, std::vector<std::uint8_t>& out);
void EncodeRle4Row(const std::uint8_t* indices, int count, std::vector<std::uint8_t>& out);

} // namespace kv
