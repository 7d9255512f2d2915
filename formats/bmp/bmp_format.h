// On-disk headers of the Windows BMP format, with explicit little-endian read and write.
#pragma once
#include <cstdint>

namespace kv {

class Stream;

constexpr std::uint32_t kBmpFileHeaderSize = 14;
constexpr std::uint32_t kBmpInfoHeaderSize = 40;

enum BmpCompression : std::uint32_t {
    BI_RGB = 0,       // uncompressed
    BI_RLE8 = 1,      // 8-bit run-length
    BI_RLE4 = 2,      // 4-bit run-length
    BI_BITFIELDS = 3, // masks after the header (read for 16/32 bits only)
};

struct BmpFileHeader {
    std::uint16_t type = 0x4D42; // "BM"
    std::uint32_t fileSize = 0;  // whole file in bytes
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t pixelOffset = 0; // start of the pixel rows
};

struct BmpInfoHeader {
    std::uint32_t headerSize = kBmpInfoHeaderSize;
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows bottom-up
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t imageSize = 0; // bytes from the pixel offset to the end of the file
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
};

void WriteBmpFileHeader(Stream& s, const BmpFileHeader& h);
void WriteBmpInfoHeader(Stream& s, const BmpInfoHeader& h);
// Parse from a byte buffer of at least 14 (file) or 40 (info) bytes.
BmpFileHeader ParseBmpFileHeader(const std::uint8_t* p);
BmpInfoHeader ParseBmpInfoHeader(const std::uint8_t* p);

} // namespace kv
