// libimagequant behind the program's own types: the library's objects live only inside
// one call, so reductions of different pictures may run on different threads.
#include "palette/imagequant_reduction.h"

#include "core/errors.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <memory>

namespace kv {

namespace {

constexpr const char* kReductionFailed = "Colour reduction failed";

struct AttrDeleter {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageDeleter {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultDeleter {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

void Check(liq_error e) {
    if (e != LIQ_OK) throw KelvoraError(kReductionFailed);
}

} // namespace

IndexedPicture ReduceForQuality(const std::uint8_t* rgba, int width, int height, const QualityReductionOptions& options) {
    if (width <= 0 || height <= 0 || !rgba) throw KelvoraError(kReductionFailed);
    // The library parallelises with OpenMP, and its sums then depend on how many threads
    // share them. Our workers already run one picture each: one library thread per call
    // keeps the palette the same on any machine and leaves the cores to the workers.
    omp_set_num_threads(1);
    std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
    if (!attr) throw KelvoraError(kReductionFailed);
    Check(liq_set_speed(attr.get(), std::clamp(options.speed, 1, 10)));
    Check(liq_set_max_colors(attr.get(), std::clamp(options.maxColors, 2, 256)));
    // Holes are exactly alpha 0; anything else is opaque, so the palette never spends
    // entries on half-transparent shades the GIF format cannot show.
    std::vector<std::uint8_t> pixels(rgba, rgba + std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 0) {
            pixels[i] = 255;
        } else {
            pixels[i - 3] = pixels[i - 2] = pixels[i - 1] = 0; // one transparent colour, whatever was behind
        }
    }
    std::unique_ptr<liq_image, ImageDeleter> image(liq_image_create_rgba(attr.get(), pixels.data(), width, height, 0));
    if (!image) throw KelvoraError(kReductionFailed);
    liq_result* raw = nullptr;
    Check(liq_image_quantize(image.get(), attr.get(), &raw));
    std::unique_ptr<liq_result, ResultDeleter> result(raw);
    Check(liq_set_dithering_level(result.get(), std::clamp(options.dither, 0.0f, 1.0f)));

    IndexedPicture out;
    out.width = width;
    out.height = height;
    out.indices.resize(std::size_t(width) * std::size_t(height));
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
        for (std::size_t p = 0; p < out.indices.size(); ++p) {
            const bool hole = pixels[p * 4 + 3] == 0;
            if (hole) out.indices[p] = t;
        }
    }
    return out;
}

} // namespace kv
