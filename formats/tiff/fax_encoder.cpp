// The T.4 / T.6 coders over the run-length tables the TIFF reader decodes with.
#include "formats/tiff/fax_encoder.h"

namespace kv {

namespace {

// Every Group 3 row is preceded by this 12-bit EOL, and `finish` reuses it for the closing codes.
constexpr std::uint32_t kEol = 0x001; // 000000000001
constexpr int kEolLength = 12;
// `putRun` emits this longest make-up code while a run exceeds 2560 + 63. For a run of 3000 it
// emits 2560, then the 384 make-up code, then the terminating code for 56.
constexpr int kLargestMakeUp = 2560;

// Two-dimensional mode codes (T.4 table 4).
constexpr std::uint32_t kPass = 0x1;         // 0001
constexpr int kPassLength = 4;
constexpr std::uint32_t kHorizontal = 0x1;   // 001
constexpr int kHorizontalLength = 3;
struct ModeCode {
    std::uint32_t bits;
    int length;
};
// Vertical modes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr ModeCode kVertical[7] = {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7}};

// Bit 7 of byte `x >> 3` is pixel 0, matching the packed layout the rows arrive in.
inline bool pixel(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// First position at or after `from` whose colour is not `colour`; `width` when none.
int FindChange(const std::uint8_t* row, int from, int width, bool colour) {
    // Tests single pixels up to the next byte boundary, so that the byte-wide skip below only
    // compares whole bytes.
    int x = from;
    while (x < width && (x & 7)) {
        if (pixel(row, x) != colour) return x;
        ++x;
    }
    // Whole bytes of `colour` (all ones for black, all zeros for white) are skipped eight pixels
    // at a time, and the last partial byte is finished pixel by pixel.
    const std::uint8_t same = colour ? 0xFF : 0x00;
    while (x + 8 <= width && row[x >> 3] == same) x += 8;
    while (x < width && pixel(row, x) == colour) ++x;
    return x;
}

} // namespace

// The reference row starts all white and is rounded up to whole bytes, so a 10-pixel row keeps 2
// bytes.
FaxEncoder::FaxEncoder(FaxCoding coding, int width)
    : coding_(coding), width_(width), reference_(std::size_t(width + 7) / 8, 0) {}

// Appends the low `length` bits MSB-first. At most 7 bits stay pending between calls, so any code
// of up to 13 bits fits beside them in the 32-bit word.
void FaxEncoder::putBits(std::uint32_t bits, int length) {
    pending_ = (pending_ << length) | (bits & ((1u << length) - 1));
    pendingCount_ += length;
    while (pendingCount_ >= 8) {
        pendingCount_ -= 8;
        out_.push_back(std::uint8_t(pending_ >> pendingCount_));
    }
    // Drops the bits already written, so the next left shift cannot push old bits out of the word.
    pending_ &= (1u << pendingCount_) - 1;
}

void FaxEncoder::alignToByte() {
    if (pendingCount_ > 0) putBits(0, 8 - pendingCount_);
}

// A run needs at most one make-up code below 2560 plus one terminating code. A run of 64 to 2623
// gets one make-up code, and a run of 0 still emits the white or black zero-length code.
void FaxEncoder::putRun(bool black, int run) {
    while (run > kLargestMakeUp + 63) {
        const FaxCode c = FaxRunCode(black, kLargestMakeUp);
        putBits(c.bits, c.length);
        run -= kLargestMakeUp;
    }
    if (run >= 64) {
        const FaxCode c = FaxRunCode(black, run / 64 * 64);
        putBits(c.bits, c.length);
        run %= 64;
    }
    const FaxCode c = FaxRunCode(black, run);
    putBits(c.bits, c.length);
}

// Rows always begin with a white run, so a row whose first pixel is black starts with a
// zero-length white run (FindChange returns 0 there). A width of 0 still gets one white run.
void FaxEncoder::encodeOneD(const std::uint8_t* row) {
    bool colour = false;
    for (int x = 0; x < width_;) {
        const int end = FindChange(row, x, width_, colour);
        putRun(colour, end - x);
        x = end;
        colour = !colour;
    }
    if (width_ == 0) putRun(false, 0);
}

void FaxEncoder::encodeTwoD(const std::uint8_t* row) {
    const std::uint8_t* ref = reference_.data();
    bool colour = false; // colour of the run a0 starts
    int a0 = 0;
    int a1 = FindChange(row, 0, width_, false);
    int b1 = FindChange(ref, 0, width_, false);
    for (;;) {
        // b2 is the next change after b1 on the reference row, or the row's end when b1 already
        // is.
        const int b2 = b1 < width_ ? FindChange(ref, b1, width_, pixel(ref, b1)) : width_;
        // Pass mode applies only when b2 lies strictly left of a1. a0 then moves under b2 and the
        // colour stays the same.
        if (b2 < a1) {
            putBits(kPass, kPassLength);
            a0 = b2;
        } else if (const int d = a1 - b1; d >= -3 && d <= 3) {
            putBits(kVertical[d + 3].bits, kVertical[d + 3].length);
            a0 = a1;
            colour = !colour;
        } else {
            // Horizontal mode codes both runs a0..a1 and a1..a2 with the run tables, each in its
            // own colour.
            const int a2 = a1 < width_ ? FindChange(row, a1, width_, !colour) : width_;
            putBits(kHorizontal, kHorizontalLength);
            putRun(colour, a1 - a0);
            putRun(!colour, a2 - a1);
            a0 = a2;
        }
        if (a0 >= width_) break;
        a1 = FindChange(row, a0, width_, colour);
        // b1: the first change on the reference line right of a0 to the colour opposite a0's.
        b1 = FindChange(ref, a0, width_, !colour);
        b1 = FindChange(ref, b1, width_, colour);
    }
}

void FaxEncoder::addRow(const std::uint8_t* row) {
    switch (coding_) {
    case FaxCoding::ModifiedHuffman:
        encodeOneD(row);
        alignToByte();
        break;
    case FaxCoding::Group3OneD:
        putBits(kEol, kEolLength);
        encodeOneD(row);
        break;
    case FaxCoding::Group3TwoD:
        putBits(kEol, kEolLength);
        // The tag bit is 1 for a one-dimensional row and 0 for a two-dimensional one. Only the
        // first row is coded one-dimensionally.
        putBits(firstRow_ ? 1 : 0, 1);
        if (firstRow_)
            encodeOneD(row);
        else
            encodeTwoD(row);
        break;
    case FaxCoding::Group4:
        encodeTwoD(row);
        break;
    }
    // The caller's row must hold at least (width + 7) / 8 bytes, because that many are copied as
    // the next row's reference.
    reference_.assign(row, row + reference_.size());
    firstRow_ = false;
}

std::vector<std::uint8_t>& FaxEncoder::finish() {
    // Group 3 two-dimensional output ends with one more EOL, and Group 4 ends with two. The
    // returned vector stays owned by the encoder.
    if (coding_ == FaxCoding::Group3TwoD) putBits(kEol, kEolLength);
    if (coding_ == FaxCoding::Group4) {
        putBits(kEol, kEolLength);
        putBits(kEol, kEolLength);
    }
    alignToByte();
    return out_;
}

} // namespace kv
