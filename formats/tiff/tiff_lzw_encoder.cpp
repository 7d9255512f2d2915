// TIFF LZW compressor: the same double-hashed dictionary as the GIF hook encoder, but
// MSB-first codes that widen one code early and a dictionary that stops at 4093.
#include "formats/tiff/tiff_lzw.h"

#include <array>

namespace kv {
namespace {
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kCodeLimit = 4094; // the largest assigned code is one below this
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;
constexpr int kBufferBytes = 254;
constexpr std::int32_t kEmptySlot = -1;
} // namespace

struct TiffLzwEncoder {
    Stream* stream = nullptr;                // receives the bare code bytes
    std::uint32_t acc = 0;                    // pending bits at the top
    int accBits = 0;                          // how many of acc's top bits are pending
    int width = 9;                            // current code width
    int maxCode = 511;                        // widen when the next free code reaches this
    int freeCode = kFirstFree;                // next code the dictionary assigns
    bool clearPending = false;                // a clear was written; reset the width after it
    int prefix = -1;                          // current prefix code; -1 before the first byte
    std::uint8_t buffer[kBufferBytes] = {};   // output collected before it goes to the stream
    int bufferLen = 0;
    std::array<std::int32_t, kHashSize> keys; // (byte << 12) + prefix, -1 when empty
    std::array<std::uint16_t, kHashSize> codes;

    void flush() {
        if (bufferLen > 0) stream->writeBuffer(buffer, std::size_t(bufferLen));
        bufferLen = 0;
    }
    void putByte(std::uint8_t b) {
        buffer[bufferLen++] = b;
        if (bufferLen >= kBufferBytes) flush();
    }
    void output(int code) {
        acc |= std::uint32_t(code) << (32 - accBits - width);
        accBits += width;
        while (accBits >= 8) {
            putByte(std::uint8_t(acc >> 24));
            acc <<= 8;
            accBits -= 8;
        }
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
        if (code == kEndCode) {
            while (accBits > 0) {
                putByte(std::uint8_t(acc >> 24));
                acc <<= 8;
                accBits -= 8;
            }
            accBits = 0;
            acc = 0;
            flush();
        }
    }
    void compress(const std::uint8_t* data, int count) {
        int i = 0;
        if (prefix < 0) {
            if (count <= 0) return;
            prefix = data[i++];
        }
        std::int32_t* k = keys.data();
        for (; i < count; ++i) {
            const int c = data[i];
            const std::int32_t key = (std::int32_t(c) << 12) + prefix;
            int slot = (c << kHashShift) ^ prefix;
            if (k[slot] == key) {
                prefix = codes[slot];
                continue;
            }
            bool found = false;
            if (k[slot] >= 0) {
                const int d = slot == 0 ? 1 : kHashSize - slot;
                do {
                    slot -= d;
                    if (slot < 0) slot += kHashSize;
                    if (k[slot] == key) {
                        found = true;
                        break;
                    }
                } while (k[slot] > 0);
            }
            if (found) {
                prefix = codes[slot];
                continue;
            }
            output(prefix);
            prefix = c;
            if (freeCode < kCodeLimit) {
                codes[slot] = std::uint16_t(freeCode++);
                k[slot] = key;
            } else {
                keys.fill(kEmptySlot);
                freeCode = kFirstFree;
                clearPending = true;
                output(kClearCode);
            }
        }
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
        return;
    }
    TiffLzwEncoder* s = state;
    state = nullptr;
    try {
        if (s->prefix >= 0) s->output(s->prefix);
        s->output(kEndCode);
    } catch (...) {
        delete s;
        throw;
    }
    delete s;
}

} // namespace kv
