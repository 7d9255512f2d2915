// TIFF LZW compressor: MSB-first codes that widen one code early and a dictionary that stops
// at 4093, whose output is that of the 5003-slot double-hashed dictionary TIFF LZW is written with.
#include "lzw/tiff_lzw.h"

#include "lzw/lzw_pair_table.h"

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
// A (prefix, byte) pair as one number: byte << 12 | prefix. It is both the hashed
// dictionary's key and the pair's index in the direct table.
constexpr std::int32_t kZeroPair = 0; // prefix 0 followed by byte 0; key 0 stops the hashed probe
} // namespace

// The hashed dictionary stops a probe at a slot holding key 0, and then stores the new pair
// over it. That only changes what is found when the pair of key 0 could not take its home
// slot 0, because a pair whose home slot is also 0 came first: every other probe sequence
// from a home slot s visits 2s, 3s, ... (mod the prime 5003) and reaches slot 0 only after
// all other slots. Until that happens in a dictionary generation, the hashed dictionary is
// an exact one, so pairs are found in a direct table (one load, no probe loop, which is
// where the time went). From that point to the next clear, the hashed dictionary is rebuilt
// from the pairs entered so far, in order, and used instead.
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
    bool hashed = false;                      // this generation looks pairs up in keys/codes
    bool zeroPairEntered = false;             // the pair of key 0 is in this generation (at slot 0)
    bool homeZeroTaken = false;               // a pair other than key 0 holds slot 0 in this generation
    LzwPairTable direct;                      // the dictionary while this generation is not hashed
    std::array<std::int32_t, kHashSize> keys; // hashed dictionary: pair, -1 when empty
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
    // Starts a new generation: the dictionary empties and the clear code goes out.
    void clear() {
        direct.clear();
        hashed = zeroPairEntered = homeZeroTaken = false;
        freeCode = kFirstFree;
        clearPending = true;
        output(kClearCode);
    }
    // The slot holding `key` in the hashed dictionary, or where a missing key goes.
    int hashSlot(std::int32_t key) const {
        int slot = ((key >> 12) << kHashShift) ^ (key & 0xFFF);
        std::int32_t held = keys[std::size_t(slot)];
        if (held == key || held < 0) return slot;
        // Probe downwards while the slot holds a key above 0 (key 0 stops the probe).
        const int d = slot == 0 ? 1 : kHashSize - slot;
        do {
            slot -= d;
            if (slot < 0) slot += kHashSize;
            held = keys[std::size_t(slot)];
        } while (held != key && held > 0);
        return slot;
    }
    // Rebuilds the hashed dictionary from this generation's pairs and enters key 0 in it.
    void switchToHashed() {
        keys.fill(kEmptySlot);
        for (int i = 0; i < direct.count(); ++i) {
            const std::int32_t pair = std::int32_t(direct.pairs()[i]);
            const int slot = hashSlot(pair);
            keys[std::size_t(slot)] = pair;
            codes[std::size_t(slot)] = std::uint16_t(kFirstFree + i);
        }
        const int slot = hashSlot(kZeroPair);
        keys[std::size_t(slot)] = kZeroPair;
        codes[std::size_t(slot)] = std::uint16_t(freeCode++);
        hashed = true;
    }
    // Both loops below run from byte i with prefix p until the data ends or the dictionary
    // changes its kind; they return where they stopped.
    int compressDirect(const std::uint8_t* data, int i, int count, int& prefixCode) {
        std::uint16_t* const child = direct.codes();
        std::size_t p = std::size_t(prefixCode); // in a register: the stream write inside output() could alias a member
        for (; i < count; ++i) {
            const std::size_t c = data[i];
            const std::size_t pair = c << 12 | p; // unsigned and word-wide: the load needs no sign extension
            const std::size_t known = child[pair];
            if (known) {
                p = known;
                continue;
            }
            output(int(p));
            p = c;
            if (freeCode >= kCodeLimit) {
                clear();
                continue;
            }
            if (pair == kZeroPair) {
                if (homeZeroTaken) {
                    switchToHashed();
                    prefixCode = int(p);
                    return i + 1;
                }
                zeroPairEntered = true;
            } else if ((pair & 0xFFF) == c << kHashShift && !zeroPairEntered) {
                homeZeroTaken = true; // prefix == byte << 4: the pair's home slot is 0
            }
            direct.enter(std::uint32_t(pair), freeCode++);
        }
        prefixCode = int(p);
        return i;
    }
    int compressHashed(const std::uint8_t* data, int i, int count, int& prefixCode) {
        int p = prefixCode;
        for (; i < count; ++i) {
            const int c = data[i];
            const std::int32_t key = (c << 12) | p;
            const int slot = hashSlot(key);
            if (keys[std::size_t(slot)] == key) {
                p = codes[std::size_t(slot)];
                continue;
            }
            output(p);
            p = c;
            if (freeCode >= kCodeLimit) {
                clear();
                prefixCode = p;
                return i + 1;
            }
            codes[std::size_t(slot)] = std::uint16_t(freeCode);
            keys[std::size_t(slot)] = key;
            ++freeCode;
        }
        prefixCode = p;
        return i;
    }
    void compress(const std::uint8_t* data, int count) {
        int i = 0;
        if (prefix < 0) {
            if (count <= 0) return;
            prefix = data[i++];
        }
        int p = prefix;
        while (i < count) i = hashed ? compressHashed(data, i, count, p) : compressDirect(data, i, count, p);
        prefix = p;
    }
};

void TiffLzwCompress(const std::uint8_t* data, int count, Stream& stream, TiffLzwEncoder*& state) {
    if (!state) {
        state = new TiffLzwEncoder;
        state->stream = &stream;
        state->output(kClearCode);
    }
    state->stream = &stream;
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
