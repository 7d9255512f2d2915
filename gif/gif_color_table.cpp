// GifColorTable: adding colours, the bit depth a map needs, and its on-disk form.
#include "gif/gif_color_table.h"

#include "gif/gif_exception.h"
#include "gif/gif_io.h"

#include <algorithm>

namespace kv {

using namespace gifio;

// The limit is checked before any byte is pushed, so a 257th colour raises and leaves the map as
// it was; 256 is the most an 8-bit index can reach.
void GifColorTable::add(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (count() >= 256) throw GifError(gifmsg::ColorTableOverflow);
    rgb_.push_back(r);
    rgb_.push_back(g);
    rgb_.push_back(b);
}

int GifColorTable::bitsPerPixel() const {
    const int n = count();
    if (n == 0) return 0;
    // Starting at 1 means a map of one or two colours still needs 1 bit; for example 5 colours
    // give b = 3, since 2^3 = 8 >= 5.
    int b = 1;
    while ((1 << b) < n) ++b;
    return b;
}

void GifColorTable::importPalette(const std::vector<Rgb>& table) {
    clear();
    // Entries past the 256th are never passed to add, so a longer palette is cut rather than
    // raising.
    for (std::size_t i = 0; i < table.size() && i < 256; ++i) add(RedOf(table[i]), GreenOf(table[i]), BlueOf(table[i]));
}

void GifColorTable::saveToStream(Stream& s) const {
    if (rgb_.empty()) return;
    s.writeBuffer(rgb_.data(), rgb_.size());
    // The disk form always holds 2^bitsPerPixel entries; for example 5 colours (15 bytes) take 3
    // bits, so 8 x 3 - 15 = 9 zero bytes follow.
    const std::size_t pad = (std::size_t(1) << bitsPerPixel()) * 3 - rgb_.size();
    if (pad > 0) {
        const std::uint8_t zeros[768] = {};
        s.writeBuffer(zeros, pad);
    }
}

void GifColorTable::loadFromStream(Stream& s, int count) {
    clear();
    // The clamp keeps the buffer between 0 and 256 triples, whatever count the caller passes.
    count = std::clamp(count, 0, 256);
    rgb_.resize(std::size_t(count) * 3);
    // A short read leaves the map empty rather than half-filled, and the error is passed on.
    try {
        ReadExact(s, rgb_.data(), rgb_.size());
    } catch (...) {
        rgb_.clear();
        throw;
    }
}

} // namespace kv
