#include "core/raster.h"

#include "core/errors.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace kv {

int BitsPerPixel(TPixelFormat pf) {
    switch (pf) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: return 24;
    }
    return 24;
}

TBitmap::TBitmap() : canvas_(this) {}

TBitmap::TBitmap(int width, int height, TPixelFormat pf) : pf_(pf), canvas_(this) { SetSize(width, height); }

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_), height_(other.height_), pf_(other.pf_), stride_(other.stride_),
      pixels_(other.pixels_), palette_(other.palette_), canvas_(this) {
    canvas_.Brush = other.canvas_.Brush;
    canvas_.Pen = other.canvas_.Pen;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(other.width_), height_(other.height_), pf_(other.pf_), stride_(other.stride_),
      pixels_(std::move(other.pixels_)), palette_(std::move(other.palette_)), canvas_(this) {
    canvas_.Brush = other.canvas_.Brush;
    canvas_.Pen = other.canvas_.Pen;
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) Assign(&other);
    return *this;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        pf_ = other.pf_;
        stride_ = other.stride_;
        pixels_ = std::move(other.pixels_);
        palette_ = std::move(other.palette_);
        other.width_ = other.height_ = 0;
        other.stride_ = 0;
    }
    return *this;
}

void TBitmap::SetSize(int width, int height) {
    if (width < 0 || height < 0) throw ESizeError("Invalid image size");
    std::size_t bytes = ImageBytes(width, height, BitsPerPixel(pf_));
    width_ = width;
    height_ = height;
    stride_ = kv::RowStride(width, BitsPerPixel(pf_));
    pixels_.assign(bytes, 0);
}

int TBitmap::PixelIndex(int x, int y) const {
    const std::uint8_t* row = ScanLine(y);
    switch (pf_) {
    case TPixelFormat::pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::pf4bit: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case TPixelFormat::pf8bit: return row[x];
    case TPixelFormat::pf24bit: break;
    }
    return 0;
}

void TBitmap::SetPixelIndex(int x, int y, int index) {
    std::uint8_t* row = ScanLine(y);
    switch (pf_) {
    case TPixelFormat::pf1bit: {
        std::uint8_t mask = std::uint8_t(0x80 >> (x & 7));
        row[x >> 3] = index & 1 ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        break;
    }
    case TPixelFormat::pf4bit:
        if (x & 1)
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case TPixelFormat::pf8bit: row[x] = std::uint8_t(index); break;
    case TPixelFormat::pf24bit: break;
    }
}

TColor TBitmap::PixelColor(int x, int y) const {
    if (pf_ == TPixelFormat::pf24bit) {
        const std::uint8_t* p = ScanLine(y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    int i = PixelIndex(x, y);
    return i < int(palette_.size()) ? palette_[i] : clBlack;
}

static int NearestPaletteIndex(const std::vector<TColor>& pal, TColor c) {
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < int(pal.size()); ++i) {
        long dr = long(GetRValue(pal[i])) - GetRValue(c);
        long dg = long(GetGValue(pal[i])) - GetGValue(c);
        long db = long(GetBValue(pal[i])) - GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
    if (pf == pf_) return;
    TBitmap old(std::move(*this));
    pf_ = pf;
    palette_ = old.palette_;
    SetSize(old.width_, old.height_);
    if (pf == TPixelFormat::pf24bit) {
        palette_.clear();
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* d = ScanLine(y);
            for (int x = 0; x < width_; ++x) {
                TColor c = old.PixelColor(x, y);
                d[3 * x] = GetBValue(c);
                d[3 * x + 1] = GetGValue(c);
                d[3 * x + 2] = GetRValue(c);
            }
        }
        return;
    }
    int colours = 1 << BitsPerPixel(pf);
    if (palette_.empty() || int(palette_.size()) > colours) {
        palette_.resize(colours);
        for (int i = 0; i < colours; ++i) {
            int v = colours == 1 ? 0 : i * 255 / (colours - 1);
            palette_[i] = RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
        }
    }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) SetPixelIndex(x, y, NearestPaletteIndex(palette_, old.PixelColor(x, y)));
}

void TBitmap::Assign(const TBitmap* source) {
    if (source == this) return;
    if (!source) {
        width_ = height_ = 0;
        stride_ = 0;
        pixels_.clear();
        palette_.clear();
        return;
    }
    width_ = source->width_;
    height_ = source->height_;
    pf_ = source->pf_;
    stride_ = source->stride_;
    pixels_ = source->pixels_;
    palette_ = source->palette_;
}

bool TBitmap::SamePixels(const TBitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (PixelColor(x, y) != other.PixelColor(x, y)) return false;
    return true;
}

} // namespace kv
