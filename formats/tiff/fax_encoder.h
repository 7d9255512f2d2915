// CCITT fax encoding of 1-bit rows for TIFF strips: modified Huffman (compression 2),
// Group 3 one- and two-dimensional (compression 3) and Group 4 (compression 4).
#pragma once
#include "formats/tiff/fax_codes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// Encodes rows one at a time (packed, leftmost pixel in the most significant bit,
// 1 = black) and keeps the previous row as the reference of the two-dimensional codes.
class FaxEncoder {
public:
    FaxEncoder(FaxCoding coding, int width);
    void addRow(const std::uint8_t* row);
    // Writes the closing codes and pads the last byte; returns the whole strip.
    std::vector<std::uint8_t>& finish();
    // Bytes complete so far (the strip grows as rows are added).
    std::vector<std::uint8_t>& bytes() { return out_; }

private:
    void putBits(std::uint32_t bits, int length);
    void putRun(bool black, int run);
    void encodeOneD(const std::uint8_t* row);
    void encodeTwoD(const std::uint8_t* row);
    void alignToByte();

    FaxCoding coding_;
    int width_;
    bool firstRow_ = true;
    std::vector<std::uint8_t> reference_; // the row above, all white before the first
    std::vector<std::uint8_t> out_;       // finished bytes
    std::uint32_t pending_ = 0;           // bits not yet in a byte, in the low `pendingCount_` bits
    int pendingCount_ = 0;
};

} // namespace kv
