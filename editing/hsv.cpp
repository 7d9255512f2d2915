// AdjustHsv: offsets in an integer HSV model (hue 0..359, saturation and value 0..99).
// Divisions by a pixel's own value or spread go through small tables, so each pixel
// costs table reads and divisions by constants only.
#include "editing/colour_ops.h"
#include "editing/ops_common.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

constexpr int kLevels = 99; // top of the 100-level scale

// Tables of one AdjustHsv call; the offsets are folded into the saturation and value maps.
struct HsvTables {
    std::uint8_t toLevel[256];           // round(x * 99 / 255)
    std::uint8_t toByte[kLevels + 1];    // round(x * 255 / 99)
    std::uint8_t sat[kLevels + 1][kLevels + 1];       // [d][V]: d * 99 div V
    std::int16_t hue[2 * kLevels + 1][kLevels + 1];   // [n + 99][d]: n * 60 div d (toward zero)
};

HsvTables MakeTables() {
    HsvTables t;
    // x * 99 / 255 is never exactly half-way (198 x + 255 is odd over 510), nor is
    // x * 255 / 99, so floor(x + 1/2) is the rounding to even here.
    for (int x = 0; x < 256; ++x) t.toLevel[x] = std::uint8_t((198 * x + 255) / 510);
    for (int x = 0; x <= kLevels; ++x) t.toByte[x] = std::uint8_t((510 * x + 99) / 198);
    for (int d = 0; d <= kLevels; ++d)
        for (int v = 0; v <= kLevels; ++v) t.sat[d][v] = std::uint8_t(v == 0 ? 0 : d * kLevels / v);
    for (int n = -kLevels; n <= kLevels; ++n)
        for (int d = 0; d <= kLevels; ++d) t.hue[n + kLevels][d] = std::int16_t(d == 0 ? 0 : n * 60 / d);
    return t;
}

} // namespace

void AdjustHsv(Raster& picture, int h, int s, int v) {
    if (picture.empty()) return;
    editing_detail::Ensure24Bit(picture);
    static const HsvTables t = MakeTables();

    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            const int r = t.toLevel[p[2]], g = t.toLevel[p[1]], b = t.toLevel[p[0]];
            const int V = std::max({r, g, b});
            const int d = V - std::min({r, g, b});
            const int S = t.sat[d][V];
            // Selections rather than branches: on photographs which channel is largest,
            // and which sector a hue falls in, is close to random from pixel to pixel.
            const bool redTop = r == V, greenTop = g == V;
            const int n = redTop ? g - b : (greenTop ? b - r : r - g);
            const int offset = redTop ? 0 : (greenTop ? 120 : 240);
            int H = t.hue[n + kLevels][d] + offset;
            H += H < 0 ? 360 : 0;
            H = S != 0 ? H : 0;
            const int H2 = std::clamp(H + h, 0, 359);
            const int S2 = std::clamp(S + s, 0, kLevels);
            const int V2 = std::clamp(V + v, 0, kLevels);
            // Sector 0..5 picks (red, green, blue) from (V', t, p, q); with S' = 0 every
            // formula gives V'.
            static constexpr std::uint8_t kPick[6][3] = {{0, 1, 2}, {3, 0, 2}, {2, 0, 1},
                                                         {2, 3, 0}, {1, 2, 0}, {0, 2, 3}};
            const int f = H2 % 60;
            const int sv = S2 * V2;
            const int vals[4] = {V2, V2 - sv * (60 - f) / 5940, V2 - sv / kLevels, V2 - sv * f / 5940};
            const std::uint8_t* pick = kPick[H2 / 60];
            const int red = vals[pick[0]], green = vals[pick[1]], blue = vals[pick[2]];
            p[0] = t.toByte[blue];
            p[1] = t.toByte[green];
            p[2] = t.toByte[red];
        }
    }
}

} // namespace kv
