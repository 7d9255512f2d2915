// Colour reduction of 24-bit pictures to 8-bit palette pictures: fixed and octree
// palettes, nearest-colour lookups with a 5-5-5 cache, and error-diffusion ditherers.
#pragma once
#include "core/raster.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

// One entry of a logical palette; `flags` plays no part in matching or in GIF tables.
struct TPaletteEntry {
    std::uint8_t r = 0, g = 0, b = 0, flags = 0;
    bool operator==(const TPaletteEntry& o) const { return r == o.r && g == o.g && b == o.b; }
};
using TGIFPalette = std::vector<TPaletteEntry>;

// Reduction methods and dither modes by their numbers.
enum TReductionMethod {
    rmNone = 0, rmWindows20 = 1, rmHalftone = 2, rmGrey4 = 3, rmMonochrome = 4, rmGrayScale = 5,
    rmNetscape = 6, rmQuantize = 7, rmQuantizeWindows = 8, rmPalette = 9
};
enum TDitherMode {
    dmNearest = 0, dmFloydSteinberg = 1, dmStucki = 2, dmSierra = 3, dmJaJuNI = 4, dmSteveArche = 5, dmBurkes = 6
};

// The platform's 20 static colours, entries 0..19.
const TGIFPalette& DefaultSystemPalette();
// The fixed halftone palette of method 2 (256 entries).
const TGIFPalette& HalftonePalette();

// Turns `Source` into a new 8-bit bitmap of the same size whose 256-entry colour table holds
// the method's palette (zero entries after it). Method 0 returns a 24-bit copy. Method above
// 9, dither mode above 6 or a palette without colours give an empty bitmap. A zero width or
// height raises GIFException "Invalid image dimensions". The source is not modified (other
// depths are converted on a copy). Pure: safe to call on several bitmaps in parallel.
TBitmap ReduceToPalette(const TBitmap& Source, int Method, int DitherMode, const TGIFPalette* CustomPalette = nullptr,
                        int ReductionBits = 8);

// Octree palette of a 24-bit picture. With system colours: 256 entries, the default
// palette's entries 0..9 and 10..19 at 0..9 and 246..255, up to Colours - 20 octree colours
// from entry 10 (unused entries between them black). Without: Colours entries from 0.
TGIFPalette BuildOctreePalette(const TBitmap& Source, int Colours, int ColourBits, bool WithSystemColours);

// Base of the matchers: Lookup returns an index and writes the chosen colour back.
class TColorLookup {
public:
    virtual ~TColorLookup() = default;
    int Colors() const { return colors_; }
    virtual int Lookup(int& r, int& g, int& b) = 0;

protected:
    int colors_ = 0;
};

// Nearest palette colour by the sum of channel differences, cached per 5-5-5 colour cell.
class TFastColorLookup : public TColorLookup {
public:
    explicit TFastColorLookup(const TGIFPalette& palette);
    int Lookup(int& r, int& g, int& b) override;
    static int Cell(int r, int g, int b) { return (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10); }

private:
    TGIFPalette entries_;
    std::array<std::int16_t, 32768> cache_; // palette index per cell, -1 when empty
};

} // namespace kv
