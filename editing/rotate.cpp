// Rotate: angle reduction, quarter turns and the three-shear rotation with optional
// 12-bit fixed-point antialiasing.
#include "editing/rotate.h"

#include "editing/ops_common.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <numbers>
#include <vector>

namespace kv {

using editing_detail::RoundEven;

namespace {

constexpr int kBlendBits = 12;
constexpr int kBlendOne = 1 << kBlendBits; // 4096

// One channel of blend(p, q) = (p * G + q * K + 2048) / 4096, rounded to nearest with
// ties to even, limited to 0..255. Note that G = 0 still adds one half, so odd values
// step up by one.
inline std::uint8_t BlendChannel(int p, int q, int g, int k) {
    const int x = p * g + q * k + kBlendOne / 2;
    // floor((x + 2047 + (floor(x / 4096) odd)) / 4096) is x / 4096 rounded half to even.
    return editing_detail::Clamp255((x + kBlendOne / 2 - 1 + ((x >> kBlendBits) & 1)) >> kBlendBits);
}

inline void Blend(std::uint8_t* d, const std::uint8_t* p, const std::uint8_t* q, int g, int k) {
    d[0] = BlendChannel(p[0], q[0], g, k);
    d[1] = BlendChannel(p[1], q[1], g, k);
    d[2] = BlendChannel(p[2], q[2], g, k);
}

void Fill(Raster& b, const std::uint8_t bg[3]) {
    if (b.empty()) return;
    std::uint8_t* row0 = b.scanLine(0);
    for (int x = 0; x < b.width(); ++x) std::memcpy(row0 + 3 * x, bg, 3);
    for (int y = 1; y < b.height(); ++y) std::memcpy(b.scanLine(y), row0, std::size_t(b.width()) * 3);
}

// Passes 1 and 3: row y of `src` shifted right by `shift[y]` into `dst`, blended with the
// previous source pixel by weights g[y] / k[y] when antialiasing.
void HorizontalShear(const Raster& src, Raster& dst, const std::vector<int>& shift,
                     const std::vector<int>& g, bool antialias, const std::uint8_t bg[3]) {
    const int w = src.width(), dw = dst.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.scanLine(y);
        std::uint8_t* d = dst.scanLine(y);
        const int n = shift[std::size_t(y)];
        const int c0 = std::max(0, -n), c1 = std::min(w, dw - n); // columns that land inside
        if (!antialias) {
            if (c1 > c0) std::memcpy(d + 3 * (n + c0), s + 3 * c0, std::size_t(c1 - c0) * 3);
            continue;
        }
        const int gy = g[std::size_t(y)], ky = kBlendOne - gy;
        // prev becomes each pixel as it is written, so only the first written one blends
        // with the background.
        if (c1 > c0) Blend(d + 3 * (n + c0), bg, s + 3 * c0, gy, ky);
        for (int c = c0 + 1; c < c1; ++c) Blend(d + 3 * (n + c), s + 3 * (c - 1), s + 3 * c, gy, ky);
        if (gy > 0 && n + w >= 0 && n + w < dw) {
            const std::uint8_t* prev = c1 > c0 ? s + 3 * (c1 - 1) : bg;
            Blend(d + 3 * (n + w), prev, bg, gy, ky);
        }
    }
}

} // namespace

ShearSizes ComputeShearSizes(int width, int height, double degrees) {
    const double theta = degrees * std::numbers::pi / 180.0;
    const long double t = std::fabs(std::tan(theta / 2.0));
    const long double s = std::fabs(std::sin(theta));
    const long long W = width, H = height;
    const long long W1 = RoundEven(H * t + W + 1);
    const long long d1 = RoundEven((W1 - W) * s);
    const long long H2 = RoundEven(W1 * s + H + 1);
    const long long d2 = RoundEven((H2 - H - d1) * t);
    const long long H3 = H2 - 2 * d1;
    const long long W3 = RoundEven(H3 * t + W1 + 1 - 2 * d2);
    const long long limit = 1LL << 30;
    for (long long v : {W1, H2, H3, W3})
        if (v < 1 || v > limit) throw SizeError("Invalid image size");
    return {int(W1), int(d1), int(H2), int(d2), int(H3), int(W3)};
}

namespace {

// A quarter turn: source pixel (sx, sy) of a w x h picture lands at the target place
// `to(sx, sy, w, h)` gives as {row, column} of the h x w result.
template <class Place>
void QuarterTurn(Raster& picture, Place to) {
    if (picture.empty()) return;
    editing_detail::Ensure24Bit(picture);
    const int w = picture.width(), h = picture.height();
    Raster out(h, w);
    for (int sy = 0; sy < h; ++sy) {
        const std::uint8_t* s = picture.scanLine(sy);
        for (int sx = 0; sx < w; ++sx) {
            const auto [row, column] = to(sx, sy, w, h);
            std::memcpy(out.scanLine(row) + 3 * column, s + 3 * sx, 3);
        }
    }
    picture = std::move(out);
}

} // namespace

void TurnCounterclockwise(Raster& picture) {
    // Source row sy becomes target column sy, read bottom-up from target row w - 1.
    QuarterTurn(picture, [](int sx, int sy, int w, int) { return std::pair{w - 1 - sx, sy}; });
}

void TurnClockwise(Raster& picture) {
    // Source row sy becomes target column h - 1 - sy, read top-down.
    QuarterTurn(picture, [](int sx, int sy, int, int h) { return std::pair{sx, h - 1 - sy}; });
}

void Rotate(Raster& picture, double degrees, bool antialias, Rgb background) {
    if (degrees == 0 || !std::isfinite(degrees) || picture.empty()) return;
    editing_detail::Ensure24Bit(picture);

    // Reduce to thousandths of a degree within one turn; fmod is exact, so no huge
    // angle can overflow an integer here.
    const long double a = std::fmod(std::trunc((long double)degrees * 1000.0L), 360000.0L);
    long double angle = a / 1000.0L;
    while (angle > 45) {
        TurnCounterclockwise(picture);
        angle -= 90;
    }
    while (angle < -45) {
        TurnClockwise(picture);
        angle += 90;
    }
    if (angle == 0) return;

    const int W = picture.width(), H = picture.height();
    const ShearSizes z = ComputeShearSizes(W, H, double(angle));
    const double theta = double(angle) * std::numbers::pi / 180.0;
    const long double t = std::fabs(std::tan(theta / 2.0));
    const long double s = std::fabs(std::sin(theta));
    const bool positive = theta > 0;
    const std::uint8_t bg[3] = {BlueOf(background), GreenOf(background), RedOf(background)};

    // Pass 1: horizontal shear, W x H into W1 x H.
    Raster p1(z.W1, H);
    Fill(p1, bg);
    {
        std::vector<int> shift(static_cast<std::size_t>(H)), g(static_cast<std::size_t>(H));
        for (int y = 0; y < H; ++y) {
            const long double N = (positive ? y : H - y) * t;
            const long long n = RoundEven(N);
            shift[std::size_t(y)] = int(n);
            g[std::size_t(y)] = int(std::trunc((N - n) * kBlendOne));
        }
        HorizontalShear(picture, p1, shift, g, antialias, bg);
    }

    // Pass 2: vertical shear, W1 x H into W1 x H3. Worked out per target row so every
    // row is written once along its length: target row ty of column x takes source row
    // ty - F(x); with antialiasing it blends the source pixel above it, or the background
    // for the first written row, and the row just below the last source row gets the
    // trailing blend with the background.
    Raster p2(z.W1, z.H3);
    Fill(p2, bg);
    {
        std::vector<int> F(std::size_t(z.W1)), G(std::size_t(z.W1));
        for (int x = 0; x < z.W1; ++x) {
            const long double Q = (positive ? z.W1 - x : x) * s;
            const long long R = RoundEven(Q);
            G[std::size_t(x)] = int(RoundEven((Q - R) * kBlendOne));
            F[std::size_t(x)] = int(R - z.d1);
        }
        std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(H));
        for (int y = 0; y < H; ++y) rows[std::size_t(y)] = p1.scanLine(y);
        // Strips of columns keep the source lines a target row touches in cache for the
        // rows that follow.
        constexpr int kStrip = 64;
        for (int x0 = 0; x0 < z.W1; x0 += kStrip) {
            const int x1 = std::min(z.W1, x0 + kStrip);
            for (int ty = 0; ty < z.H3; ++ty) {
                std::uint8_t* d = p2.scanLine(ty);
                for (int x = x0; x < x1; ++x) {
                    const int y = ty - F[std::size_t(x)];
                    if (y < 0 || y > H) continue;
                    const int gx = G[std::size_t(x)], kx = kBlendOne - gx;
                    if (y < H) {
                        const std::uint8_t* px = rows[std::size_t(y)] + 3 * x;
                        if (!antialias) {
                            std::memcpy(d + 3 * x, px, 3);
                        } else {
                            const std::uint8_t* prev = (y >= 1 && ty >= 1) ? rows[std::size_t(y) - 1] + 3 * x : bg;
                            Blend(d + 3 * x, prev, px, gx, kx);
                        }
                    } else if (antialias && gx > 0) { // y == H: the trailing row
                        const std::uint8_t* prev = ty >= 1 ? rows[std::size_t(H) - 1] + 3 * x : bg;
                        Blend(d + 3 * x, prev, bg, gx, kx);
                    }
                }
            }
        }
    }
    p1 = Raster();

    // Pass 3: horizontal shear, W1 x H3 into W3 x H3.
    Raster p3(z.W3, z.H3);
    Fill(p3, bg);
    {
        std::vector<int> shift(std::size_t(z.H3)), g(std::size_t(z.H3));
        for (int y = 0; y < z.H3; ++y) {
            const long double R = (positive ? y : z.H3 - y) * t;
            const long long S = RoundEven(R);
            g[std::size_t(y)] = int(RoundEven((R - S) * kBlendOne));
            shift[std::size_t(y)] = int(S - z.d2);
        }
        HorizontalShear(p2, p3, shift, g, antialias, bg);
    }
    picture = std::move(p3);
}

} // namespace kv
