// libimagequant behind the program's own types: the library's objects live only inside
// one call, so reductions of different pictures may run on different threads. The palette
// comes from the library; without dithering the pixels are mapped here, to the nearest
// palette colour by plain RGB distance (what PSNR measures), far faster than the library's
// own remapping.
#include "palette/imagequant_reduction.h"

#include "core/errors.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace kv {

namespace {

constexpr const char* kReductionFailed = "Colour reduction failed";
// Sampling pays only on large pictures, and needs enough stored pixels in the sample to
// stand for the rest.
constexpr std::size_t kSampledFromPixels = 65536;
constexpr std::size_t kMinSampledPixels = 4096;

struct AttrDeleter {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageDeleter {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultDeleter {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct HistogramDeleter {
    void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};

void Check(liq_error e) {
    if (e != LIQ_OK) throw KelvoraError(kReductionFailed);
}

// The nearest of a fixed set of colours by squared RGB distance. The cube is cut into
// 16^3 cells; each cell keeps, once first asked, the colours that can be nearest somewhere
// inside it, by their distance to the cell, so the search stops at the first one farther
// than the best found. Deterministic: ties go to the first in that order.
class NearestColour {
public:
    explicit NearestColour(std::vector<std::array<int, 3>> colours) : colours_(std::move(colours)) {}

    int find(int r, int g, int b) {
        const int cell = (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
        Span& span = cells_[std::size_t(cell)];
        if (span.count == 0) span = build(cell);
        const Candidate* list = &pool_[std::size_t(span.first)];
        int best = list[0].index, bestDistance = distance(best, r, g, b);
        for (int k = 1; k < span.count && list[k].cellDistance < bestDistance; ++k) {
            const int d = distance(list[k].index, r, g, b);
            if (d < bestDistance) best = list[k].index, bestDistance = d;
        }
        return best;
    }

private:
    struct Candidate {
        int cellDistance; // squared distance from the colour to the nearest point of the cell
        int index;
    };
    int distance(int i, int r, int g, int b) const {
        const auto& c = colours_[std::size_t(i)];
        return (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b);
    }
    struct Span {
        int first = 0, count = 0;
    };
    Span build(int cell) {
        const std::size_t first = pool_.size();
        const int low[3] = {(cell >> 8) << 4, ((cell >> 4) & 15) << 4, (cell & 15) << 4};
        int bound = 1 << 30;
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            int near = 0, far = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int v = colours_[i][std::size_t(ch)], lo = low[ch], hi = low[ch] + 15;
                const int dn = v < lo ? lo - v : v > hi ? v - hi : 0;
                const int df = std::max(std::abs(v - lo), std::abs(v - hi));
                near += dn * dn;
                far += df * df;
            }
            bound = std::min(bound, far);
            pool_.push_back({near, int(i)});
        }
        // Whatever is nearest to a point of the cell lies within `bound` of it.
        const auto begin = pool_.begin() + std::ptrdiff_t(first);
        pool_.erase(std::remove_if(begin, pool_.end(), [bound](const Candidate& c) { return c.cellDistance > bound; }),
                    pool_.end());
        std::sort(pool_.begin() + std::ptrdiff_t(first), pool_.end(), [](const Candidate& a, const Candidate& b) {
            return a.cellDistance != b.cellDistance ? a.cellDistance < b.cellDistance : a.index < b.index;
        });
        return {int(first), int(pool_.size() - first)};
    }

    std::vector<std::array<int, 3>> colours_;
    std::vector<Span> cells_ = std::vector<Span>(4096);
    std::vector<Candidate> pool_; // every built cell's candidates, one after the other
};

// A pixel as the palette sees it: alpha 0 (a hole, black behind it) or 255.
inline void Normalised(const std::uint8_t* from, std::uint8_t* to) {
    if (from[3] != 0) {
        to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
    } else {
        to[0] = to[1] = to[2] = to[3] = 0; // one transparent colour, whatever was behind
    }
}

// The palette indices of `pixels` (alpha 0 a hole, anything else opaque) by nearest colour, then
// every used colour moved to the mean of its pixels (which only lowers the error) and the
// unused ones dropped. Holes get one transparent entry of their own at the end.
void MapToNearest(const std::uint8_t* pixels, std::size_t count, const liq_palette& source, bool holes,
                  IndexedPicture& out) {
    std::vector<std::array<int, 3>> colours;
    for (unsigned i = 0; i < source.count; ++i)
        if (source.entries[i].a >= 128) colours.push_back({source.entries[i].r, source.entries[i].g, source.entries[i].b});
    if (colours.empty()) colours.push_back({0, 0, 0});
    NearestColour nearest(colours);
    const int hole = int(colours.size());
    std::vector<std::array<std::uint64_t, 4>> sums(colours.size() + 1, {0, 0, 0, 0});
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* px = &pixels[p * 4];
        const int i = px[3] == 0 ? hole : nearest.find(px[0], px[1], px[2]);
        out.indices[p] = std::uint8_t(i); // 255 at most: the holes' entry is only added below 256 colours
        auto& s = sums[std::size_t(i)];
        s[0] += px[0], s[1] += px[1], s[2] += px[2], ++s[3];
    }
    std::array<int, 257> renumbered{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& s = sums[i];
        if (s[3] == 0) continue;
        renumbered[i] = int(out.palette.size());
        const auto mean = [&](int ch) { return std::uint8_t((s[std::size_t(ch)] + s[3] / 2) / s[3]); };
        out.palette.push_back(MakeRgb(mean(0), mean(1), mean(2)));
    }
    if (holes && sums[std::size_t(hole)][3] > 0) {
        renumbered[std::size_t(hole)] = out.transparentIndex = int(out.palette.size());
        out.palette.push_back(kBlack);
    }
    for (std::uint8_t& i : out.indices) i = std::uint8_t(renumbered[i]);
}

// A hole shows what is already on the screen; when its own colour (the RGB behind alpha 0)
// is exactly the palette colour of the stored pixel just before or after its run of holes,
// in the order the image data is written, it may as well take that entry: it shows the
// right colour, and the run of one index compresses far better than index, holes, index
// (a pointer moving over its old place, a line of text over the same background).
void JoinHolesToNeighbours(const std::uint8_t* rgba, IndexedPicture& out) {
    if (out.transparentIndex < 0) return;
    const std::uint8_t hole = std::uint8_t(out.transparentIndex);
    std::vector<std::uint8_t>& indices = out.indices;
    const auto sameColour = [&](std::size_t p, std::uint8_t i) {
        const Rgb c = out.palette[i];
        const std::uint8_t* px = rgba + p * 4;
        return px[0] == RedOf(c) && px[1] == GreenOf(c) && px[2] == BlueOf(c);
    };
    const std::size_t n = indices.size();
    for (std::size_t a = 0; a < n;) {
        if (indices[a] != hole) {
            ++a;
            continue;
        }
        std::size_t b = a;
        while (b < n && indices[b] == hole) ++b;
        // Only a run that disappears entirely: half a run still costs its hole index.
        std::size_t from = a, to = b;
        if (a > 0)
            while (from < to && sameColour(from, indices[a - 1])) ++from;
        if (b < n)
            while (to > from && sameColour(to - 1, indices[b])) --to;
        if (from == to) {
            for (std::size_t p = a; p < from; ++p) indices[p] = indices[a - 1];
            for (std::size_t p = to; p < b; ++p) indices[p] = indices[b];
        }
        a = b;
    }
}

} // namespace

IndexedPicture ReduceForQuality(const std::uint8_t* rgba, int width, int height, const QualityReductionOptions& options) {
    if (width <= 0 || height <= 0 || !rgba) throw KelvoraError(kReductionFailed);
    // The library parallelises with OpenMP, and its sums then depend on how many threads
    // share them. Our workers already run one picture each: one library thread per call
    // keeps the palette the same on any machine and leaves the cores to the workers.
    omp_set_num_threads(1);
    // Holes are exactly alpha 0; anything else is opaque, so the palette never spends
    // entries on half-transparent shades the GIF format cannot show.
    const std::size_t count = std::size_t(width) * std::size_t(height);
    bool holes = false;
    for (std::size_t i = 3; i < count * 4 && !holes; i += 4) holes = rgba[i] == 0;
    const bool ownMapping = options.dither <= 0.0f;
    const int step = std::max(options.histogramStep, 1);
    const bool sampled = step > 1 && (ownMapping || !holes) && count >= kSampledFromPixels;
    std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
    if (!attr) throw KelvoraError(kReductionFailed);
    Check(liq_set_speed(attr.get(), std::clamp(options.speed, 1, 10)));
    // Our own mapping adds the holes' entry itself (two colours and it at the least).
    const int maxColors = std::clamp(options.maxColors, 2, 256);
    Check(liq_set_max_colors(attr.get(), ownMapping && holes ? std::max(maxColors - 1, 2) : maxColors));
    if (options.quality < 100) Check(liq_set_quality(attr.get(), 0, std::clamp(options.quality, 0, 100)));
    // The palette from every n-th pixel of every n-th row: on a large picture that loses
    // little and saves most of the library's time.
    std::vector<std::uint8_t> sample;
    std::unique_ptr<liq_image, ImageDeleter> sampleImage;
    if (sampled) {
        const int sw = (width + step - 1) / step, sh = (height + step - 1) / step;
        sample.resize(std::size_t(sw) * std::size_t(sh) * 4);
        std::size_t stored = 0;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const std::uint8_t* p = &rgba[(std::size_t(y) * step * std::size_t(width) + std::size_t(x) * step) * 4];
                Normalised(p, &sample[(std::size_t(y) * std::size_t(sw) + std::size_t(x)) * 4]);
                stored += p[3] != 0;
            }
        if (stored >= kMinSampledPixels) {
            sampleImage.reset(liq_image_create_rgba(attr.get(), sample.data(), sw, sh, 0));
            if (!sampleImage) throw KelvoraError(kReductionFailed);
        }
    }
    // The whole picture, normalised, only where the library sees it (the sample is short,
    // or the library remaps).
    std::vector<std::uint8_t> pixels;
    std::unique_ptr<liq_image, ImageDeleter> image;
    if (!sampleImage || !ownMapping) {
        pixels.resize(count * 4);
        for (std::size_t p = 0; p < count; ++p) Normalised(rgba + p * 4, &pixels[p * 4]);
        image.reset(liq_image_create_rgba(attr.get(), pixels.data(), width, height, 0));
        if (!image) throw KelvoraError(kReductionFailed);
    }
    std::unique_ptr<liq_histogram, HistogramDeleter> histogram(liq_histogram_create(attr.get()));
    if (!histogram) throw KelvoraError(kReductionFailed);
    Check(liq_histogram_add_image(histogram.get(), attr.get(), sampleImage ? sampleImage.get() : image.get()));
    liq_result* raw = nullptr;
    Check(liq_histogram_quantize(histogram.get(), attr.get(), &raw));
    std::unique_ptr<liq_result, ResultDeleter> result(raw);

    IndexedPicture out;
    out.width = width;
    out.height = height;
    out.indices.resize(std::size_t(width) * std::size_t(height));
    if (ownMapping) {
        const liq_palette* palette = liq_get_palette(result.get());
        if (!palette || palette->count == 0 || palette->count > 256) throw KelvoraError(kReductionFailed);
        MapToNearest(rgba, count, *palette, holes, out);
        JoinHolesToNeighbours(rgba, out);
        return out;
    }
    Check(liq_set_dithering_level(result.get(), std::clamp(options.dither, 0.0f, 1.0f)));
    Check(liq_write_remapped_image(result.get(), image.get(), out.indices.data(), out.indices.size()));
    const liq_palette* palette = liq_get_palette(result.get());
    if (!palette || palette->count == 0 || palette->count > 256) throw KelvoraError(kReductionFailed);
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color c = palette->entries[i];
        out.palette.push_back(MakeRgb(c.r, c.g, c.b));
        if (c.a < 128 && out.transparentIndex < 0) out.transparentIndex = int(i);
    }
    // Every hole must show through and no opaque pixel may: make it exact, whatever the
    // library's remapping did at the edges.
    if (out.transparentIndex >= 0) {
        const std::uint8_t t = std::uint8_t(out.transparentIndex);
        for (std::size_t p = 0; p < out.indices.size(); ++p)
            if (pixels[p * 4 + 3] == 0) out.indices[p] = t;
    }
    return out;
}

} // namespace kv
