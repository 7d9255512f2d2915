// Resample: a picture to a new size with one of the ten filters of the Resample tool,
// and the fixed-point " FastLinear" stretch that frame composition uses on its own.
#pragma once
#include "core/raster.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

// Filters by their index in the "Antialiasing filter" list.
enum class ResampleFilter {
    None = 0,   // plain pixel stretch, never mixes pixels
    Triangle,
    Hermite,
    Bell,
    BSpline,
    Lanczos3,
    Mitchell,
    Nearest,
    Linear,
    FastLinear, // own fixed-point bilinear / box algorithm
};

constexpr int kResampleFilterCount = 10;

// The list texts, leading space included, in index order; the page fills its list from here.
inline constexpr std::array<const char*, kResampleFilterCount> kResampleFilterNames = {
    " None", " Triangle", " Hermite", " Bell", " BSpline",
    " Lanczos3", " Mitchell", " Nearest", " Linear", " FastLinear"};

// Replaces the picture by one of newWidth x newHeight made with `filter`. The result is
// 24-bit. A picture with width or height 0 is left as it is. Throws SizeError for a size
// below 1 or too large, KelvoraError for a value outside the enumeration.
void Resample(Raster& picture, int newWidth, int newHeight, ResampleFilter filter);

// " FastLinear" alone: what the animation composer calls to stretch a frame to the
// canvas size. Same contract as Resample.
void ResampleFastLinear(Raster& picture, int newWidth, int newHeight);

// Kernel value f(x) and support radius r of filters 1..8 (Triangle .. Linear).
double FilterKernel(ResampleFilter filter, double x);
double FilterSupport(ResampleFilter filter);

// Contributor lists of one resampling pass (n source samples to m targets), stored flat:
// target i uses entries begin[i] .. begin[i + 1] - 1 of `pixel` / `weight`.
struct ContributorTable {
    std::vector<std::int32_t> begin;  // m + 1 offsets into pixel / weight
    std::vector<std::int32_t> pixel;  // source index, already reflected and limited to 0..n-1
    std::vector<std::int32_t> weight; // 8-bit fixed point (x256), never 0
    std::vector<std::int32_t> total;  // per target: sum of its weights (T)
};

// Builds the contributor lists of a pass for filters 1..8.
ContributorTable BuildContributors(int n, int m, ResampleFilter filter);

namespace editing_detail {
// Resample's checks of the sizes (the contract above); false when the picture is empty and
// stays so, otherwise it is made 24-bit.
bool PrepareResample(Raster& picture, int newWidth, int newHeight);
// Replaces the picture by newWidth x newHeight through two separable passes:
// across(source, target) fills a picture of the new width and the old height,
// down(source, target) the final one from it.
template <class Across, class Down>
void SeparablePasses(Raster& picture, int newWidth, int newHeight, Across across, Down down) {
    Raster work(newWidth, picture.height());
    across(picture, work);
    Raster result(newWidth, newHeight);
    down(work, result);
    picture = std::move(result);
}
// Filter " None": nearest-pixel stretch.
void ResamplePlainStretch(Raster& picture, int newWidth, int newHeight);
// Filters 1..8: two separable passes with 8-bit fixed-point weights.
void ResampleKernel(Raster& picture, int newWidth, int newHeight, ResampleFilter filter);
} // namespace editing_detail

} // namespace kv
