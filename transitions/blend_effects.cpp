// CrossDissolve and FadeOutIn: every byte of the step is a weighted mean of the same byte
// of two pictures, rounded; worked through a per-step table of all byte pairs.
#include "transitions/effect_kernels.h"

#include <array>
#include <vector>

namespace kv::transition_detail {

namespace {

// result[(x << 8) | y] = (wx * x + wy * y) / d rounded half to even.
std::vector<std::uint8_t> MeanTable(std::int64_t wx, std::int64_t wy, std::int64_t d) {
    std::vector<std::uint8_t> table(256 * 256);
    for (std::int64_t x = 0; x < 256; ++x)
        for (std::int64_t y = 0; y < 256; ++y)
            table[std::size_t(x << 8 | y)] = std::uint8_t(RoundHalfEven(wx * x + wy * y, d));
    return table;
}

// M = table(X, Y) over the pixel bytes of every row, top to bottom; nothing is read from M.
void MixRows(const StepOperands& s, const Raster& X, const Raster& Y, const std::vector<std::uint8_t>& table) {
    const std::size_t bytes = std::size_t(s.W) * 3;
    const std::uint8_t* t = table.data();
    for (std::int64_t y = 0; y < s.H; ++y) {
        const std::uint8_t* x0 = X.scanLine(int(y));
        const std::uint8_t* y0 = Y.scanLine(int(y));
        std::uint8_t* m = s.M.scanLine(int(y));
        for (std::size_t i = 0; i < bytes; ++i) m[i] = t[std::size_t(x0[i]) << 8 | y0[i]];
    }
    CountRead(s, 2 * bytes * std::uint64_t(s.H));
    CountWritten(s, bytes * std::uint64_t(s.H));
}

} // namespace

void BlendStep(const StepOperands& s, TransitionEffect effect) {
    const std::int64_t k = s.k, n = s.n;
    if (effect == TransitionEffect::CrossDissolve) {
        MixRows(s, s.A, s.B, MeanTable(n - k, k, n));
        return;
    }
    // FadeOutIn: A fades to the background up to the half-way step, then the background to B.
    const std::int64_t h = n / 2;
    if (k < h)
        MixRows(s, s.A, s.G, MeanTable(h - k, k, h));
    else if (k == h)
        CopyWhole(s, s.G);
    else
        MixRows(s, s.G, s.B, MeanTable(n - k, k - h, n - h));
}

} // namespace kv::transition_detail
