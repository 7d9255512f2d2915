// Reading and writing the BMP file and information headers, field by field, little-endian.
#include "formats/bmp/bmp_format.h"

#include "core/stream.h"

namespace kv {

namespace {
// Little-endian: the bytes 'B' (0x42) then 'M' (0x4D) give 0x4D42, the default `type` of
// BmpFileHeader.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more moves into bit
// 31 in unsigned arithmetic.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
} // namespace

// Field order and widths must match the offsets ParseBmpFileHeader reads: 2+4+2+2+4 = 14 bytes,
// kBmpFileHeaderSize.
void WriteBmpFileHeader(Stream& s, const BmpFileHeader& h) {
    s.writeU16(h.type);
    s.writeU32(h.fileSize);
    s.writeU16(h.reserved1);
    s.writeU16(h.reserved2);
    s.writeU32(h.pixelOffset);
}

// Signed width, height and resolutions go out as their 32-bit two's-complement bits, so a negative
// (top-down) height survives; 40 bytes in all, kBmpInfoHeaderSize.
void WriteBmpInfoHeader(Stream& s, const BmpInfoHeader& h) {
    s.writeU32(h.headerSize);
    s.writeU32(std::uint32_t(h.width));
    s.writeU32(std::uint32_t(h.height));
    s.writeU16(h.planes);
    s.writeU16(h.bitCount);
    s.writeU32(h.compression);
    s.writeU32(h.imageSize);
    s.writeU32(std::uint32_t(h.xPelsPerMeter));
    s.writeU32(std::uint32_t(h.yPelsPerMeter));
    s.writeU32(h.colorsUsed);
    s.writeU32(h.colorsImportant);
}

// The caller guarantees 14 readable bytes; `type` is not checked here.
BmpFileHeader ParseBmpFileHeader(const std::uint8_t* p) {
    BmpFileHeader h;
    h.type = U16(p);
    h.fileSize = U32(p + 2);
    h.reserved1 = U16(p + 6);
    h.reserved2 = U16(p + 8);
    h.pixelOffset = U32(p + 10);
    return h;
}

// A stored height of FF FF FF FF reads back as -1, a one-row picture stored top-down.
BmpInfoHeader ParseBmpInfoHeader(const std::uint8_t* p) {
    BmpInfoHeader h;
    h.headerSize = U32(p);
    h.width = std::int32_t(U32(p + 4));
    h.height = std::int32_t(U32(p + 8));
    h.planes = U16(p + 12);
    h.bitCount = U16(p + 14);
    h.compression = U32(p + 16);
    h.imageSize = U32(p + 20);
    h.xPelsPerMeter = std::int32_t(U32(p + 24));
    h.yPelsPerMeter = std::int32_t(U32(p + 28));
    h.colorsUsed = U32(p + 32);
    h.colorsImportant = U32(p + 36);
    return h;
}

} // namespace kv
