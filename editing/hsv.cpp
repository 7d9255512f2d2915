// HSVvar: offsets in an integer HSV model (hue 0..359, saturation and value 0..99).
// Divisions by a pixel's own value or spread go through small tables, so each pixel
// costs table reads and divisions by constants only.
#include "colour_ops.h"
#include "ops_common.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

constexpr int kLevels = 99; // top of the 100-level scale

// Tables of one HSVvar call; the offsets are folded into the saturation and value maps.
struct THsvTables {
    std::uint8_t toLevel[256];           // round(x * 99 / 255)
    std::uint8_t toByte[kLevels + 1];    // round(x * 255 / 99)
    std::uint8_t sat[kLevels + 1][kLevels + 1];       // [d][V]: d * 99 div V
    std::int16_t hue[2 * kLevels + 1][kLevels + 1];   // [n + 99][d]: n * 60 div d (toward zero)
};

THsvTables MakeTables() {
    THsvTables t;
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

void HSVvar(TBitmap& picture, int h, int s, int v) {
    if (picture.Empty()) return;
    editing_detail::Ensure24Bit(picture);
    static const THsvTables t = MakeTables();

    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, p += 3) {
            const int r = t.toLevel[p[2]], g = t.toLevel[p[1]], b = t.toLevel[p[0]];
            const int V = std::max({r, g, b});
            const int d = V - std::min({r, g, b});
            const int S = t.sat[d][V];
            int H = 0;
            if (S != 0) {
                if (r == V)
                    H = t.hue[g - b + kLevels][d];
                else if (g == V)
                    H = t.hue[b - r + kLevels][d] + 120;
                else
                    H = t.hue[r - g + kLevels][d] + 240;
                if (H < 0) H += 360;
            }
            const int H2 = std::clamp(H + h, 0, 359);
            const int S2 = std::clamp(S + s, 0, kLevels);
            const int V2 = std::clamp(V + v, 0, kLevels);
            int red, green, blue;
            if (S2 == 0) {
                red = green = blue = V2;
            } else {
                const int f = H2 % 60;
                const int sv = S2 * V2;
                const int P = V2 - sv / kLevels;
                const int Q = V2 - sv * f / 5940;
                const int T = V2 - sv * (60 - f) / 5940;
                switch (H2 / 60) {
                case 0: red = V2, green = T, blue = P; break;
                case 1: red = Q, green = V2, blue = P; break;
                case 2: red = P, green = V2, blue = T; break;
                case 3: red = P, green = Q, blue = V2; break;
                case 4: red = T, green = P, blue = V2; break;
                default: red = V2, green = P, blue = Q; break;
                }
            }
            p[0] = t.toByte[blue];
            p[1] = t.toByte[green];
            p[2] = t.toByte[red];
        }
    }
}

} // namespace kv
