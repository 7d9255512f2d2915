// TBitmap: the raster image of the whole program. 24-bit blue-green-red rows, or the
// 1-, 4- and 8-bit palette forms that readers deliver (converted when drawn).
#pragma once
#include "core/raster_painter.h"
#include "core/rgb.h"

#include <cstdint>
#include <vector>

namespace kv {

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf24bit };

int BitsPerPixel(TPixelFormat pf);

class TBitmap {
public:
    TBitmap();
    // A bitmap of the given size; pixel content is zero (black, or palette index 0).
    TBitmap(int width, int height, TPixelFormat pf = TPixelFormat::pf24bit);
    TBitmap(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(const TBitmap& other);
    TBitmap& operator=(TBitmap&& other) noexcept;
    ~TBitmap() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    TPixelFormat PixelFormat() const { return pf_; }

    // Converts the existing pixels; to a palette form the colours are mapped to the
    // nearest entry of the current palette (a grey ramp when none is set).
    void SetPixelFormat(TPixelFormat pf);
    // Resizes; the content after a resize is unspecified except that it is allocated.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }

    // Row y, where row 0 is the top row of the picture.
    std::uint8_t* ScanLine(int y) { return pixels_.data() + std::size_t(y) * stride_; }
    const std::uint8_t* ScanLine(int y) const { return pixels_.data() + std::size_t(y) * stride_; }
    std::size_t RowStride() const { return stride_; }
    std::uint8_t* Bits() { return pixels_.data(); }
    const std::uint8_t* Bits() const { return pixels_.data(); }

    // Colour table of a palette form (up to 2^bits entries).
    std::vector<TColor>& Palette() { return palette_; }
    const std::vector<TColor>& Palette() const { return palette_; }

    // Palette index of pixel (x, y) in a palette form.
    int PixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, int index);
    // Colour of pixel (x, y) in any form.
    TColor PixelColor(int x, int y) const;

    // Deep copy of another bitmap; nullptr empties this one.
    void Assign(const TBitmap* source);

    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }

    // Pixel-for-pixel equality of size, format, palette and visible pixels (padding ignored).
    bool SamePixels(const TBitmap& other) const;

private:
    int width_ = 0;
    int height_ = 0;
    TPixelFormat pf_ = TPixelFormat::pf24bit;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> pixels_; // rows top-down, `stride_` bytes each
    std::vector<TColor> palette_;
    TCanvas canvas_;
};

} // namespace kv
