// Small stream helpers shared by the GIF writer and reader: exact reads that raise the
// library's "Premature end of data", and bounded skips.
#pragma once
#include "core/stream.h"
#include "gif/gif_exception.h"

#include <algorithm>
#include <cstdint>

namespace kv::gifio {

inline void ReadExact(Stream& s, void* buf, std::size_t n) {
    if (s.read(buf, n) != n) throw GifError(gifmsg::PrematureEnd);
}
inline std::uint8_t ReadU8(Stream& s) {
    std::uint8_t b;
    ReadExact(s, &b, 1);
    return b;
}
inline std::uint16_t readU16(Stream& s) {
    std::uint8_t b[2];
    ReadExact(s, b, 2);
    return std::uint16_t(b[0] | (b[1] << 8));
}
inline std::uint32_t readU32(Stream& s) {
    std::uint8_t b[4];
    ReadExact(s, b, 4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}
// Moves forward by n bytes, never past the end of the stream.
inline void Skip(Stream& s, std::uint64_t n) { s.seek(std::min<std::uint64_t>(s.position() + n, s.size())); }
// Steps back one byte (after a successful read).
inline void Back(Stream& s) {
    if (s.position() > 0) s.seek(s.position() - 1);
}

} // namespace kv::gifio
