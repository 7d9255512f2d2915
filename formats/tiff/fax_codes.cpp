// The T.4 run-length code tables, the 2D mode codes and the row decoders over them.
#include "formats/tiff/fax_codes.h"

#include <array>
#include <cstring>
#include <vector>

namespace kv {

namespace {

// One code as a text of bits and the run it stands for; the tables of these are turned into lookup
// structures on first use.
struct RunCode {
    const char* bits; // the code, most significant bit first
    int run;
};

// Terminating codes (runs 0..63) and make-up codes (multiples of 64), T.4 tables 2 and 3.
const RunCode kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};
const RunCode kBlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},             {"011", 4},
    {"0011", 5},           {"0010", 6},           {"00011", 7},          {"000101", 8},         {"000100", 9},
    {"0000100", 10},       {"0000101", 11},       {"0000111", 12},       {"00000100", 13},      {"00000111", 14},
    {"000011000", 15},     {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},   {"00000010111", 24},
    {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},  {"000011001100", 28},  {"000011001101", 29},
    {"000001101000", 30},  {"000001101001", 31},  {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},
    {"000011010011", 35},  {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},  {"000001010100", 44},
    {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},  {"000001100100", 48},  {"000001100101", 49},
    {"000001010010", 50},  {"000001010011", 51},  {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},
    {"000000100111", 55},  {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},  {"0000001111", 64},
    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256}, {"000000110011", 320}, {"000000110100", 384},
    {"000000110101", 448}, {"0000001101100", 512}, {"0000001101101", 576}, {"0000001001010", 640},
    {"0000001001011", 704}, {"0000001001100", 768}, {"0000001001101", 832}, {"0000001110010", 896},
    {"0000001110011", 960}, {"0000001110100", 1024}, {"0000001110101", 1088}, {"0000001110110", 1152},
    {"0000001110111", 1216}, {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600}, {"0000001100100", 1664},
    {"0000001100101", 1728},
};
// Extended make-up codes shared by both colours.
const RunCode kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// A table of one colour's codes: its own terminating and make-up codes, then the extended
// make-up codes.
template <class Table, std::size_t N> Table ColourTable(const RunCode (&codes)[N]) {
    // Serves both RunTable and CodeByRun, which share the add member.
    Table t;
    t.add(codes);
    t.add(kExtendedCodes);
    return t;
}

// The longest code in the three tables has 13 bits.
constexpr int kMaxCodeBits = 13;
constexpr int kNoCode = -1;

// Per code length, the run of each code value (kNoCode where none).
struct RunTable {
    // Entry [len][v] holds the run of the len-bit code whose value is v, so each length has 2^len
    // slots, 8192 at 13 bits.
    std::array<std::vector<std::int16_t>, kMaxCodeBits + 1> byLength;
    template <std::size_t N> void add(const RunCode (&codes)[N]) {
        for (const auto& c : codes) {
            const int len = int(std::strlen(c.bits));
            int v = 0;
            // The characters are read as binary digits, first character highest.
            for (int i = 0; i < len; ++i) v = (v << 1) | (c.bits[i] - '0');
            byLength[len][v] = std::int16_t(c.run);
        }
    }
    RunTable() {
        for (int len = 0; len <= kMaxCodeBits; ++len) byLength[len].assign(std::size_t(1) << len, kNoCode);
    }
};

// Each table is built once, on first use; local static initialisation is thread-safe from C++11
// on.
const RunTable& Table(int colour) {
    static const RunTable white = ColourTable<RunTable>(kWhiteCodes);
    static const RunTable black = ColourTable<RunTable>(kBlackCodes);
    return colour ? black : white;
}

// Codes by run: terminating codes at run, make-up codes at 64 + run / 64.
struct CodeByRun {
    // 64 terminating slots plus slots 65 to 104 for make-up runs 64 to 2560; slot 64 stays empty.
    std::array<FaxCode, 64 + 41> byRun{};
    template <std::size_t N> void add(const RunCode (&codes)[N]) {
        for (const auto& c : codes) {
            FaxCode code;
            code.length = std::uint8_t(std::strlen(c.bits));
            for (int i = 0; i < code.length; ++i) code.bits = std::uint16_t((code.bits << 1) | (c.bits[i] - '0'));
            const std::size_t slot = c.run < 64 ? std::size_t(c.run) : std::size_t(64 + c.run / 64);
            // The size check keeps a run whose slot would fall beyond the array from being stored.
            if (slot < byRun.size()) byRun[slot] = code;
        }
    }
};

class BitReader {
public:
    // Positions count bits, not bytes; lsbFirst reads each byte from bit 0 upward instead of from
    // bit 7 down.
    BitReader(const std::uint8_t* p, std::size_t n, bool lsbFirst) : p_(p), bits_(n * 8), lsb_(lsbFirst) {}
    bool atEnd() const { return pos_ >= bits_; }
    std::size_t left() const { return pos_ < bits_ ? bits_ - pos_ : 0; }
    // The next bit, or -1 past the end.
    int bit() {
        if (pos_ >= bits_) return -1;
        const std::uint8_t byte = p_[pos_ >> 3];
        const int shift = lsb_ ? int(pos_ & 7) : 7 - int(pos_ & 7);
        ++pos_;
        return (byte >> shift) & 1;
    }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }
    // Rounds up to the next byte boundary: bit 13 becomes 16, bit 16 stays.
    void alignToByte() { pos_ = (pos_ + 7) & ~std::size_t(7); }

private:
    const std::uint8_t* p_;
    std::size_t bits_;
    std::size_t pos_ = 0;
    bool lsb_;
};

// One code of the colour's table; kNoCode when none matches.
int readCode(BitReader& r, int colour) {
    const RunTable& t = Table(colour);
    int v = 0;
    // Reads one bit at a time and stops at the first length whose value is a code; since T.4 codes
    // are prefix-free, a shorter match never hides a longer code.
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        const int b = r.bit();
        if (b < 0) return kNoCode;
        v = (v << 1) | b;
        if (t.byLength[len][v] != kNoCode) return t.byLength[len][v];
    }
    return kNoCode;
}

// A whole run: make-up codes then one terminating code. -1 on damage.
int ReadRun(BitReader& r, int colour) {
    int total = 0;
    while (true) {
        const int run = readCode(r, colour);
        if (run < 0) return -1;
        total += run;
        // Runs below 64 are terminating codes and end the run; make-up codes add their multiple of
        // 64 and reading goes on, so white 130 is read as 128 then 2.
        if (run < 64) return total;
        // Bounds the sum so an endless stream of make-up codes is rejected.
        if (total > (1 << 24)) return -1;
    }
}

// Skips an EOL (11 or more 0 bits then a 1) when one comes next; fill bits before it
// are zeros too. Returns whether one was found.
bool SkipEol(BitReader& r) {
    const std::size_t start = r.pos();
    int zeros = 0;
    int b;
    while ((b = r.bit()) == 0) ++zeros;
    if (b == 1 && zeros >= 11) return true;
    // Anything short of an EOL is unread again, so the row's first code is read from the same
    // place.
    r.seek(start);
    return false;
}

// Changing elements of one row: positions where the colour flips, starting from white.
using Changes = std::vector<int>;

bool Decode1D(BitReader& r, int width, Changes& changes) {
    changes.clear();
    // Rows start white; a row whose first pixel is black is coded as a white run of 0.
    int pos = 0, colour = 0;
    while (pos < width) {
        const int run = ReadRun(r, colour);
        if (run < 0 || pos + run > width) return false;
        pos += run;
        // Only changes inside the row are recorded: width 8 coded as white 3 then black 5 gives
        // {3}.
        if (pos < width) changes.push_back(pos);
        colour ^= 1;
    }
    return true;
}

// The order matters: kOffsets in Decode2D is indexed by these values.
enum Mode { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kBadMode };

Mode ReadMode(BitReader& r) {
    // 1 V0, 011 VR1, 010 VL1, 001 H, 0001 P, 000011 VR2, 000010 VL2, 0000011 VR3, 0000010 VL3
    if (r.bit() == 1) return kV0;
    int b = r.bit();
    if (b < 0) return kBadMode;
    if (b == 1) {
        b = r.bit();
        return b == 1 ? kVR1 : b == 0 ? kVL1 : kBadMode;
    }
    if (r.bit() == 1) return kHorizontal;
    if (r.bit() == 1) return kPass;
    if (r.bit() == 1) {
        b = r.bit();
        return b == 1 ? kVR2 : b == 0 ? kVL2 : kBadMode;
    }
    if (r.bit() == 1) {
        b = r.bit();
        return b == 1 ? kVR3 : b == 0 ? kVL3 : kBadMode;
    }
    return kBadMode;
}

bool Decode2D(BitReader& r, int width, const Changes& ref, Changes& cur) {
    cur.clear();
    // a0 starts at -1, before the first pixel, so a change at position 0 still lies right of it.
    int a0 = -1, colour = 0;
    // b1: the first changing element of the reference row right of a0 whose colour is the
    // opposite of the current one (even entries turn black, odd ones white).
    auto findB1 = [&](std::size_t& i) {
        i = 0;
        while (i < ref.size() && ref[i] <= a0) ++i;
        // Coding white (colour 0) needs an even entry and coding black an odd one; one entry is
        // skipped when the parity does not match.
        if ((i & 1) != std::size_t(colour)) ++i;
    };
    // Past the end of the reference row, b1 and b2 read as width, so an empty reference row acts
    // as all white.
    auto at = [&](std::size_t i) { return i < ref.size() ? ref[i] : width; };
    while (a0 < width) {
        const Mode mode = ReadMode(r);
        if (mode == kBadMode) return false;
        std::size_t i;
        findB1(i);
        const int b1 = at(i), b2 = at(i + 1);
        if (mode == kPass) {
            // Pass mode moves a0 to b2, records no change and keeps the colour.
            a0 = b2;
            continue;
        }
        if (mode == kHorizontal) {
            // The first horizontal pair of a row counts from 0, not from the -1 start.
            const int start = a0 < 0 ? 0 : a0;
            const int run1 = ReadRun(r, colour);
            if (run1 < 0) return false;
            const int run2 = ReadRun(r, colour ^ 1);
            if (run2 < 0) return false;
            // Two runs, the current colour then the other, so colour afterwards is the same as
            // before.
            const int a1 = start + run1, a2 = a1 + run2;
            if (a2 > width) return false;
            if (a1 < width) cur.push_back(a1);
            if (a2 < width) cur.push_back(a2);
            a0 = a2;
            continue;
        }
        // Indexed by Mode: kV0 gives 0, kVR1 to kVR3 give 1 to 3, kVL1 to kVL3 give -1 to -3; the
        // first two slots are not reached, as pass and horizontal return earlier.
        static const int kOffsets[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
        const int a1 = b1 + kOffsets[mode];
        // Vertical modes place a1 relative to b1: with b1 at 10, VL2 puts it at 8, which must lie
        // neither left of a0 nor past width.
        if (a1 < 0 || a1 > width || a1 < a0) return false;
        if (a1 < width) cur.push_back(a1);
        a0 = a1;
        colour ^= 1;
    }
    return true;
}

void render(const Changes& changes, int width, std::uint8_t* row) {
    // Clears the row first, so only black pixels, 1 bits most significant first, need setting.
    std::memset(row, 0, (std::size_t(width) + 7) / 8);
    int colour = 0, pos = 0;
    for (std::size_t i = 0; i <= changes.size(); ++i) {
        const int end = i < changes.size() ? changes[i] : width;
        // Spans alternate starting white: changes {3, 5} at width 8 set pixels 3 and 4, giving the
        // byte 0x18.
        if (colour)
            for (int x = pos; x < end; ++x) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        pos = end;
        colour ^= 1;
    }
}

} // namespace

// Returns the code of a terminating run (0 to 63) or of a make-up run (a multiple of 64 up to
// 2560); any other run gives a value-initialised FaxCode, so callers split longer runs into
// make-up and terminating parts themselves.
FaxCode FaxRunCode(bool black, int run) {
    static const CodeByRun white = ColourTable<CodeByRun>(kWhiteCodes);
    static const CodeByRun blackCodes = ColourTable<CodeByRun>(kBlackCodes);
    const CodeByRun& t = black ? blackCodes : white;
    if (run < 0) return {};
    if (run < 64) return t.byRun[std::size_t(run)];
    const std::size_t slot = std::size_t(64 + run / 64);
    return slot < t.byRun.size() && run % 64 == 0 ? t.byRun[slot] : FaxCode{};
}

int DecodeFax(FaxCoding coding, const std::uint8_t* data, std::size_t size, int width, int rows, bool lsbFirst,
              std::uint8_t* out, std::size_t stride) {
    // A width of 0 or less decodes nothing and reports 0 rows.
    if (width <= 0) return 0;
    BitReader r(data, size, lsbFirst);
    Changes ref, cur;
    // Returns how many rows were decoded: the index of the first row that fails or has no tag bit,
    // or rows when all succeed; rows before it are already rendered.
    for (int y = 0; y < rows; ++y) {
        bool ok;
        switch (coding) {
        case FaxCoding::ModifiedHuffman:
            // Modified Huffman rows carry no EOL, but each starts on a byte boundary.
            r.alignToByte();
            ok = Decode1D(r, width, cur);
            break;
        case FaxCoding::Group3OneD:
            // An EOL before the row is optional; when none is found the reader stays in place.
            SkipEol(r);
            ok = Decode1D(r, width, cur);
            break;
        case FaxCoding::Group3TwoD: {
            SkipEol(r);
            // After the EOL one tag bit chooses: 1 for a 1D row, 0 for a 2D row against the
            // previous one.
            const int tag = r.bit();
            if (tag < 0) return y;
            ok = tag == 1 ? Decode1D(r, width, cur) : Decode2D(r, width, ref, cur);
            break;
        }
        case FaxCoding::Group4:
        default:
            // Every Group 4 row is 2D; the first one refers to an empty change list, which reads
            // as an all-white row.
            ok = Decode2D(r, width, ref, cur);
            break;
        }
        if (!ok) return y;
        render(cur, width, out + std::size_t(y) * stride);
        // The decoded row becomes the reference for the next one; the old reference is cleared
        // when the next row is decoded into it.
        ref.swap(cur);
    }
    return rows;
}

} // namespace kv
