// RasterPainter: the drawing surface over a Raster's pixels (fill, draw, copy, stretch, lock).
#pragma once
#include "core/rgb.h"

#include <mutex>

namespace kv {

class Raster;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct Brush {
    Rgb color = kWhite;
};
struct Pen {
    Rgb color = kBlack;
};

class RasterPainter {
public:
    explicit RasterPainter(Raster* owner) : owner_(owner) {}
    RasterPainter(const RasterPainter&) = delete;
    RasterPainter& operator=(const RasterPainter&) = delete;

    Brush brush;
    Pen pen;

    // Fills [left, right) x [top, bottom) with brush.color, clipped to the bitmap.
    void fillRect(int left, int top, int right, int bottom);
    void fillRect(const Rect& r) { fillRect(r.left, r.top, r.right, r.bottom); }
    // Copies `graphic` with its top-left corner at (x, y), clipped; a palette graphic is
    // converted to 24 bits. The target must be 24-bit.
    void draw(int x, int y, const Raster& graphic);
    Rgb pixel(int x, int y) const;
    void setPixel(int x, int y, Rgb c);
    // Plain copy of w x h pixels of `source` at (sx, sy) to (dx, dy), clipped on both sides.
    void copyRect(int dx, int dy, int w, int h, const Raster& source, int sx, int sy);
    // Source rectangle scaled to the destination rectangle, nearest pixel, clipped to this canvas.
    void stretchDraw(const Rect& dest, const Raster& source, const Rect& src);
    void stretchDraw(const Rect& dest, const Raster& source);

    // Exclusive use of the canvas between threads.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }

private:
    friend class Raster;
    // CopyRect after clipping: every rectangle lies inside both pictures.
    void copyClipped(int dx, int dy, int w, int h, const Raster& source, int sx, int sy);
    Raster* owner_;
    std::mutex mutex_;
};

// Scoped canvas lock.
class RasterLock {
public:
    explicit RasterLock(RasterPainter& c) : c_(c) { c_.lock(); }
    ~RasterLock() { c_.unlock(); }
    RasterLock(const RasterLock&) = delete;
    RasterLock& operator=(const RasterLock&) = delete;

private:
    RasterPainter& c_;
};

} // namespace kv
