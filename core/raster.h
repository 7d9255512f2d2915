// Raster: the raster image of the whole program. 24-bit blue-green-red rows, or the
// 1-, 4- and 8-bit palette forms that readers deliver (converted when drawn).
#pragma once
#include "core/raster_painter.h"
#include "core/rgb.h"

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kv {

// Allocator whose elements start default-initialised (for bytes: not written at all), so
// a pixel buffer that is about to be overwritten is not zero-filled first. Raster decides
// where that is allowed.
template <class T>
struct PixelAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = PixelAllocator<U>;
    };
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

enum class PixelFormat { Indexed1, Indexed4, Indexed8, Bgr24 };

int bitsPerPixel(PixelFormat pf);

class Raster {
public:
    Raster();
    // A bitmap of the given size; pixel content is zero (black, or palette index 0).
    Raster(int width, int height, PixelFormat pf = PixelFormat::Bgr24);
    // A bitmap whose visible pixel bytes the caller is to write, every one of every row,
    // before anything reads them; only the row padding is zeroed here. For decoders and
    // converters that overwrite the whole picture: it spares a pass over the memory.
    static Raster forOverwrite(int width, int height, PixelFormat pf = PixelFormat::Bgr24);
    Raster(const Raster& other);
    Raster(Raster&& other) noexcept;
    Raster& operator=(const Raster& other);
    Raster& operator=(Raster&& other) noexcept;
    ~Raster() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    PixelFormat pixelFormat() const { return pf_; }

    // Converts the existing pixels; to a palette form the colours are mapped to the
    // nearest entry of the current palette (a grey ramp when none is set).
    void setPixelFormat(PixelFormat pf);
    // Resizes; the content after a resize is unspecified except that it is allocated.
    void setSize(int width, int height);
    void setWidth(int width) { setSize(width, height_); }
    void setHeight(int height) { setSize(width_, height); }

    // Row y, where row 0 is the top row of the picture.
    std::uint8_t* scanLine(int y) { return pixels_.data() + std::size_t(y) * stride_; }
    const std::uint8_t* scanLine(int y) const { return pixels_.data() + std::size_t(y) * stride_; }
    std::size_t rowStride() const { return stride_; }
    std::uint8_t* bits() { return pixels_.data(); }
    const std::uint8_t* bits() const { return pixels_.data(); }

    // Colour table of a palette form (up to 2^bits entries).
    std::vector<Rgb>& palette() { return palette_; }
    const std::vector<Rgb>& palette() const { return palette_; }

    // Palette index of pixel (x, y) in a palette form.
    int pixelIndex(int x, int y) const;
    void setPixelIndex(int x, int y, int index);
    // Colour of pixel (x, y) in any form.
    Rgb pixelColor(int x, int y) const;

    // Deep copy of another bitmap; nullptr empties this one.
    void assign(const Raster* source);

    RasterPainter& canvas() { return canvas_; }
    const RasterPainter& canvas() const { return canvas_; }

    // Pixel-for-pixel equality of size, format, palette and visible pixels (padding ignored).
    bool samePixels(const Raster& other) const;

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat pf_ = PixelFormat::Bgr24;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> pixels_; // rows top-down, `stride_` bytes each
    std::vector<Rgb> palette_;
    RasterPainter canvas_;
};

} // namespace kv
