// ReduceToPalette: the system colours, the nearest-colour lookup and the Floyd-Steinberg
// ditherer. Error rows are allocated once per picture; nothing is allocated per pixel.
#include "palette/color_reduction.h"

#include "core/errors.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

const GifPalette& DefaultSystemPalette() {
    static const GifPalette pal = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    return pal;
}

FastColorLookup::FastColorLookup(const GifPalette& palette) {
    entries_.assign(palette.begin(), palette.begin() + long(std::min<std::size_t>(palette.size(), 256)));
    colors_ = int(entries_.size());
    // 2000 is more than 765 (the largest real distance) away from every colour and keeps
    // three channel differences within 16 bits.
    constexpr std::int16_t kFar = 2000;
    for (int i = 0; i < kSearchSlots; ++i) {
        const bool used = i < colors_;
        red_[i] = used ? entries_[std::size_t(i)].r : kFar;
        green_[i] = used ? entries_[std::size_t(i)].g : kFar;
        blue_[i] = used ? entries_[std::size_t(i)].b : kFar;
    }
    emptyCell_ = colors_ > 0 ? packed(0) ^ 1u : 0;
    cache_.fill(emptyCell_);
    for (int i = 0; i < colors_; ++i) {
        const PaletteEntry& e = entries_[std::size_t(i)];
        std::uint32_t& cell = cache_[std::size_t(cellOf(e.r, e.g, e.b))];
        if (cell == emptyCell_) cell = packed(i);
    }
}

int FastColorLookup::nearest(int r, int g, int b) const {
    if (colors_ == 0) return 0;
    const int blocks = (colors_ + 7) / 8;
#if defined(__SSE2__)
    // Eight distances at a time; then the first slot holding the smallest one.
    alignas(16) std::int16_t dist[kSearchSlots];
    const __m128i vr = _mm_set1_epi16(std::int16_t(r)), vg = _mm_set1_epi16(std::int16_t(g)),
                  vb = _mm_set1_epi16(std::int16_t(b));
    auto absDiff = [](__m128i a, __m128i v) { return _mm_max_epi16(_mm_sub_epi16(a, v), _mm_sub_epi16(v, a)); };
    __m128i best = _mm_set1_epi16(0x7FFF);
    for (int k = 0; k < blocks; ++k) {
        const __m128i d = _mm_add_epi16(
            _mm_add_epi16(absDiff(_mm_load_si128(reinterpret_cast<const __m128i*>(red_ + 8 * k)), vr),
                          absDiff(_mm_load_si128(reinterpret_cast<const __m128i*>(green_ + 8 * k)), vg)),
            absDiff(_mm_load_si128(reinterpret_cast<const __m128i*>(blue_ + 8 * k)), vb));
        _mm_store_si128(reinterpret_cast<__m128i*>(dist + 8 * k), d);
        best = _mm_min_epi16(best, d);
    }
    best = _mm_min_epi16(best, _mm_shuffle_epi32(best, 0x4E));
    best = _mm_min_epi16(best, _mm_shuffle_epi32(best, 0xB1));
    best = _mm_min_epi16(best, _mm_shufflelo_epi16(best, 0xB1));
    best = _mm_shufflelo_epi16(best, 0x00);
    best = _mm_unpacklo_epi64(best, best);
    for (int k = 0;; ++k) {
        const int hits =
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(dist + 8 * k)), best));
        if (hits != 0) return 8 * k + __builtin_ctz(unsigned(hits)) / 2;
    }
#else
    int bestIndex = 0, bestDist = 0x30000;
    for (int i = 0; i < 8 * blocks; ++i) {
        const int d = std::abs(r - red_[i]) + std::abs(g - green_[i]) + std::abs(b - blue_[i]);
        if (d < bestDist) {
            bestDist = d;
            bestIndex = i;
        }
    }
    return bestIndex;
#endif
}

namespace {

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// value + (base + carried) / 16 with the division rounded toward zero. The value goes in
// before the shift (a multiple of 16 does not change the rounding), which takes one step
// off the chain that runs from the carried error to the next lookup.
[[gnu::always_inline]] inline int AddDividedBy16(int value, int base, int carried) {
    const int t = base + carried;
    return (16 * value + base + carried + ((t >> 31) & 15)) >> 4;
}

// One channel of a Floyd-Steinberg step: a zero error leaves the slot and the below
// accumulators as they are. Zero errors come unpredictably, so the choice is made with a
// mask rather than a branch the compiler might emit for a select.
[[gnu::always_inline]] inline void Diffuse(int& slot, int& current, int& below, int& belowPrev, int e) {
    const int keep = -int(e == 0); // all ones: keep the old values
    const int newSlot = belowPrev + 3 * e, newBelowPrev = below + 5 * e;
    slot = newSlot ^ ((newSlot ^ slot) & keep);
    belowPrev = newBelowPrev ^ ((newBelowPrev ^ belowPrev) & keep);
    below = e ^ ((e ^ below) & keep);
    current = 7 * e;
}

} // namespace

void DitherFloydSteinberg(const Raster& source, FastColorLookup& lookup, std::uint8_t* indices, std::size_t stride,
                          std::vector<int>& errors) {
    const int width = source.width(), height = source.height();
    // Slot s of channel c at errors[3 s + c]: a pixel's three slots share a cache line.
    errors.assign((std::size_t(width) + 2) * 3, 0);
    for (int y = 0; y < height; ++y) {
        const bool leftToRight = (y & 1) == 0;
        const std::uint8_t* in = source.scanLine(y);
        std::uint8_t* out = indices + std::size_t(y) * stride;
        const int step = leftToRight ? 1 : -1;
        int x = leftToRight ? 0 : width - 1;
        int* slot = errors.data() + 3 * (leftToRight ? 0 : std::size_t(width) + 1);
        int currentR = 0, currentG = 0, currentB = 0;
        int belowR = 0, belowG = 0, belowB = 0;
        int belowPrevR = 0, belowPrevG = 0, belowPrevB = 0;
        for (int n = 0; n < width; ++n, x += step, slot += 3 * step) {
            const std::uint8_t* p = in + 3 * x;
            const int r = Clamp255(AddDividedBy16(p[2], slot[0] + 8, currentR));
            const int g = Clamp255(AddDividedBy16(p[1], slot[1] + 8, currentG));
            const int b = Clamp255(AddDividedBy16(p[0], slot[2] + 8, currentB));
            const std::uint32_t a = lookup.answer(r, g, b);
            out[x] = std::uint8_t(a >> 24);
            Diffuse(slot[0], currentR, belowR, belowPrevR, r - int(a & 0xFF));
            Diffuse(slot[1], currentG, belowG, belowPrevG, g - int((a >> 8) & 0xFF));
            Diffuse(slot[2], currentB, belowB, belowPrevB, b - int((a >> 16) & 0xFF));
        }
        slot[0] = belowPrevR;
        slot[1] = belowPrevG;
        slot[2] = belowPrevB;
    }
}

Raster ReduceToPalette(const Raster& source, ReductionMethod method) {
    if (method == ReductionMethod::None) {
        Raster copy(source);
        copy.setPixelFormat(PixelFormat::Bgr24);
        return copy;
    }
    const Raster* src = &source;
    Raster converted;
    if (source.pixelFormat() != PixelFormat::Bgr24) {
        converted = source;
        converted.setPixelFormat(PixelFormat::Bgr24);
        src = &converted;
    }
    const int width = src->width(), height = src->height();
    if (width == 0 || height == 0) throw GifError("Invalid image dimensions");
    const GifPalette palette = BuildOctreePalette(*src, 256, 8, true);
    const auto lookup = std::make_unique<FastColorLookup>(palette);
    Raster out = Raster::forOverwrite(width, height, PixelFormat::Indexed8); // the dithering writes every pixel
    auto& table = out.palette();
    table.assign(256, 0);
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) table[i] = MakeRgb(palette[i].r, palette[i].g, palette[i].b);
    std::vector<int> errors;
    DitherFloydSteinberg(*src, *lookup, out.bits(), out.rowStride(), errors);
    return out;
}

} // namespace kv
