// Colour reduction of 24-bit pictures to 8-bit palette pictures: the octree palette around
// the system colours, the nearest-colour lookup with a 5-5-5 cache, and serpentine
// Floyd-Steinberg dithering.
#pragma once
#include "core/raster.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

// One entry of a logical palette; `flags` plays no part in matching or in GIF tables.
struct PaletteEntry {
    std::uint8_t r = 0, g = 0, b = 0, flags = 0;
    bool operator==(const PaletteEntry& o) const { return r == o.r && g == o.g && b == o.b; }
};
using GifPalette = std::vector<PaletteEntry>;

// How a 24-bit picture becomes a palette picture.
enum class ReductionMethod {
    None,   // the colours stay as they are
    Octree, // 256 entries: the 20 system colours around up to 236 octree colours, dithered
            // with serpentine Floyd-Steinberg
};

// The platform's 20 static colours, entries 0..19.
const GifPalette& DefaultSystemPalette();

// `source` by `method`: None gives a 24-bit copy; Octree a new 8-bit bitmap of the same
// size whose 256-entry colour table holds BuildOctreePalette(source, 256, 8, true). A zero
// width or height raises GifError "Invalid image dimensions". The source is not modified
// (other depths are converted on a copy). Pure: safe to call on several bitmaps in parallel.
Raster ReduceToPalette(const Raster& source, ReductionMethod method);

// Octree palette of a 24-bit picture. With system colours: 256 entries, the default
// palette's entries 0..9 and 10..19 at 0..9 and 246..255, up to `colours` - 20 octree colours
// from entry 10 (unused entries between them black). Without: `colours` entries from 0.
GifPalette BuildOctreePalette(const Raster& source, int colours, int colourBits, bool withSystemColours);

// Nearest palette colour by the sum of channel differences, cached per 5-5-5 colour cell:
// a cell answers with the match of the first colour looked up in it.
class FastColorLookup {
public:
    explicit FastColorLookup(const GifPalette& palette);
    int colors() const { return colors_; }
    // The cached answer for (r, g, b) (0..255 each), searching the palette on a cell's first
    // use: index << 24 | blue << 16 | green << 8 | red of the chosen entry, so the ditherer
    // has the colour without a second load.
    std::uint32_t answer(int r, int g, int b) {
        std::uint32_t& cell = cache_[std::size_t(cellOf(r, g, b))];
        if (cell == emptyCell_) cell = packed(nearest(r, g, b));
        return cell;
    }
    int indexOf(int r, int g, int b) { return int(answer(r, g, b) >> 24); }
    const PaletteEntry& entry(int i) const { return entries_[std::size_t(i)]; }
    // The palette index with the smallest |R - r| + |G - g| + |B - b|, the lowest index on
    // ties (0 for an empty palette). Ignores the cache.
    int nearest(int r, int g, int b) const;
    static int cellOf(int r, int g, int b) { return (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10); }

private:
    static constexpr int kSearchSlots = 256;
    int colors_ = 0;
    GifPalette entries_;
    // The palette as three channel arrays for the search; slots past the palette hold a
    // colour farther from every colour than any palette entry can be.
    alignas(64) std::int16_t red_[kSearchSlots], green_[kSearchSlots], blue_[kSearchSlots];
    std::uint32_t packed(int i) const {
        const PaletteEntry& e = entries_[std::size_t(i)];
        return std::uint32_t(i) << 24 | std::uint32_t(e.b) << 16 | std::uint32_t(e.g) << 8 | e.r;
    }
    // Index 0 with a colour that is not entry 0's: no answer can look like it.
    std::uint32_t emptyCell_ = 0;
    std::array<std::uint32_t, 32768> cache_; // the answer per cell, emptyCell_ until first used
};

// Serpentine Floyd-Steinberg of a 24-bit picture over `lookup` (the dithering of
// ReductionMethod::Octree), writing width x height indices to rows `stride` bytes apart.
// `errors` is working memory, reusable from picture to picture.
void DitherFloydSteinberg(const Raster& source, FastColorLookup& lookup, std::uint8_t* indices, std::size_t stride,
                          std::vector<int>& errors);

} // namespace kv
