// TCanvas: the drawing surface over a TBitmap's pixels (fill, draw, copy, stretch, lock).
#pragma once
#include "core/rgb.h"

#include <mutex>

namespace kv {

class TBitmap;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

struct TBrush {
    TColor Color = clWhite;
};
struct TPen {
    TColor Color = clBlack;
};

class TCanvas {
public:
    explicit TCanvas(TBitmap* owner) : owner_(owner) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;

    // Fills [left, right) x [top, bottom) with Brush.Color, clipped to the bitmap.
    void FillRect(int left, int top, int right, int bottom);
    void FillRect(const TRect& r) { FillRect(r.Left, r.Top, r.Right, r.Bottom); }
    // Copies `graphic` with its top-left corner at (x, y), clipped; a palette graphic is
    // converted to 24 bits. The target must be 24-bit.
    void Draw(int x, int y, const TBitmap& graphic);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);
    // Plain copy of w x h pixels of `source` at (sx, sy) to (dx, dy), clipped on both sides.
    void CopyRect(int dx, int dy, int w, int h, const TBitmap& source, int sx, int sy);
    // Source rectangle scaled to the destination rectangle, nearest pixel, clipped to this canvas.
    void StretchDraw(const TRect& dest, const TBitmap& source, const TRect& src);
    void StretchDraw(const TRect& dest, const TBitmap& source);

    // Exclusive use of the canvas between threads.
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    bool TryLock() { return mutex_.try_lock(); }

private:
    friend class TBitmap;
    // CopyRect after clipping: every rectangle lies inside both pictures.
    void CopyClipped(int dx, int dy, int w, int h, const TBitmap& source, int sx, int sy);
    TBitmap* owner_;
    std::mutex mutex_;
};

// Scoped canvas lock.
class TCanvasLock {
public:
    explicit TCanvasLock(TCanvas& c) : c_(c) { c_.Lock(); }
    ~TCanvasLock() { c_.Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    TCanvas& c_;
};

} // namespace kv
