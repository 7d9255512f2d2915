// Black-and-white conversion: the two-colour test, then the 8 x 8 ordered dither.
#include "palette/black_white.h"

#include <cmath>

namespace kv {

// Threshold matrix of the dither: each entry is 0..63 and is compared with a pixel's 0..63 level.
const std::uint8_t kOrderedDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

std::uint8_t BlackWhiteBrightness(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The weights sum to 100, so the result stays within 0..255: grey (200, 200, 200) gives 200.
    const double v = std::nearbyint((21.0 * r + 71.0 * g + 8.0 * b) / 100.0);
    return std::uint8_t(v > 255 ? 255 : v);
}

Raster ConvertToBlackWhite(const Raster& picture) {
    const int w = picture.width(), h = picture.height();
    Raster out(w, h, PixelFormat::Indexed1);
    // Already 1 bit deep: the indices are copied, and the source palette is replaced by black,
    // white.
    if (picture.pixelFormat() == PixelFormat::Indexed1) {
        out.palette() = {kBlack, kWhite};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.setPixelIndex(x, y, picture.pixelIndex(x, y));
        return out;
    }
    auto colourAt = [&](int x, int y) -> Rgb {
        if (picture.pixelFormat() != PixelFormat::Bgr24) return picture.pixelColor(x, y);
        // Bgr24 rows are read directly, with the bytes in blue, green, red order.
        const std::uint8_t* p = picture.scanLine(y) + 3 * x;
        return MakeRgb(p[2], p[1], p[0]);
    };

    // Two-colour test: stop after the row where a third colour shows up.
    Rgb colours[2] = {0, 0};
    int found = 0;
    bool third = false;
    // A third colour ends the scan only after its row is finished, and the stored colours do not
    // change once it is seen.
    for (int y = 0; y < h && !third; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colourAt(x, y);
            if (found > 0 && c == colours[0]) continue;
            if (found > 1 && c == colours[1]) continue;
            if (found < 2) colours[found++] = c;
            else third = true;
        }

    // One-colour and empty pictures fall through to dithering as well.
    if (found == 2 && !third) {
        // The darker colour gets index 0. On equal brightness the colour found first keeps index
        // 0.
        const bool swap = BlackWhiteBrightness(RedOf(colours[1]), GreenOf(colours[1]), BlueOf(colours[1])) <
                          BlackWhiteBrightness(RedOf(colours[0]), GreenOf(colours[0]), BlueOf(colours[0]));
        out.palette() = swap ? std::vector<Rgb>{colours[1], colours[0]} : std::vector<Rgb>{colours[0], colours[1]};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.setPixelIndex(x, y, (colourAt(x, y) == colours[1]) != swap ? 1 : 0);
        return out;
    }

    out.palette() = {kBlack, kWhite};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colourAt(x, y);
            // Level 0..63: white gives 25500 / 400 = 63, which is white unless its threshold is
            // 63.
            const int v = (21 * RedOf(c) + 71 * GreenOf(c) + 8 * BlueOf(c)) / 400;
            out.setPixelIndex(x, y, kOrderedDither[x & 7][y & 7] < v ? 1 : 0);
        }
    return out;
}

} // namespace kv
