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

// Base of the document's image-data encoders.
class GifEncoder {
public:
    virtual ~GifEncoder() = default;
    // Writes the whole image-data block of width x height index pixels. Raises
    // GifError "Color not in color table" for an index not below colourCount.
    virtual void encode(Stream& stream, int bitsPerPixel, int colourCount, const std::uint8_t* pixels,
                        bool interlaced, int height, int width) = 0;
};

class LzwEncoder : public GifEncoder {
public:
    void encode(Stream& stream, int bitsPerPixel, int colourCount, const std::uint8_t* pixels, bool interlaced,
                int height, int width) override;
};

} // namespace kv
