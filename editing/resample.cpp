// Resample: validation and dispatch by filter, and the two-pass kernel resampling of
// filters 1..8 with 8-bit fixed-point weights.
#include "editing/ops_common.h"
#include "editing/resample.h"

#include "core/errors.h"
#include "core/limits.h"

#include <algorithm>
#include <vector>

namespace kv {

using editing_detail::Ensure24Bit;

namespace {

// Division of a weighted sum by the weight total T, as the filters define it: S / T
// truncated when T != 0, otherwise S as an unsigned 32-bit number shifted right by 8,
// then limited to 0..255. For T > 0 a negative S always ends at 0, and a non-negative S
// below 2^24 is divided exactly by a multiply with M = floor(2^40 / T) + 1 when T < 2^16
// (the error S * (M * T - 2^40) / 2^40 then stays below 1 / T).
struct Divider {
    std::int32_t total = 0;
    std::uint64_t magic = 0; // 0: divide plainly

    explicit Divider(std::int32_t t) : total(t) {
        if (t > 0 && t < (1 << 16)) magic = (std::uint64_t(1) << 40) / std::uint64_t(t) + 1;
    }
    std::uint8_t operator()(std::int32_t s) const {
        if (total > 0) {
            if (s <= 0) return 0;
            if (magic && s < (1 << 24)) {
                const std::uint64_t q = (std::uint64_t(s) * magic) >> 40;
                return std::uint8_t(q > 255 ? 255 : q);
            }
            const std::int32_t q = s / total;
            return std::uint8_t(q > 255 ? 255 : q);
        }
        if (total != 0) return editing_detail::Clamp255(s / total);
        const std::uint32_t q = std::uint32_t(s) >> 8;
        return std::uint8_t(q > 255 ? 255 : q);
    }
};

// Horizontal pass: every row of `src` (W x H) into `dst` (newW x H).
void HorizontalPass(const Raster& src, Raster& dst, const ContributorTable& c) {
    const int m = dst.width();
    std::vector<Divider> div;
    div.reserve(std::size_t(m));
    for (int i = 0; i < m; ++i) div.emplace_back(c.total[std::size_t(i)]);
    const std::int32_t* begin = c.begin.data();
    const std::int32_t* pixel = c.pixel.data();
    const std::int32_t* weight = c.weight.data();
    // Rows go in groups of four so each contributor entry, loaded once, feeds four sums.
    constexpr int kRows = 4;
    const int h = src.height();
    int y = 0;
    for (; y + kRows <= h; y += kRows) {
        const std::uint8_t* s[kRows];
        std::uint8_t* d[kRows];
        for (int r = 0; r < kRows; ++r) {
            s[r] = src.scanLine(y + r);
            d[r] = dst.scanLine(y + r);
        }
        for (int i = 0; i < m; ++i) {
            std::int32_t acc[kRows][3] = {};
            for (std::int32_t k = begin[i]; k < begin[i + 1]; ++k) {
                const std::int32_t off = 3 * pixel[k], w = weight[k];
                for (int r = 0; r < kRows; ++r) {
                    const std::uint8_t* p = s[r] + off;
                    acc[r][0] += w * p[0];
                    acc[r][1] += w * p[1];
                    acc[r][2] += w * p[2];
                }
            }
            const Divider& dv = div[std::size_t(i)];
            for (int r = 0; r < kRows; ++r) {
                d[r][3 * i] = dv(acc[r][0]);
                d[r][3 * i + 1] = dv(acc[r][1]);
                d[r][3 * i + 2] = dv(acc[r][2]);
            }
        }
    }
    for (; y < h; ++y) {
        const std::uint8_t* s = src.scanLine(y);
        std::uint8_t* d = dst.scanLine(y);
        for (int i = 0; i < m; ++i) {
            std::int32_t b = 0, g = 0, r = 0;
            for (std::int32_t k = begin[i]; k < begin[i + 1]; ++k) {
                const std::uint8_t* p = s + 3 * pixel[k];
                const std::int32_t w = weight[k];
                b += w * p[0];
                g += w * p[1];
                r += w * p[2];
            }
            d[3 * i] = div[std::size_t(i)](b);
            d[3 * i + 1] = div[std::size_t(i)](g);
            d[3 * i + 2] = div[std::size_t(i)](r);
        }
    }
}

// Vertical pass: every column of `src` (newW x H) into `dst` (newW x newH), a whole
// row of sums at a time so the inner loop runs along contiguous bytes.
void VerticalPass(const Raster& src, Raster& dst, const ContributorTable& c) {
    const std::size_t bytes = std::size_t(dst.width()) * 3;
    std::vector<std::int32_t> acc(bytes);
    for (int y = 0; y < dst.height(); ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        std::int32_t* a = acc.data();
        for (std::int32_t k = c.begin[std::size_t(y)]; k < c.begin[std::size_t(y) + 1]; ++k) {
            const std::uint8_t* s = src.scanLine(c.pixel[std::size_t(k)]);
            const std::int32_t w = c.weight[std::size_t(k)];
            for (std::size_t x = 0; x < bytes; ++x) a[x] += w * s[x];
        }
        const Divider div(c.total[std::size_t(y)]);
        std::uint8_t* d = dst.scanLine(y);
        for (std::size_t x = 0; x < bytes; ++x) d[x] = div(a[x]);
    }
}

} // namespace

namespace editing_detail {

void ResampleKernel(Raster& picture, int newWidth, int newHeight, ResampleFilter filter) {
    const ContributorTable across = BuildContributors(picture.width(), newWidth, filter);
    const ContributorTable down = BuildContributors(picture.height(), newHeight, filter);
    SeparablePasses(
        picture, newWidth, newHeight, [&](const Raster& src, Raster& dst) { HorizontalPass(src, dst, across); },
        [&](const Raster& src, Raster& dst) { VerticalPass(src, dst, down); });
}

bool PrepareResample(Raster& picture, int newWidth, int newHeight) {
    if (newWidth < 1 || newHeight < 1) throw SizeError("Invalid image size");
    ImageBytes(newWidth, newHeight, 24); // refuses an absurd target before any work
    if (picture.empty()) return false;
    Ensure24Bit(picture);
    return true;
}

} // namespace editing_detail

void Resample(Raster& picture, int newWidth, int newHeight, ResampleFilter filter) {
    if (int(filter) < 0 || int(filter) >= kResampleFilterCount) throw KelvoraError("Invalid resampling filter");
    if (!editing_detail::PrepareResample(picture, newWidth, newHeight)) return;
    switch (filter) {
    case ResampleFilter::None: editing_detail::ResamplePlainStretch(picture, newWidth, newHeight); break;
    case ResampleFilter::FastLinear: ResampleFastLinear(picture, newWidth, newHeight); break;
    default: editing_detail::ResampleKernel(picture, newWidth, newHeight, filter); break;
    }
}

} // namespace kv
