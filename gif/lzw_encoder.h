// The document's LZW encoder: LzwEncoder with its sub-block packer GifWriter and its
// dictionary HashTable. Codes up to 4094 before a clear; full sub-blocks of 255 bytes.
#pragma once
#include "core/stream.h"

#include <cstdint>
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

// Open-addressing dictionary: 8009 slots of (key << 12) | code, all bits set when empty.
class HashTable {
public:
    static constexpr int kSize = 8009;
    HashTable() { clear(); }
    void clear();
    // key = (prefix << 8) | pixel. Returns the code, or -1 when absent.
    int lookup(std::uint32_t key) const;
    void insert(std::uint32_t key, int code);
    // One probe walk for both: the code of `key`, or -1 with `slot` set to the empty slot
    // where Insert would place it.
    int find(std::uint32_t key, int& slot) const {
        slot = home(key);
        const std::uint32_t k = key << 12;
        std::uint32_t v = slots_[slot];
        if (v >= kOccupiedBelow) return -1;
        if ((v & 0xFFFFF000u) == k) return int(v & 0xFFF);
        const int d = slot == 0 ? 1 : kSize - slot;
        for (;;) {
            slot -= d;
            if (slot < 0) slot += kSize;
            v = slots_[slot];
            if (v >= kOccupiedBelow) return -1;
            if ((v & 0xFFFFF000u) == k) return int(v & 0xFFF);
        }
    }
    void store(int slot, std::uint32_t key, int code) { slots_[slot] = (key << 12) | std::uint32_t(code); }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::uint32_t kOccupiedBelow = 0xFFFFF000u;
    static int home(std::uint32_t key) { return int(((key >> 4) ^ key) % kSize); }
    std::uint32_t slots_[kSize];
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
