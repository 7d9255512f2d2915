// Pictures the transition tests share: coordinate-coded pictures whose every pixel says
// which picture it came from and where, and plain colour fills.
#pragma once
#include "core/raster.h"

#include <cstdint>
#include <cstring>

namespace kv::test {

// Marker of each source picture, kept in the red byte of a coded pixel.
enum class Pic : std::uint8_t { A = 0x40, B = 0x80, G = 0xC0, Other = 0 };

// The picture a pixel was taken from and its position there.
struct Src {
    Pic pic = Pic::Other;
    int x = 0, y = 0;
    bool operator==(const Src&) const = default;
};

// A W x H picture whose pixel (x, y) holds blue = x, green = y, red = the marker
// (W and H below 256). The row padding is set to `padding`.
inline Raster Coded(int W, int H, Pic pic, std::uint8_t padding = 0xA5) {
    Raster b(W, H);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int x = 0; x < W; ++x) {
            row[3 * x] = std::uint8_t(x);
            row[3 * x + 1] = std::uint8_t(y);
            row[3 * x + 2] = std::uint8_t(pic);
        }
        std::memset(row + 3 * W, padding, b.rowStride() - 3 * std::size_t(W));
    }
    return b;
}

inline Src Decode(const Raster& b, int x, int y) {
    const std::uint8_t* p = b.scanLine(y) + 3 * x;
    switch (p[2]) {
    case std::uint8_t(Pic::A): return {Pic::A, p[0], p[1]};
    case std::uint8_t(Pic::B): return {Pic::B, p[0], p[1]};
    case std::uint8_t(Pic::G): return {Pic::G, p[0], p[1]};
    default: return {Pic::Other, p[0], p[1]};
    }
}

// A W x H picture of one colour, given as its blue, green and red bytes.
inline Raster Filled(int W, int H, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    Raster b(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = b.scanLine(y) + 3 * x;
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    return b;
}

inline bool SamePixelBytes(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.scanLine(y), b.scanLine(y), 3 * std::size_t(a.width())) != 0) return false;
    return true;
}

} // namespace kv::test
