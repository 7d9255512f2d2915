#include "core/raster_painter.h"

#include "core/raster.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// Writes `count` pixels of `src` row `sy` starting at `sx` as 24-bit bytes into `dst`.
void RowTo24(const TBitmap& src, int sx, int sy, int count, std::uint8_t* dst) {
    if (src.PixelFormat() == TPixelFormat::pf24bit) {
        std::memcpy(dst, src.ScanLine(sy) + 3 * sx, std::size_t(count) * 3);
        return;
    }
    for (int i = 0; i < count; ++i) {
        TColor c = src.PixelColor(sx + i, sy);
        dst[3 * i] = GetBValue(c);
        dst[3 * i + 1] = GetGValue(c);
        dst[3 * i + 2] = GetRValue(c);
    }
}

} // namespace

void TCanvas::FillRect(int left, int top, int right, int bottom) {
    TBitmap& b = *owner_;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, b.Width());
    bottom = std::min(bottom, b.Height());
    if (left >= right || top >= bottom) return;
    if (b.PixelFormat() != TPixelFormat::pf24bit) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) SetPixel(x, y, Brush.Color);
        return;
    }
    const std::uint8_t bgr[3] = {GetBValue(Brush.Color), GetGValue(Brush.Color), GetRValue(Brush.Color)};
    std::uint8_t* first = b.ScanLine(top) + 3 * left;
    for (int x = 0; x < right - left; ++x) std::memcpy(first + 3 * x, bgr, 3);
    for (int y = top + 1; y < bottom; ++y) std::memcpy(b.ScanLine(y) + 3 * left, first, std::size_t(right - left) * 3);
}

void TCanvas::Draw(int x, int y, const TBitmap& graphic) {
    CopyRect(x, y, graphic.Width(), graphic.Height(), graphic, 0, 0);
}

TColor TCanvas::Pixel(int x, int y) const {
    const TBitmap& b = *owner_;
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return clBlack;
    return b.PixelColor(x, y);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    TBitmap& b = *owner_;
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
    if (b.PixelFormat() != TPixelFormat::pf24bit) {
        // Exact palette matches only; palette pictures are read-only in practice.
        const auto& pal = b.Palette();
        auto it = std::find(pal.begin(), pal.end(), c);
        b.SetPixelIndex(x, y, it == pal.end() ? 0 : int(it - pal.begin()));
        return;
    }
    std::uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
}

void TCanvas::CopyRect(int dx0, int dy0, int w0, int h0, const TBitmap& source, int sx0, int sy0) {
    TBitmap& b = *owner_;
    // Clip in 64 bits: offsets anywhere in the int range must not overflow.
    long long dx = dx0, dy = dy0, w = w0, h = h0, sx = sx0, sy = sy0;
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    w = std::min<long long>(w, source.Width() - sx);
    h = std::min<long long>(h, source.Height() - sy);
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min<long long>(w, b.Width() - dx);
    h = std::min<long long>(h, b.Height() - dy);
    if (w <= 0 || h <= 0) return;
    CopyClipped(int(dx), int(dy), int(w), int(h), source, int(sx), int(sy));
}

void TCanvas::CopyClipped(int dx, int dy, int w, int h, const TBitmap& source, int sx, int sy) {
    TBitmap& b = *owner_;
    if (b.PixelFormat() != TPixelFormat::pf24bit) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dx + x, dy + y, source.PixelColor(sx + x, sy + y));
        return;
    }
    if (&source == &b && sy < dy) {
        for (int y = h - 1; y >= 0; --y) std::memmove(b.ScanLine(dy + y) + 3 * dx, source.ScanLine(sy + y) + 3 * sx, std::size_t(w) * 3);
        return;
    }
    for (int y = 0; y < h; ++y) {
        if (&source == &b)
            std::memmove(b.ScanLine(dy + y) + 3 * dx, source.ScanLine(sy + y) + 3 * sx, std::size_t(w) * 3);
        else
            RowTo24(source, sx, sy + y, w, b.ScanLine(dy + y) + 3 * dx);
    }
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& source) {
    StretchDraw(dest, source, TRect{0, 0, source.Width(), source.Height()});
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& source, const TRect& src) {
    TBitmap& b = *owner_;
    const int dw = dest.Width(), dh = dest.Height(), sw = src.Width(), sh = src.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || source.Empty()) return;
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, b.Width());
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, b.Height());
    if (x0 >= x1 || y0 >= y1) return;
    std::vector<int> srcX(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        long long s = src.Left + (static_cast<long long>(x - dest.Left) * sw) / dw;
        srcX[std::size_t(x - x0)] = int(std::clamp<long long>(s, 0, source.Width() - 1));
    }
    const bool src24 = source.PixelFormat() == TPixelFormat::pf24bit;
    for (int y = y0; y < y1; ++y) {
        long long syl = src.Top + (static_cast<long long>(y - dest.Top) * sh) / dh;
        int sy = int(std::clamp<long long>(syl, 0, source.Height() - 1));
        if (b.PixelFormat() != TPixelFormat::pf24bit) {
            for (int x = x0; x < x1; ++x) SetPixel(x, y, source.PixelColor(srcX[std::size_t(x - x0)], sy));
            continue;
        }
        std::uint8_t* d = b.ScanLine(y);
        if (src24) {
            const std::uint8_t* s = source.ScanLine(sy);
            for (int x = x0; x < x1; ++x) std::memcpy(d + 3 * x, s + 3 * srcX[std::size_t(x - x0)], 3);
        } else {
            for (int x = x0; x < x1; ++x) {
                TColor c = source.PixelColor(srcX[std::size_t(x - x0)], sy);
                d[3 * x] = GetBValue(c);
                d[3 * x + 1] = GetGValue(c);
                d[3 * x + 2] = GetRValue(c);
            }
        }
    }
}

} // namespace kv
