// TIFF LZW (compression 5): MSB-first codes, clear 256, end 257, widths 9..12 growing one
// code early. Both directions keep their state in a variable the caller holds between calls.
#pragma once
#include "core/stream.h"

#include <cstddef>
#include <cstdint>

namespace kv {

struct TiffLzwEncoder; // caller-held compressor state (opaque)
struct TiffLzwDecoder; // caller-held decompressor state (opaque)

// Appends `Count` bytes to the strip being compressed. The first call (State null)
// creates the state and writes the clear code; later calls continue the code stream; a
// call with Data null writes the last prefix and the end code, flushes everything to
// Stream and releases the state (State becomes null). Stream write errors propagate.
void TiffLzwCompress(const std::uint8_t* data, int count, Stream& Stream, TiffLzwEncoder*& state);

// The first call (State null) takes the whole compressed strip (Data, DataSize bytes) and
// fixes Count, the number of bytes every call returns; later calls with Data not null
// return the next Count bytes (Data, DataSize and Count are not looked at again). A call
// with Data null releases the state and returns null. Returns null on damaged data. When
// the strip ends before Count bytes were produced, the missing bytes read as 0. The
// returned bytes stay valid until the next call.
const std::uint8_t* TiffLzwDecompress(const std::uint8_t* data, int count, TiffLzwDecoder*& state,
                                      std::size_t DataSize);

} // namespace kv
