// TIFF LZW decompressor: decodes a strip lazily, as far as the next Count bytes need.
// Strings are kept as prefix chains, so no entry ever needs a separate allocation.
#include "lzw/tiff_lzw.h"

#include "core/limits.h"

#include <cstring>
#include <vector>

namespace kv {
namespace {
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;
constexpr int kMaxString = kTableSize; // no string is longer than the table
constexpr int kBufferRows = 50;        // output buffer holds this many chunks
} // namespace

struct TiffLzwDecoder {
    const std::uint8_t* data = nullptr;   // the compressed strip
    std::size_t dataSize = 0;             // its length in bytes
    std::size_t bitPos = 0;               // next bit to read
    int chunk = 0;                        // bytes every call hands out (N)
    int width = 9;                        // current code width
    int freeCode = kFirstFree;            // next entry to be added
    int previous = -1;                    // previous code; -1 before the first
    bool error = false;                   // damaged data seen: every call returns null
    bool ended = false;                   // end code or end of data reached
    std::vector<std::uint8_t> out;        // decoded bytes not yet handed out, from the front
    std::size_t outLen = 0;               // valid bytes in out
    std::size_t handedOut = 0;            // bytes returned by the last call
    std::uint16_t prefix[kTableSize];     // code of the string without its last byte
    std::uint8_t suffix[kTableSize];      // last byte
    std::uint8_t first[kTableSize];       // first byte
    std::uint16_t length[kTableSize];     // string length in bytes

    bool inTable(int c) const { return c >= 0 && (c < 256 || (c >= kFirstFree && c < freeCode)); }

    // The next code, or kEndCode once the strip holds no whole code any more.
    int readCode() {
        if (bitPos + std::size_t(width) > dataSize * 8) return kEndCode;
        const std::size_t byte = bitPos >> 3;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (byte + k < dataSize ? data[byte + k] : 0);
        const int code = int((v << (bitPos & 7)) >> (32 - width));
        bitPos += std::size_t(width);
        return code;
    }
    void emit(int c) {
        if (!inTable(c)) {
            error = true;
            return;
        }
        const int len = length[c];
        std::uint8_t* p = out.data() + outLen + len;
        int k = c;
        for (; k > 255; k = prefix[k]) *--p = suffix[k];
        *--p = std::uint8_t(k);
        outLen += std::size_t(len);
    }
    void add(int prev, std::uint8_t byte) {
        if (!inTable(prev) || freeCode >= kTableSize) {
            error = true;
            return;
        }
        prefix[freeCode] = std::uint16_t(prev);
        suffix[freeCode] = byte;
        first[freeCode] = first[prev];
        length[freeCode] = std::uint16_t(length[prev] + 1);
        ++freeCode;
        if (freeCode == 511) width = 10;
        else if (freeCode == 1023) width = 11;
        else if (freeCode == 2047) width = 12;
        else if (freeCode >= kTableSize) error = true;
    }
    void clear() {
        freeCode = kFirstFree;
        width = 9;
    }
    // Decodes until the buffer holds `need` bytes, the strip ends or an error shows.
    void decodeUntil(std::size_t need) {
        while (!error && !ended && outLen < need) {
            int code = readCode();
            if (previous < 0) previous = code;
            if (code == kClearCode) {
                clear();
                code = readCode();
                if (code == kEndCode) {
                    ended = true;
                    return;
                }
                emit(code);
                previous = code;
                continue;
            }
            if (code == kEndCode) {
                ended = true;
                return;
            }
            if (code < freeCode) {
                emit(code);
                if (error) return;
                add(previous, first[code]);
            } else {
                if (!inTable(previous)) {
                    error = true;
                    return;
                }
                add(previous, first[previous]);
                if (error) return;
                emit(freeCode - 1);
            }
            previous = code;
        }
    }
};

const std::uint8_t* TiffLzwDecompress(const std::uint8_t* data, int count, TiffLzwDecoder*& state,
                                      std::size_t dataSize) {
    if (!data) {
        delete state;
        state = nullptr;
        return nullptr;
    }
    if (!state) {
        if (count <= 0) return nullptr;
        auto* s = new TiffLzwDecoder;
        s->data = data;
        s->dataSize = dataSize;
        s->chunk = count;
        for (int i = 0; i < 256; ++i) {
            s->prefix[i] = 0;
            s->suffix[i] = s->first[i] = std::uint8_t(i);
            s->length[i] = 1;
        }
        // Room for 50 chunks plus one longest string, so a string always fits whole.
        try {
            s->out.resize(CheckedMul(std::uint64_t(count), kBufferRows) + kMaxString);
        } catch (...) {
            delete s;
            throw;
        }
        state = s;
    }
    TiffLzwDecoder& s = *state;
    if (s.error) return nullptr;
    // Drop what the previous call handed out.
    if (s.handedOut > 0) {
        const std::size_t keep = s.outLen > s.handedOut ? s.outLen - s.handedOut : 0;
        if (keep > 0) std::memmove(s.out.data(), s.out.data() + s.handedOut, keep);
        s.outLen = keep;
        s.handedOut = 0;
    }
    const std::size_t n = std::size_t(s.chunk);
    s.decodeUntil(n);
    if (s.error) return nullptr;
    if (s.outLen < n) std::memset(s.out.data() + s.outLen, 0, n - s.outLen);
    s.handedOut = n;
    return s.out.data();
}

} // namespace kv
