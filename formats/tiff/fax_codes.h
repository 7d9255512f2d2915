// CCITT fax decoding for TIFF strips: modified Huffman rows (compression 2), Group 3
// one- and two-dimensional (T.4, compression 3) and Group 4 (T.6, compression 4).
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

enum class FaxCoding {
    ModifiedHuffman, // TIFF compression 2: 1D rows, each starting on a byte boundary, no EOL
    Group3OneD,      // compression 3 without the 2D option: 1D rows after EOL codes
    Group3TwoD,      // compression 3 with T4Options bit 0: EOL then a tag bit, 1D or 2D rows
    Group4,          // compression 4: 2D rows against the previous row, first against white
};

// Decodes up to `rows` rows of `width` pixels from `data` into packed rows (leftmost
// pixel in the most significant bit, 1 for black, `stride` bytes apart). `lsbFirst` is
// TIFF FillOrder 2. Returns the number of complete rows; damaged or short data ends the
// decoding early, leaving the later rows untouched.
// One run-length code of ITU-T T.4, most significant bit first in the low `Length` bits.
struct FaxCode {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;
};
// The code of a terminating run (0..63) or a make-up run (a multiple of 64 up to 2560)
// of white (black = false) or black; the encoder takes its codes from the tables the
// decoder reads with.
FaxCode FaxRunCode(bool black, int run);

int DecodeFax(FaxCoding coding, const std::uint8_t* data, std::size_t size, int width, int rows, bool lsbFirst,
              std::uint8_t* out, std::size_t stride);

} // namespace kv
