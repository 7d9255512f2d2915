// AdjustHsl: offsets in a double-precision HSL model; results are truncated to bytes.
#include "editing/colour_ops.h"
#include "editing/ops_common.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// Maps one channel's hue position to a value between m1 and m2. x is wrapped once into 0..1, then
// it rises from m1 to m2 over the first sixth, stays at m2 up to one half, and falls back to m1 by
// two thirds. For example, with hue 0 the red channel gets x = 1/3, which falls in the m2 plateau,
// and blue gets x = -1/3, wrapped to 2/3, which gives m1.
double HueToChannel(double m1, double m2, double x) {
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (6 * x < 1) return m1 + (m2 - m1) * 6 * x;
    if (2 * x < 1) return m2;
    if (3 * x < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - x) * 6;
    return m1;
}

// Truncates rather than rounds, so 0.5 becomes 127 (floor of 127.5), and clamps to 0..255.
inline std::uint8_t ToByte(double v) {
    const double f = std::floor(v * 255);
    return std::uint8_t(f < 0 ? 0 : (f > 255 ? 255 : f));
}

} // namespace

void AdjustHsl(Raster& picture, int h, int s, int l) {
    if (picture.empty()) return;
    editing_detail::Ensure24Bit(picture);
    // Hue degrees become fractions of a turn (180 gives 0.5), and the percentages become fractions
    // of 1.
    const double dh = h / 360.0, ds = s / 100.0, dl = l / 100.0;
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            const double r = p[2] / 255.0, g = p[1] / 255.0, b = p[0] / 255.0;
            const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
            const double L = (mx + mn) / 2;
            double H = 0, S = 0;
            // A grey pixel keeps H and S at 0, because d would be 0 in the divisions below.
            if (mx != mn) {
                const double d = mx - mn;
                S = L >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
                double h6;
                if (mx == r)
                    h6 = (g - b) / d;
                else if (mx == g)
                    h6 = (b - r) / d + 2;
                else
                    h6 = (r - g) / d + 4;
                H = h6 / 6;
                if (H < 0) H += 1;
            }
            const double L2 = std::min(std::max(L + dl, 0.0), 1.0);
            const double S2 = std::min(std::max(S + ds, 0.0), 1.0);
            // The hue is clamped, not wrapped, so 0.9 + 0.5 stays at 1.0, which HueToChannel
            // treats the same as 0.
            const double H2 = std::min(std::max(H + dh, 0.0), 1.0);
            // With no saturation all three bytes equal the lightness.
            if (S2 == 0) {
                p[0] = p[1] = p[2] = ToByte(L2);
                continue;
            }
            const double m2 = L2 > 0.5 ? L2 + S2 - L2 * S2 : L2 * (S2 + 1);
            const double m1 = 2 * L2 - m2;
            // A row's bytes are blue, green, red, so red takes the hue plus a third and blue the
            // hue minus a third.
            p[2] = ToByte(HueToChannel(m1, m2, H2 + 1.0 / 3.0));
            p[1] = ToByte(HueToChannel(m1, m2, H2));
            p[0] = ToByte(HueToChannel(m1, m2, H2 - 1.0 / 3.0));
        }
    }
}

} // namespace kv
