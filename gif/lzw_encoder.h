// The document's LZW encoder: TLZWEncoder with its sub-block packer TGIFWriter and its
// dictionary THashTable. Codes up to 4094 before a clear; full sub-blocks of 255 bytes.
#pragma once
#include "core/stream.h"

#include <cstdint>
#include <memory>

namespace kv {

// Packs bytes into GIF sub-blocks of 255 data bytes; the remainder goes out on Flush.
class TGIFWriter {
public:
    explicit TGIFWriter(TStream& stream) : stream_(stream) {}
    void WriteByte(std::uint8_t b) {
        buffer_[++count_] = b;
        if (count_ == 255) Flush();
    }
    void Flush();

private:
    TStream& stream_;
    std::uint8_t buffer_[256] = {}; // buffer_[0] holds the count when a block goes out
    int count_ = 0;                 // data bytes collected
};

// Open-addressing dictionary: 8009 slots of (key << 12) | code, all bits set when empty.
class THashTable {
public:
    static constexpr int kSize = 8009;
    THashTable() { Clear(); }
    void Clear();
    // key = (prefix << 8) | pixel. Returns the code, or -1 when absent.
    int Lookup(std::uint32_t key) const;
    void Insert(std::uint32_t key, int code);
    // One probe walk for both: the code of `key`, or -1 with `slot` set to the empty slot
    // where Insert would place it.
    int Find(std::uint32_t key, int& slot) const {
        slot = Home(key);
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
    void Store(int slot, std::uint32_t key, int code) { slots_[slot] = (key << 12) | std::uint32_t(code); }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::uint32_t kOccupiedBelow = 0xFFFFF000u;
    static int Home(std::uint32_t key) { return int(((key >> 4) ^ key) % kSize); }
    std::uint32_t slots_[kSize];
};

// Base of the document's image-data encoders.
class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;
    // Writes the whole image-data block of Width x Height index pixels. Raises
    // GIFException "Color not in color table" for an index not below ColourCount.
    virtual void Encode(TStream& Stream, int BitsPerPixel, int ColourCount, const std::uint8_t* Pixels,
                        bool Interlaced, int Height, int Width) = 0;
};

class TLZWEncoder : public TGIFEncoder {
public:
    void Encode(TStream& Stream, int BitsPerPixel, int ColourCount, const std::uint8_t* Pixels, bool Interlaced,
                int Height, int Width) override;
};

} // namespace kv
