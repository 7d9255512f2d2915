// Pixel helpers of the editing tests: pictures from literal values and readable pixels.
#pragma once
#include "core/raster.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace kv::test {

// A pixel as red, green, blue (the order people write colours in).
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rgb& p) {
    return o << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

inline Rgb Px(const Raster& b, int x, int y) {
    const std::uint8_t* p = b.scanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}
inline void SetPx(Raster& b, int x, int y, Rgb c) {
    std::uint8_t* p = b.scanLine(y) + 3 * x;
    p[0] = std::uint8_t(c.b);
    p[1] = std::uint8_t(c.g);
    p[2] = std::uint8_t(c.r);
}
inline Raster Solid(int w, int h, Rgb c) {
    Raster b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPx(b, x, y, c);
    return b;
}
// A grey picture from rows of values.
inline Raster Grey(std::initializer_list<std::initializer_list<int>> rows) {
    const int h = int(rows.size()), w = int(rows.begin()->size());
    Raster b(w, h);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (int v : row) SetPx(b, x++, y, {v, v, v});
        ++y;
    }
    return b;
}
// The red channel of every pixel, row by row (grey pictures read as plain values).
inline std::vector<std::vector<int>> Reds(const Raster& b) {
    std::vector<std::vector<int>> out(std::size_t(b.height()));
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) out[std::size_t(y)].push_back(Px(b, x, y).r);
    return out;
}

} // namespace kv::test
