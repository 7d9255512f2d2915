// RasterPainter: filling, drawing, copying and stretching over a Raster's pixels.
#include "core/raster_painter.h"

#include "core/raster.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// Writes `count` pixels of `src` row `sy` starting at `sx` as 24-bit bytes into `dst`.
void RowTo24(const Raster& src, int sx, int sy, int count, std::uint8_t* dst) {
    // A 24-bit source row is copied in one block; other forms go pixel by pixel through the
    // palette.
    if (src.pixelFormat() == PixelFormat::Bgr24) {
        std::memcpy(dst, src.scanLine(sy) + 3 * sx, std::size_t(count) * 3);
        return;
    }
    for (int i = 0; i < count; ++i) {
        Rgb c = src.pixelColor(sx + i, sy);
        dst[3 * i] = BlueOf(c);
        dst[3 * i + 1] = GreenOf(c);
        dst[3 * i + 2] = RedOf(c);
    }
}

} // namespace

// Clips to the bitmap first; an empty or inverted rectangle does nothing.
void RasterPainter::fillRect(int left, int top, int right, int bottom) {
    Raster& b = *owner_;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, b.width());
    bottom = std::min(bottom, b.height());
    if (left >= right || top >= bottom) return;
    // Palette targets go through setPixel, so a colour missing from the palette becomes index 0.
    if (b.pixelFormat() != PixelFormat::Bgr24) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) setPixel(x, y, brush.color);
        return;
    }
    const std::uint8_t bgr[3] = {BlueOf(brush.color), GreenOf(brush.color), RedOf(brush.color)};
    std::uint8_t* first = b.scanLine(top) + 3 * left;
    // Builds the top row once, then copies it down to every further row.
    for (int x = 0; x < right - left; ++x) std::memcpy(first + 3 * x, bgr, 3);
    for (int y = top + 1; y < bottom; ++y) std::memcpy(b.scanLine(y) + 3 * left, first, std::size_t(right - left) * 3);
}

void RasterPainter::draw(int x, int y, const Raster& graphic) {
    copyRect(x, y, graphic.width(), graphic.height(), graphic, 0, 0);
}

Rgb RasterPainter::pixel(int x, int y) const {
    const Raster& b = *owner_;
    // Outside the bitmap reads as black instead of failing.
    if (x < 0 || y < 0 || x >= b.width() || y >= b.height()) return kBlack;
    return b.pixelColor(x, y);
}

void RasterPainter::setPixel(int x, int y, Rgb c) {
    Raster& b = *owner_;
    if (x < 0 || y < 0 || x >= b.width() || y >= b.height()) return;
    if (b.pixelFormat() != PixelFormat::Bgr24) {
        // Exact palette matches only; palette pictures are read-only in practice.
        const auto& pal = b.palette();
        auto it = std::find(pal.begin(), pal.end(), c);
        b.setPixelIndex(x, y, it == pal.end() ? 0 : int(it - pal.begin()));
        return;
    }
    std::uint8_t* p = b.scanLine(y) + 3 * x;
    p[0] = BlueOf(c);
    p[1] = GreenOf(c);
    p[2] = RedOf(c);
}

void RasterPainter::copyRect(int dx0, int dy0, int w0, int h0, const Raster& source, int sx0, int sy0) {
    Raster& b = *owner_;
    // Clip in 64 bits: offsets anywhere in the int range must not overflow.
    long long dx = dx0, dy = dy0, w = w0, h = h0, sx = sx0, sy = sy0;
    // A negative source offset moves the destination right and shortens the copy by the same
    // amount: sx = -5, w = 20 becomes sx = 0, dx + 5, w = 15.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    w = std::min<long long>(w, source.width() - sx);
    h = std::min<long long>(h, source.height() - sy);
    // Destination clipping likewise shifts the source, then both sizes are cut to what each
    // picture still has.
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min<long long>(w, b.width() - dx);
    h = std::min<long long>(h, b.height() - dy);
    // Nothing is left when the rectangle misses either picture.
    if (w <= 0 || h <= 0) return;
    copyClipped(int(dx), int(dy), int(w), int(h), source, int(sx), int(sy));
}

void RasterPainter::copyClipped(int dx, int dy, int w, int h, const Raster& source, int sx, int sy) {
    Raster& b = *owner_;
    if (b.pixelFormat() != PixelFormat::Bgr24) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) setPixel(dx + x, dy + y, source.pixelColor(sx + x, sy + y));
        return;
    }
    // Within the same picture, a copy to a lower row goes bottom-up so no source row is
    // overwritten before it is read; memmove handles overlap inside a row.
    if (&source == &b && sy < dy) {
        for (int y = h - 1; y >= 0; --y) std::memmove(b.scanLine(dy + y) + 3 * dx, source.scanLine(sy + y) + 3 * sx, std::size_t(w) * 3);
        return;
    }
    for (int y = 0; y < h; ++y) {
        // Same picture moved upward or within its rows: top-down order suffices and memmove covers
        // the overlap.
        if (&source == &b)
            std::memmove(b.scanLine(dy + y) + 3 * dx, source.scanLine(sy + y) + 3 * sx, std::size_t(w) * 3);
        else
            RowTo24(source, sx, sy + y, w, b.scanLine(dy + y) + 3 * dx);
    }
}

void RasterPainter::stretchDraw(const Rect& dest, const Raster& source) {
    stretchDraw(dest, source, Rect{0, 0, source.width(), source.height()});
}

void RasterPainter::stretchDraw(const Rect& dest, const Raster& source, const Rect& src) {
    Raster& b = *owner_;
    const int dw = dest.width(), dh = dest.height(), sw = src.width(), sh = src.height();
    // Any empty rectangle or an empty source draws nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || source.empty()) return;
    const int x0 = std::max(dest.left, 0), x1 = std::min(dest.right, b.width());
    const int y0 = std::max(dest.top, 0), y1 = std::min(dest.bottom, b.height());
    if (x0 >= x1 || y0 >= y1) return;
    // The source column for each visible destination column is computed once and reused for every
    // row.
    std::vector<int> srcX(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        // Scales the offset from dest.left in 64 bits and rounds down: a 2-pixel source over a
        // 4-pixel destination maps columns 0 to 3 onto 0, 0, 1, 1.
        long long s = src.left + (static_cast<long long>(x - dest.left) * sw) / dw;
        // Clamping keeps a source rectangle that reaches past the picture on its edge pixels.
        srcX[std::size_t(x - x0)] = int(std::clamp<long long>(s, 0, source.width() - 1));
    }
    const bool src24 = source.pixelFormat() == PixelFormat::Bgr24;
    for (int y = y0; y < y1; ++y) {
        // Rows are mapped the same way as columns.
        long long syl = src.top + (static_cast<long long>(y - dest.top) * sh) / dh;
        int sy = int(std::clamp<long long>(syl, 0, source.height() - 1));
        // A palette target takes each pixel through setPixel's exact-match lookup.
        if (b.pixelFormat() != PixelFormat::Bgr24) {
            for (int x = x0; x < x1; ++x) setPixel(x, y, source.pixelColor(srcX[std::size_t(x - x0)], sy));
            continue;
        }
        std::uint8_t* d = b.scanLine(y);
        if (src24) {
            const std::uint8_t* s = source.scanLine(sy);
            // Copies three bytes per pixel straight from the 24-bit source row.
            for (int x = x0; x < x1; ++x) std::memcpy(d + 3 * x, s + 3 * srcX[std::size_t(x - x0)], 3);
        } else {
            for (int x = x0; x < x1; ++x) {
                Rgb c = source.pixelColor(srcX[std::size_t(x - x0)], sy);
                d[3 * x] = BlueOf(c);
                d[3 * x + 1] = GreenOf(c);
                d[3 * x + 2] = RedOf(c);
            }
        }
    }
}

} // namespace kv
