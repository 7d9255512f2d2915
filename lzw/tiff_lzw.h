// TIFF LZW (compression 5): MSB-first codes, clear 256, end 257, widths 9..12 growing one
// code early. Both directions keep their state in a variable the caller holds between calls.
#pragma once
#include "core/stream.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct TiffLzwEncoder; // caller-held compressor state (opaque)
struct TiffLzwDecoder; // caller-held decompressor state (opaque)

// Appends `count` bytes to the strip being compressed. The first call (`state` null)
// creates the state and writes the clear code; later calls continue the code stream; a
// call with `data` null writes the last prefix and the end code, flushes everything to
// `stream` and releases the state (`state` becomes null). Stream write errors propagate.
void TiffLzwCompress(const std::uint8_t* data, int count, Stream& stream, TiffLzwEncoder*& state);

// The first call (`state` null) takes the whole compressed strip (`data`, `dataSize` bytes)
// and fixes `count`, the number of bytes every call returns; later calls with `data` not
// null return the next `count` bytes (`data`, `dataSize` and `count` are not looked at
// again). A call with `data` null releases the state and returns null. Returns null on
// damaged data. When the strip ends before `count` bytes were produced, the missing bytes
// read as 0. The
// returned bytes stay valid until the next call.
const std::uint8_t* TiffLzwDecompress(const std::uint8_t* data, int count, TiffLzwDecoder*& state,
                                      std::size_t dataSize);

} // namespace kv
