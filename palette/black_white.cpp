// Black-and-white conversion: the two-colour test, then the 8 x 8 ordered dither.
#include "palette/black_white.h"

#include <cmath>

namespace kv {

const std::uint8_t kOrderedDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

std::uint8_t BlackWhiteBrightness(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double v = std::nearbyint((21.0 * r + 71.0 * g + 8.0 * b) / 100.0);
    return std::uint8_t(v > 255 ? 255 : v);
}

TBitmap ConvertToBlackWhite(const TBitmap& picture) {
    const int w = picture.Width(), h = picture.Height();
    TBitmap out(w, h, TPixelFormat::pf1bit);
    if (picture.PixelFormat() == TPixelFormat::pf1bit) {
        out.Palette() = {clBlack, clWhite};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.SetPixelIndex(x, y, picture.PixelIndex(x, y));
        return out;
    }
    auto colourAt = [&](int x, int y) -> TColor {
        if (picture.PixelFormat() != TPixelFormat::pf24bit) return picture.PixelColor(x, y);
        const std::uint8_t* p = picture.ScanLine(y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    };

    // Two-colour test: stop after the row where a third colour shows up.
    TColor colours[2] = {0, 0};
    int found = 0;
    bool third = false;
    for (int y = 0; y < h && !third; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor c = colourAt(x, y);
            if (found > 0 && c == colours[0]) continue;
            if (found > 1 && c == colours[1]) continue;
            if (found < 2) colours[found++] = c;
            else third = true;
        }

    if (found == 2 && !third) {
        const bool swap = BlackWhiteBrightness(GetRValue(colours[1]), GetGValue(colours[1]), GetBValue(colours[1])) <
                          BlackWhiteBrightness(GetRValue(colours[0]), GetGValue(colours[0]), GetBValue(colours[0]));
        out.Palette() = swap ? std::vector<TColor>{colours[1], colours[0]} : std::vector<TColor>{colours[0], colours[1]};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.SetPixelIndex(x, y, (colourAt(x, y) == colours[1]) != swap ? 1 : 0);
        return out;
    }

    out.Palette() = {clBlack, clWhite};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor c = colourAt(x, y);
            const int v = (21 * GetRValue(c) + 71 * GetGValue(c) + 8 * GetBValue(c)) / 400;
            out.SetPixelIndex(x, y, kOrderedDither[x & 7][y & 7] < v ? 1 : 0);
        }
    return out;
}

} // namespace kv
