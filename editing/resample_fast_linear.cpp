// " FastLinear": a separable stretch with 17-bit fixed-point fractions, linear
// interpolation when enlarging and plain averaging (overlapping by one pixel) when shrinking.
#include "editing/ops_common.h"
#include "editing/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv {

namespace {

constexpr int kFracBits = 17; // fractions are multiples of 1 / 131072
constexpr double kFracOne = double(1 << kFracBits);

// Column (or row) tables of one axis, computed in floating point once; the pixel loops
// below use only integers.
struct AxisTable {
    std::vector<std::int32_t> left;  // first source index
    std::vector<std::int32_t> frac;  // 17-bit fraction towards left + 1 (enlarging)
    std::vector<std::int32_t> right; // last source index of the average (shrinking)
};

// left = floor(i / s), right = floor(min(i + 1, m - 1) / s + nudge): across the rows the
// last source index of an average takes a 1e-10 nudge, down the columns none.
AxisTable BuildAxisTable(int m, double s, double nudge) {
    AxisTable t;
    t.left.resize(std::size_t(m));
    t.frac.resize(std::size_t(m));
    t.right.resize(std::size_t(m));
    for (int i = 0; i < m; ++i) {
        const double c = i / s;
        const double l = std::floor(c);
        t.left[std::size_t(i)] = std::int32_t(l);
        t.frac[std::size_t(i)] = std::int32_t(std::floor((c - l) * kFracOne));
        t.right[std::size_t(i)] = std::int32_t(std::floor(std::min(i + 1, m - 1) / s + nudge));
    }
    return t;
}

// a + floor((b - a) * f / 2^17); the shift of a negative product rounds toward minus infinity.
inline std::uint8_t Lerp(int a, int b, int f) { return std::uint8_t(a + (((b - a) * f) >> kFracBits)); }

void AcrossPass(const Raster& src, Raster& dst, double sx) {
    const int w = src.width(), m = dst.width();
    const AxisTable t = BuildAxisTable(m, sx, 1e-10);
    if (sx > 1.0) {
        for (int y = 0; y < src.height(); ++y) {
            const std::uint8_t* s = src.scanLine(y);
            std::uint8_t* d = dst.scanLine(y);
            for (int i = 0; i < m; ++i) {
                const std::uint8_t* a = s + 3 * t.left[std::size_t(i)];
                const std::uint8_t* b = s + 3 * std::min(t.left[std::size_t(i)] + 1, w - 1);
                const int f = t.frac[std::size_t(i)];
                d[3 * i] = Lerp(a[0], b[0], f);
                d[3 * i + 1] = Lerp(a[1], b[1], f);
                d[3 * i + 2] = Lerp(a[2], b[2], f);
            }
        }
        return;
    }
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.scanLine(y);
        std::uint8_t* d = dst.scanLine(y);
        for (int i = 0; i < m; ++i) {
            const int lo = t.left[std::size_t(i)];
            const int hi = std::max(lo, std::min(t.right[std::size_t(i)], w - 1));
            std::int32_t b = 0, g = 0, r = 0;
            for (const std::uint8_t* p = s + 3 * lo; p <= s + 3 * hi; p += 3) {
                b += p[0];
                g += p[1];
                r += p[2];
            }
            const std::int32_t n = hi - lo + 1;
            d[3 * i] = std::uint8_t(b / n);
            d[3 * i + 1] = std::uint8_t(g / n);
            d[3 * i + 2] = std::uint8_t(r / n);
        }
    }
}

void DownPass(const Raster& src, Raster& dst, double sy) {
    const int h = src.height(), m = dst.height();
    const std::size_t bytes = std::size_t(dst.width()) * 3;
    const AxisTable t = BuildAxisTable(m, sy, 0.0);
    if (sy > 1.0) {
        for (int y = 0; y < m; ++y) {
            const int e = t.left[std::size_t(y)];
            const std::uint8_t* a = src.scanLine(e);
            const std::uint8_t* b = src.scanLine(std::min(e + 1, h - 1));
            const int g = t.frac[std::size_t(y)];
            std::uint8_t* d = dst.scanLine(y);
            for (std::size_t x = 0; x < bytes; ++x) d[x] = Lerp(a[x], b[x], g);
        }
        return;
    }
    std::vector<std::int32_t> acc(bytes);
    for (int y = 0; y < m; ++y) {
        const int lo = t.left[std::size_t(y)];
        const int hi = std::max(lo, std::min(t.right[std::size_t(y)], h - 1));
        std::fill(acc.begin(), acc.end(), 0);
        for (int row = lo; row <= hi; ++row) {
            const std::uint8_t* s = src.scanLine(row);
            for (std::size_t x = 0; x < bytes; ++x) acc[x] += s[x];
        }
        const std::int32_t n = hi - lo + 1;
        std::uint8_t* d = dst.scanLine(y);
        if (n == 1) {
            for (std::size_t x = 0; x < bytes; ++x) d[x] = std::uint8_t(acc[x]);
        } else {
            // Division by a constant per row; a float multiply with an exact correction
            // keeps the truncated quotient while letting the loop vectorise.
            const float inv = 1.0f / float(n);
            for (std::size_t x = 0; x < bytes; ++x) {
                std::int32_t q = std::int32_t(float(acc[x]) * inv);
                q -= (q * n > acc[x]);
                q += ((q + 1) * n <= acc[x]);
                d[x] = std::uint8_t(q);
            }
        }
    }
}

} // namespace

void ResampleFastLinear(Raster& picture, int newWidth, int newHeight) {
    if (!editing_detail::PrepareResample(picture, newWidth, newHeight)) return;
    const double sx = double(newWidth) / picture.width();
    const double sy = double(newHeight) / picture.height();
    if (sx == 1.0 && sy == 1.0) return;
    editing_detail::SeparablePasses(
        picture, newWidth, newHeight, [sx](const Raster& src, Raster& dst) { AcrossPass(src, dst, sx); },
        [sy](const Raster& src, Raster& dst) { DownPass(src, dst, sy); });
}

} // namespace kv
