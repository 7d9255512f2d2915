// ReduceToPalette: the fixed palettes, the matchers and the error-diffusion ditherers.
// Error rows are allocated once per picture; nothing is allocated per pixel.
#include "palette/color_reduction.h"

#include "core/errors.h"

#include <algorithm>
#include <cstdlib>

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

const GifPalette& HalftonePalette() {
    // The system colours at both ends, the 216-colour cube and a grey ramp between.
    static const GifPalette pal = [] {
        GifPalette p(256);
        const GifPalette& sys = DefaultSystemPalette();
        for (int i = 0; i < 10; ++i) {
            p[std::size_t(i)] = sys[std::size_t(i)];
            p[std::size_t(246 + i)] = sys[std::size_t(10 + i)];
        }
        int k = 10;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p[std::size_t(k++)] = {std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)};
        for (int i = 0; k < 246; ++i, ++k) {
            const auto v = std::uint8_t(8 + i * 12);
            p[std::size_t(k)] = {v, v, v};
        }
        return p;
    }();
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

// Method 4: black or white by luminance.
class MonochromeLookup : public ColorLookup {
public:
    MonochromeLookup() { colors_ = 2; }
    int lookup(int& r, int& g, int& b) override {
        const int white = 77 * r + 150 * g + 29 * b >= 32513;
        r = g = b = white ? 255 : 0;
        return white;
    }
};

// Method 5: 256 greys.
class GrayLookup : public ColorLookup {
public:
    GrayLookup() { colors_ = 256; }
    int lookup(int& r, int& g, int& b) override {
        const int i = (77 * r + 150 * g + 29 * b) >> 8;
        r = g = b = i;
        return i;
    }
};

// Method 6: the 216-colour cube, 51 per step.
class NetscapeLookup : public ColorLookup {
public:
    NetscapeLookup() { colors_ = 216; }
    int lookup(int& r, int& g, int& b) override {
        const int ri = (r + 3) / 51, gi = (g + 3) / 51, bi = (b + 3) / 51;
        r = ri * 51;
        g = gi * 51;
        b = bi * 51;
        return 36 * ri + 6 * gi + bi;
    }
};

// Base ditherer: nearest colour; keeps the serpentine direction and column.
class DitherEngine {
public:
    DitherEngine(ColorLookup& lookup, int width) : lookup_(lookup), width_(width) {}
    virtual ~DitherEngine() = default;
    int direction() const { return direction_; }
    int column() const { return column_; }
    virtual int dither(int& r, int& g, int& b) {
        const int i = lookup_.lookup(r, g, b);
        column_ += direction_;
        return i;
    }
    virtual void nextLine() {
        direction_ = -direction_;
        column_ = direction_ > 0 ? 0 : width_ - 1;
    }

protected:
    ColorLookup& lookup_;
    int width_;
    int direction_ = 1; // +1 left to right, -1 right to left
    int column_ = 0;
};

// Floyd-Steinberg with errors kept times 16 in one row of width + 2 slots per channel.
class FloydSteinbergDitherer : public DitherEngine {
public:
    FloydSteinbergDitherer(ColorLookup& lookup, int width) : DitherEngine(lookup, width) {
        for (auto& row : rows_) row.assign(std::size_t(width) + 2, 0);
    }
    int dither(int& r, int& g, int& b) override {
        int v[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
            v[c] += (rows_[c][std::size_t(slot_)] + current_[c] + 8) / 16;
            v[c] = std::clamp(v[c], 0, 255);
        }
        int chosen[3] = {v[0], v[1], v[2]};
        const int index = DitherEngine::dither(chosen[0], chosen[1], chosen[2]);
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e != 0) {
                rows_[c][std::size_t(slot_)] = belowPrev_[c] + 3 * e;
                belowPrev_[c] = below_[c] + 5 * e;
                below_[c] = e;
                current_[c] = 7 * e;
            } else {
                current_[c] = 0;
            }
        }
        slot_ += direction_;
        r = chosen[0];
        g = chosen[1];
        b = chosen[2];
        return index;
    }
    void nextLine() override {
        for (int c = 0; c < 3; ++c) {
            rows_[c][std::size_t(slot_)] = belowPrev_[c];
            current_[c] = below_[c] = belowPrev_[c] = 0;
        }
        DitherEngine::nextLine();
        slot_ = direction_ > 0 ? 0 : width_ + 1;
    }

private:
    std::vector<int> rows_[3];   // per channel: errors for the next row, times 16
    int slot_ = 0;               // current slot in rows_
    int current_[3] = {};        // error carried to the next pixel of this row
    int below_[3] = {};          // error for the slot below this pixel
    int belowPrev_[3] = {};      // error for the slot below the previous pixel
};

// The other error-diffusion kernels: weights over up to four rows (this one and three
// below), offsets relative to the pixel in the scan direction.
struct KernelTap {
    int dy, dx, weight;
};
struct Kernel {
    std::vector<KernelTap> taps;
    int divisor;
    int reach; // largest |dx|
};

const Kernel& KernelOf(DitherMode mode) {
    static const Kernel stucki{{{0, 1, 8}, {0, 2, 4},
                                 {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                                 {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}, 42, 2};
    static const Kernel sierra{{{0, 1, 5}, {0, 2, 3},
                                 {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                                 {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}, 32, 2};
    static const Kernel jajuni{{{0, 1, 7}, {0, 2, 5},
                                 {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                                 {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}, 48, 2};
    static const Kernel stevenson{{{0, 2, 32},
                                    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                                    {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
                                    {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}, 200, 3};
    static const Kernel burkes{{{0, 1, 8}, {0, 2, 4},
                                 {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}, 32, 2};
    switch (mode) {
    case DitherMode::Stucki: return stucki;
    case DitherMode::Sierra: return sierra;
    case DitherMode::JaJuNI: return jajuni;
    case DitherMode::SteveArche: return stevenson;
    default: return burkes;
    }
}

class KernelDitherer : public DitherEngine {
public:
    KernelDitherer(ColorLookup& lookup, int width, const Kernel& k) : DitherEngine(lookup, width), k_(k) {
        stride_ = std::size_t(width) + 2 * std::size_t(k.reach);
        for (auto& e : err_) e.assign(stride_ * kRows, 0);
    }
    int dither(int& r, int& g, int& b) override {
        const int x = column_;
        int v[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            v[c] = std::clamp(v[c] + at(c, 0, x) / k_.divisor, 0, 255);
        int chosen[3] = {v[0], v[1], v[2]};
        const int index = DitherEngine::dither(chosen[0], chosen[1], chosen[2]);
        for (int c = 0; c < 3; ++c) {
            const int e = v[c] - chosen[c];
            if (e == 0) continue;
            for (const KernelTap& t : k_.taps) at(c, t.dy, x + t.dx * direction_) += e * t.weight;
        }
        r = chosen[0];
        g = chosen[1];
        b = chosen[2];
        return index;
    }
    void nextLine() override {
        // Rotate the rows: the next one becomes current, a cleared one enters at the bottom.
        first_ = (first_ + 1) % kRows;
        for (auto& e : err_) {
            const std::size_t last = std::size_t((first_ + kRows - 1) % kRows) * stride_;
            std::fill(e.begin() + long(last), e.begin() + long(last + stride_), 0);
        }
        DitherEngine::nextLine();
    }

private:
    static constexpr int kRows = 4;
    int& at(int c, int dy, int x) {
        return err_[c][std::size_t((first_ + dy) % kRows) * stride_ + std::size_t(x + k_.reach)];
    }
    const Kernel& k_;
    std::size_t stride_ = 0;
    std::vector<int> err_[3]; // kRows rows of errors (times the divisor) per channel
    int first_ = 0;           // ring index of the current row
};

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

namespace {

Raster EmptyResult(const Raster& source) {
    Raster out;
    if (std::int64_t(source.width()) * source.height() > 500000) out.setPixelFormat(PixelFormat::Indexed1);
    return out;
}

} // namespace

Raster ReduceToPalette(const Raster& source, ReductionMethod method, DitherMode dither,
                       const GifPalette* customPalette, int reductionBits) {
    if (method == ReductionMethod::None) {
        Raster copy(source);
        copy.setPixelFormat(PixelFormat::Bgr24);
        return copy;
    }
    if (int(method) < 0 || int(method) > int(ReductionMethod::Palette)) return EmptyResult(source);
    const Raster* src = &source;
    Raster converted;
    if (source.pixelFormat() != PixelFormat::Bgr24) {
        converted = source;
        converted.setPixelFormat(PixelFormat::Bgr24);
        src = &converted;
    }
    const int width = src->width(), height = src->height();

    GifPalette palette;
    std::unique_ptr<ColorLookup> lookup;
    switch (method) {
    case ReductionMethod::None: break; // returned above
    case ReductionMethod::Windows20: palette = DefaultSystemPalette(); break;
    case ReductionMethod::Halftone: palette = HalftonePalette(); break;
    case ReductionMethod::Grey4: palette = {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}; break;
    case ReductionMethod::Monochrome:
        palette = {{0, 0, 0}, {255, 255, 255}};
        lookup = std::make_unique<MonochromeLookup>();
        break;
    case ReductionMethod::GrayScale:
        for (int i = 0; i < 256; ++i) palette.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
        lookup = std::make_unique<GrayLookup>();
        break;
    case ReductionMethod::Netscape:
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.push_back({std::uint8_t(51 * r), std::uint8_t(51 * g), std::uint8_t(51 * b)});
        lookup = std::make_unique<NetscapeLookup>();
        break;
    case ReductionMethod::Quantize:
        palette = BuildOctreePalette(*src, 1 << std::clamp(reductionBits, 1, 8), 8, false);
        break;
    case ReductionMethod::QuantizeWindows: palette = BuildOctreePalette(*src, 256, 8, true); break;
    case ReductionMethod::Palette:
        if (customPalette) palette = *customPalette;
        break;
    }
    FastColorLookup* fastLookup = nullptr;
    if (!lookup) {
        auto fast = std::make_unique<FastColorLookup>(palette);
        fastLookup = fast.get();
        lookup = std::move(fast);
    }
    if (lookup->colors() == 0) return EmptyResult(source);

    std::unique_ptr<DitherEngine> ditherer;
    switch (dither) {
    case DitherMode::Nearest: ditherer = std::make_unique<DitherEngine>(*lookup, width); break;
    case DitherMode::FloydSteinberg: ditherer = std::make_unique<FloydSteinbergDitherer>(*lookup, width); break;
    case DitherMode::Stucki:
    case DitherMode::Sierra:
    case DitherMode::JaJuNI:
    case DitherMode::SteveArche:
    case DitherMode::Burkes: ditherer = std::make_unique<KernelDitherer>(*lookup, width, KernelOf(dither)); break;
    default: return EmptyResult(source);
    }

    if (width == 0 || height == 0) throw GifError("Invalid image dimensions");
    Raster out = Raster::forOverwrite(width, height, PixelFormat::Indexed8); // both loops below write every pixel
    auto& table = out.palette();
    table.assign(256, 0);
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) table[i] = MakeRgb(palette[i].r, palette[i].g, palette[i].b);

    if (dither == DitherMode::FloydSteinberg && fastLookup) {
        std::vector<int> errors;
        DitherFloydSteinberg(*src, *fastLookup, out.bits(), out.rowStride(), errors);
        return out;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = src->scanLine(y);
        std::uint8_t* row = out.scanLine(y);
        int x = ditherer->column();
        const int step = ditherer->direction();
        for (int n = 0; n < width; ++n, x += step) {
            int r = in[3 * x + 2], g = in[3 * x + 1], b = in[3 * x];
            row[x] = std::uint8_t(ditherer->dither(r, g, b));
        }
        ditherer->nextLine();
    }
    return out;
}

} // namespace kv
