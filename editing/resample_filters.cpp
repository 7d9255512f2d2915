// The kernels of filters 1..8 and the contributor lists built from them once per pass.
#include "editing/ops_common.h"
#include "editing/resample.h"

#include "core/errors.h"
#include "core/limits.h"

#include <cmath>
#include <numbers>

namespace kv {

using editing_detail::RoundEven;

namespace {

// At x = 0 the result is taken as 1, the limit of sin(pi x) / (pi x), instead of computing 0 / 0.
double Sinc(double x) {
    if (x == 0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

} // namespace

double FilterKernel(ResampleFilter filter, double x) {
    const double ax = std::fabs(x);
    switch (filter) {
    case ResampleFilter::Triangle: return ax < 1.0 ? 1.0 - ax : 0.0;
    case ResampleFilter::Hermite: return ax < 1.0 ? (2.0 * ax - 3.0) * x * x + 1.0 : 0.0;
    case ResampleFilter::Bell:
        if (ax < 0.5) return 0.75 - x * x;
        if (ax < 1.5) return 0.5 * (ax - 1.5) * (ax - 1.5);
        return 0.0;
    case ResampleFilter::BSpline:
        if (ax < 1.0) return 0.5 * ax * ax * ax - x * x + 2.0 / 3.0;
        if (ax < 2.0) return (2.0 - ax) * (2.0 - ax) * (2.0 - ax) / 6.0;
        return 0.0;
    case ResampleFilter::Lanczos3: return ax < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
    case ResampleFilter::Mitchell: // B = C = 1/3
        if (ax < 1.0) return (7.0 * ax * ax * ax - 12.0 * x * x + 16.0 / 3.0) / 6.0;
        if (ax < 2.0) return (-7.0 / 3.0 * ax * ax * ax + 12.0 * x * x - 20.0 * ax + 32.0 / 3.0) / 6.0;
        return 0.0;
    // The window is half-open: x = 0.5 gives 1 and x = -0.5 gives 0, so a centre exactly between
    // two samples takes only the lower one.
    case ResampleFilter::Nearest: return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
    case ResampleFilter::Linear:
        if (x >= -1.0 && x < 0.0) return x + 1.0;
        if (x >= 0.0 && x < 1.0) return 1.0 - x;
        return 0.0;
    case ResampleFilter::None:
    case ResampleFilter::FastLinear: break;
    }
    // None and FastLinear have no kernel here, so they get 0 for every x.
    return 0.0;
}

// The default radius 1.0 covers Triangle, Hermite, Nearest and Linear.
double FilterSupport(ResampleFilter filter) {
    switch (filter) {
    case ResampleFilter::Bell: return 1.5;
    case ResampleFilter::BSpline:
    case ResampleFilter::Mitchell: return 2.0;
    case ResampleFilter::Lanczos3: return 3.0;
    default: return 1.0;
    }
}

ContributorTable BuildContributors(int n, int m, ResampleFilter filter) {
    if (n < 1 || m < 1) throw SizeError("Invalid image size");
    const double r = FilterSupport(filter);
    // The ends map onto the ends: n = 4, m = 7 gives scale 6 / 3 = 2, so target 6 has centre 3,
    // the last source. With a size of 1, the plain ratio avoids dividing by zero.
    const double scale = (n == 1 || m == 1) ? double(m) / n : double(m - 1) / (n - 1);
    const bool shrinking = scale < 1.0;
    // When shrinking, the kernel is stretched by 1 / scale: n = 10, m = 5 gives scale 4 / 9, so
    // Triangle reaches 2.25 source pixels each side.
    const double width = shrinking ? r / scale : r;
    const double fs = shrinking ? 1.0 / scale : 1.0;

    // Each target reaches at most 2 * width + 3 source positions; check the total before
    // reserving so an absurd size cannot ask for unbounded memory.
    const std::uint64_t perTarget = std::uint64_t(2 * std::ceil(width) + 3);
    CheckedMul(CheckedMul(perTarget, std::uint64_t(m)), 2 * sizeof(std::int32_t));

    ContributorTable t;
    t.begin.reserve(std::size_t(m) + 1);
    t.total.reserve(std::size_t(m));
    t.pixel.reserve(std::size_t(perTarget * m));
    t.weight.reserve(std::size_t(perTarget * m));
    for (int i = 0; i < m; ++i) {
        t.begin.push_back(std::int32_t(t.pixel.size()));
        const double centre = i / scale;
        const long long first = (long long)std::floor(centre - width);
        const long long last = (long long)std::ceil(centre + width);
        std::int32_t total = 0;
        for (long long j = first; j <= last; ++j) {
            long long w;
            if (shrinking) {
                // Distances are compressed by fs and weights divided by fs, so a stretched kernel
                // still sums to about 256.
                const double x = double((long double)(centre - j) / fs);
                w = RoundEven((long double)FilterKernel(filter, x) * 256.0L / fs);
            } else {
                // Example: Triangle, centre 1.5, j from 0 to 3, gives weights 0, 128, 128 and 0,
                // for a total of 256.
                w = RoundEven(FilterKernel(filter, centre - j) * 256.0);
            }
            // Zero weights are dropped. If every weight of a target rounds to 0, it gets no
            // entries and a total of 0, which Divider handles.
            if (w == 0) continue;
            // Edges reflect: j = -1 reads 1, j = n reads n - 1. Clamping catches reflections still
            // outside, as with n = 1 and j = 2, which gives -1 and so reads 0.
            long long src = j < 0 ? -j : (j >= n ? 2LL * n - 1 - j : j);
            if (src < 0) src = 0;
            if (src > n - 1) src = n - 1;
            t.pixel.push_back(std::int32_t(src));
            t.weight.push_back(std::int32_t(w));
            total += std::int32_t(w);
        }
        t.total.push_back(total);
    }
    // The closing offset gives begin its m + 1 entries, so begin[i + 1] ends the run of every
    // target i, the last one included.
    t.begin.push_back(std::int32_t(t.pixel.size()));
    return t;
}

} // namespace kv
