// GifColorTable: a GIF colour map (global or local) as red-green-blue triples, with its
// on-disk form: the triples padded to a power of two.
#pragma once
#include "core/rgb.h"
#include "core/stream.h"

#include <cstdint>
#include <vector>

namespace kv {

class GifColorTable {
public:
    int count() const { return int(rgb_.size() / 3); }
    // Appends a colour; a 257th raises "Color table overflow".
    void add(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void clear() { rgb_.clear(); optimized = false; }
    std::uint8_t red(int i) const { return rgb_[std::size_t(i) * 3]; }
    std::uint8_t green(int i) const { return rgb_[std::size_t(i) * 3 + 1]; }
    std::uint8_t blue(int i) const { return rgb_[std::size_t(i) * 3 + 2]; }
    Rgb color(int i) const { return MakeRgb(red(i), green(i), blue(i)); }
    const std::vector<std::uint8_t>& triples() const { return rgb_; }
    // 0 for an empty map, else the smallest b >= 1 with 2^b >= Count.
    int bitsPerPixel() const;
    // Replaces the whole map with a bitmap colour table (at most 256 entries used).
    void importPalette(const std::vector<Rgb>& table);
    // count x 3 bytes, then zero triples up to 2^BitsPerPixel entries.
    void saveToStream(Stream& s) const;
    // Reads `count` triples; a short read raises "Premature end of data".
    void loadFromStream(Stream& s, int count);

    bool optimized = false; // the "sorted" flag

private:
    std::vector<std::uint8_t> rgb_;
};

class GifGlobalColorTable : public GifColorTable {};
class GifLocalColorTable : public GifColorTable {};

} // namespace kv
