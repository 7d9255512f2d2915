// The document's LZW encoder: LzwEncoder with its sub-block packer GifWriter and its
// dictionary. Codes up to 4094 before a clear; full sub-blocks of 255 bytes.
#pragma once
#include "core/stream.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

namespace kv {

// Packs bytes into GIF sub-blocks of 255 data bytes; the remainder goes out on Flush.
class GifWriter {
public:
    explicit GifWriter(Stream& stream) : stream_(stream) {}
    void writeByte(std::uint8_t b) {
        buffer_[++count_] = b;
        if (count_ == 255) flush();
    }
    void flush();

private:
    Stream& stream_;
    std::uint8_t buffer_[256] = {}; // buffer_[0] holds the count when a block goes out
    int count_ = 0;                 // data bytes collected
};

// The encoder's dictionary, (prefix code, pixel) -> code, in an open-addressing table with
// linear probing. The encoder asks only whether a pair is present, so the table's layout
// leaves no trace in the bytes written. Every pixel's probe waits on the one before, so
// the table is kept sparse (at most a quarter full, 64 KiB) to make second probes rare.
class HashTable {
public:
    static constexpr int kSlotBits = 14;
    static constexpr int kSize = 1 << kSlotBits; // at most 4094 entries
    HashTable() { clear(); }
    void clear() { std::fill(std::begin(slots_), std::end(slots_), kEmpty); }
    // key = (prefix << 8) | pixel. The code of `key`, or -1 with `slot` set to the slot
    // where store() is to place it. The home slot and the next one are read together and
    // chosen between without a branch; only a pair of taken slots makes it walk on.
    int find(std::uint32_t key, int& slot) const {
        const int home0 = home(key), home1 = (home0 + 1) & (kSize - 1);
        const std::uint32_t wanted = key << 12;
        const std::uint32_t v0 = slots_[home0], v1 = slots_[home1];
        const bool hit0 = (v0 & 0xFFFFF000u) == wanted, hit1 = (v1 & 0xFFFFF000u) == wanted;
        const bool empty0 = v0 == kEmpty, empty1 = v1 == kEmpty;
        if (!(hit0 | hit1 | empty0 | empty1)) [[unlikely]]
            return walk(wanted, (home1 + 1) & (kSize - 1), slot);
        // With linear probing a key never sits behind an empty slot: hit1 implies !empty0.
        slot = empty0 ? home0 : home1;
        const std::uint32_t v = hit0 ? v0 : v1;
        return (hit0 | hit1) ? int(v & 0xFFF) : -1;
    }
    void store(int slot, std::uint32_t key, int code) { slots_[slot] = key << 12 | std::uint32_t(code); }

private:
    int walk(std::uint32_t wanted, int from, int& slot) const {
        for (slot = from;; slot = (slot + 1) & (kSize - 1)) {
            const std::uint32_t v = slots_[slot];
            if ((v & 0xFFFFF000u) == wanted) return int(v & 0xFFF);
            if (v == kEmpty) return -1;
        }
    }
    // Keys stop at (4094 << 8) | 255, so a key of all ones never occurs.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    // Fibonacci hashing: the top bits of key times 2^32 / golden ratio.
    static int home(std::uint32_t key) { return int((key * 0x9E3779B1u) >> (32 - kSlotBits)); }
    std::uint32_t slots_[kSize]; // key << 12 | code, kEmpty when free
};

// Base of the document's image-data encoders.
class GifEncoder {
public:
    virtual ~GifEncoder() = default;
    // Writes the whole image-data block of Width x Height index pixels. Raises
    // GifError "Color not in color table" for an index not below ColourCount.
    virtual void encode(Stream& Stream, int bitsPerPixel, int ColourCount, const std::uint8_t* Pixels,
                        bool interlaced, int height, int width) = 0;
};

class LzwEncoder : public GifEncoder {
public:
    void encode(Stream& Stream, int bitsPerPixel, int ColourCount, const std::uint8_t* Pixels, bool interlaced,
                int height, int width) override;
};

} // namespace kv
