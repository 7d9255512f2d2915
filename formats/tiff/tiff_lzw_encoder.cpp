// TIFF LZW compressor: the same double-hashed dictionary as the GIF hook encoder, but
// MSB-first codes that widen one code early and a dictionary that stops at 4093.
#include "formats/tiff/tiff_lzw.h"

#include <array>
#include <cstring>

namespace kv {
namespace {
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kCodeLimit = 4094; // the largest assigned code is one below this
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;
// Code bytes gather here and go to the stream in one write per call (or when the buffer
// fills), so the stream sees a few large writes instead of one per 254 bytes.
constexpr int kBufferBytes = 16384;
constexpr int kMostBytesPerCode = 2; // whole bytes one code completes: 12 bits on top of at most 7 pending ones
constexpr int kStoreBytes = 8;       // every code stores the whole accumulator
constexpr std::int32_t kEmptySlot = -1;
} // namespace

struct TiffLzwEncoder {
    Stream* stream = nullptr;                // receives the bare code bytes
    std::uint64_t acc = 0;                    // pending bits from the top down
    int accBits = 0;                          // how many bits of acc are pending (0..7 between codes)
    int width = 9;                            // current code width
    int maxCode = 511;                        // widen when the next free code reaches this
    int freeCode = kFirstFree;                // next code the dictionary assigns
    bool clearPending = false;                // a clear was written; reset the width after it
    int prefix = -1;                          // current prefix code; -1 before the first byte
    int bufferLen = 0;                        // bytes of buffer not yet written to the stream
    std::array<std::int32_t, kHashSize> keys; // (byte << 12) + prefix, -1 when empty
    std::array<std::uint16_t, kHashSize> codes;
    std::uint8_t buffer[kBufferBytes + kStoreBytes]; // output collected before it goes to the stream

    void flush() {
        if (bufferLen > 0) stream->writeBuffer(buffer, std::size_t(bufferLen));
        bufferLen = 0;
    }
    // Appends one code at the current width, then widens (one code early) or narrows
    // after a clear. The buffer is flushed before fewer than kMostBytesPerCode bytes of it
    // are free; its kStoreBytes past the end take the rest of the word store.
    void output(int code) {
        acc |= std::uint64_t(code) << (64 - accBits - width);
        accBits += width;
        // All 8 bytes of the accumulator are stored and only the whole ones counted, so
        // there is no loop whose length (one byte or two) changes from code to code.
        const std::uint64_t bigEndian = __builtin_bswap64(acc);
        std::memcpy(buffer + bufferLen, &bigEndian, kStoreBytes);
        const int whole = accBits & ~7;
        bufferLen += whole >> 3;
        acc <<= whole;
        accBits -= whole;
        if (freeCode >= maxCode || clearPending) {
            if (clearPending) {
                width = 9;
                maxCode = 511;
                clearPending = false;
            } else {
                ++width;
                maxCode = (1 << width) - 1;
            }
        }
        if (bufferLen > kBufferBytes - kMostBytesPerCode) flush();
    }
    void finish() {
        if (prefix >= 0) output(prefix);
        output(kEndCode);
        if (accBits > 0) buffer[bufferLen++] = std::uint8_t(acc >> 56); // zero-filled below
        accBits = 0;
        acc = 0;
        flush();
    }
    void compress(const std::uint8_t* data, int count) {
        int i = 0;
        if (prefix < 0) {
            if (count <= 0) return;
            prefix = data[i++];
        }
        std::int32_t* const k = keys.data();
        std::uint16_t* const code = codes.data();
        int p = prefix; // kept in a register: the stream write inside output() could alias a member
        for (; i < count; ++i) {
            const int c = data[i];
            const std::int32_t key = (std::int32_t(c) << 12) + p;
            int slot = (c << kHashShift) ^ p;
            std::int32_t held = k[slot];
            if (held == key) {
                p = code[slot];
                continue;
            }
            if (held >= 0) {
                // Probe downwards while the slot holds a key above 0 (key 0 stops the probe).
                const int d = slot == 0 ? 1 : kHashSize - slot;
                do {
                    slot -= d;
                    if (slot < 0) slot += kHashSize;
                    held = k[slot];
                } while (held != key && held > 0);
                if (held == key) {
                    p = code[slot];
                    continue;
                }
            }
            output(p);
            p = c;
            if (freeCode < kCodeLimit) {
                code[slot] = std::uint16_t(freeCode++);
                k[slot] = key;
            } else {
                keys.fill(kEmptySlot);
                freeCode = kFirstFree;
                clearPending = true;
                output(kClearCode);
            }
        }
        prefix = p;
    }
};

void TiffLzwCompress(const std::uint8_t* data, int count, Stream& Stream, TiffLzwEncoder*& state) {
    if (!state) {
        state = new TiffLzwEncoder;
        state->stream = &Stream;
        state->keys.fill(kEmptySlot);
        state->output(kClearCode);
    }
    state->stream = &Stream;
    if (data) {
        state->compress(data, count);
        state->flush(); // the bytes of this call belong to the stream it named
        return;
    }
    TiffLzwEncoder* s = state;
    state = nullptr;
    try {
        s->finish();
    } catch (...) {
        delete s;
        throw;
    }
    delete s;
}

} // namespace kv
