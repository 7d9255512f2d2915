// The sample dialog's two pictures. Every colour comes from a short list or a few bands
// of a gradient, so each picture keeps to the 256 colours the dialog stores them with.
#include "transitions/page/sample_pictures.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kv {

namespace {

struct Shade {
    int r, g, b;
};

void put(Raster& b, int x, int y, Shade c) {
    std::uint8_t* p = b.scanLine(y) + std::size_t(x) * 3;
    p[0] = std::uint8_t(c.b);
    p[1] = std::uint8_t(c.g);
    p[2] = std::uint8_t(c.r);
}

Shade Mix(Shade a, Shade b, int num, int den) {
    return {a.r + (b.r - a.r) * num / den, a.g + (b.g - a.g) * num / den, a.b + (b.b - a.b) * num / den};
}

int Square(int v) { return v * v; }

} // namespace

Raster FirstSamplePicture() {
    constexpr int W = kSamplePictureWidth, H = kSamplePictureHeight;
    constexpr int kSkyBands = 12, kSkyBandHeight = 6, kLakeTop = 90;
    Raster b(W, H, PixelFormat::Bgr24);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Sky in bands from deep blue to pale blue near the horizon.
            Shade c = Mix({20, 60, 150}, {170, 210, 245}, std::min(y / kSkyBandHeight, kSkyBands - 1), kSkyBands - 1);
            const int sun = Square(x - 118) + Square(y - 20);
            if (sun <= 11 * 11)
                c = {255, 220, 60};
            else if (sun <= 14 * 14)
                c = {250, 240, 160};
            // Two mountains, the nearer one drawn last, with snow on their peaks.
            struct Peak {
                int x, y, half;
                Shade rock;
            };
            for (const Peak& m : {Peak{40, 28, 45, {110, 100, 130}}, Peak{85, 36, 40, {90, 85, 115}}}) {
                const int base = 70;
                if (y >= m.y && y < base && std::abs(x - m.x) * (base - m.y) <= (y - m.y) * m.half)
                    c = y < m.y + 8 ? Shade{240, 240, 250} : m.rock;
            }
            // Rolling hills in darkening greens, then the lake with ripples.
            const int horizon = 62 + int(std::lround(6.0 * std::sin(x / 15.0)));
            if (y >= horizon && y < kLakeTop) c = Mix({90, 190, 70}, {30, 100, 30}, std::min((y - horizon) / 4, 7), 7);
            if (y >= kLakeTop) c = (y % 3 == 0) ? Shade{70, 120, 190} : Shade{40, 90, 160};
            // A tree on the near bank.
            if (x >= 20 && x < 24 && y >= 70 && y < 86) c = {110, 70, 30};
            if (Square(x - 21) + Square(y - 66) <= 7 * 7) c = {20, 100, 30};
            put(b, x, y, c);
        }
    }
    return b;
}

Raster SecondSamplePicture() {
    constexpr int W = kSamplePictureWidth, H = kSamplePictureHeight, kCell = 15;
    static constexpr std::array<Shade, 5> kWarm = {
        {{230, 90, 40}, {250, 170, 30}, {200, 40, 60}, {240, 200, 120}, {170, 60, 20}}};
    static constexpr std::array<Shade, 5> kCool = {
        {{30, 150, 160}, {40, 80, 190}, {90, 170, 220}, {20, 110, 90}, {120, 90, 200}}};
    static constexpr std::array<Shade, 3> kRing = {{{220, 40, 200}, {255, 250, 90}, {255, 255, 255}}};
    Raster b(W, H, PixelFormat::Bgr24);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int cx = x / kCell, cy = y / kCell;
            const std::size_t shade = std::size_t(cx * 3 + cy) % 5;
            Shade c = ((cx + cy) % 2 == 0) ? kWarm[shade] : kCool[shade];
            const int d = int(std::sqrt(double(Square(x - 75) + Square(y - 54))));
            if (d < 50 && (d / 6) % 3 == 0) c = kRing[std::size_t(d / 18) % 3];
            if (std::abs(x - y - 20) < 3) c = {0, 0, 0};
            put(b, x, y, c);
        }
    }
    return b;
}

} // namespace kv
