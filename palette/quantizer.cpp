// The colour quantizer: NeuQuant (Dekker's self-organising network with netsize = the
// colour count), variance-based box splitting over a 5-bit cube, the grey identity case.
#include "palette/quantizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kv {

namespace {

// NeuQuant's published constants.
constexpr int kCycles = 100;
// Neuron channels are colour levels shifted left by this during learning, so a level of 255 is
// held as 4080 and small corrections survive the integer arithmetic.
constexpr int kNetBiasShift = 4;
constexpr int kIntBiasShift = 16;
// Fixed-point unit for the frequency and bias arrays: 65536 stands for 1.0.
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
constexpr int kBeta = kIntBias >> kBetaShift;                      // 64
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift); // 65536
// The learning radius is kept in 1/64 neurons, so the radius can shrink gradually while the usable
// neighbourhood `rad` is its integer part.
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusBias = 1 << kRadiusBiasShift;
// Each decay step takes 1/30 of the current radius away.
constexpr int kRadiusDec = 30;
constexpr int kAlphaBiasShift = 10;
// An alpha of 1024 moves the winning neuron all the way onto the sample; it decays towards 0 as
// learning goes on.
constexpr int kInitAlpha = 1 << kAlphaBiasShift;
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
constexpr int kAlphaRadBShift = kAlphaBiasShift + kRadBiasShift;
constexpr int kAlphaRadBias = 1 << kAlphaRadBShift;
// Candidate sample strides in pixels; the first one that does not divide the byte length is used,
// so the wrapped walk does not fall into a short cycle.
constexpr int kPrimes[4] = {499, 491, 487, 503};

// The picture as packed blue-green-red bytes, rows from the top, no padding.
std::vector<std::uint8_t> PackedBgr(const Raster& picture) {
    // Bgr24 rows are copied whole; every other format goes pixel by pixel through pixelColor,
    // which costs more but gives the same byte order.
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint8_t> out(std::size_t(w) * h * 3);
    std::uint8_t* d = out.data();
    for (int y = 0; y < h; ++y) {
        if (picture.pixelFormat() == PixelFormat::Bgr24) {
            std::copy_n(picture.scanLine(y), std::size_t(w) * 3, d);
            d += std::size_t(w) * 3;
        } else {
            for (int x = 0; x < w; ++x) {
                const Rgb c = picture.pixelColor(x, y);
                *d++ = BlueOf(c);
                *d++ = GreenOf(c);
                *d++ = RedOf(c);
            }
        }
    }
    return out;
}

} // namespace

NeuQuantSetup NeuQuantSetupFor(std::int64_t pixels, int netsize) {
    NeuQuantSetup s;
    // Small pictures are learned from every sample; larger ones get a coarser factor growing
    // linearly with size.
    if (pixels < 2000) {
        s.sampleFactor = 1;
    } else {
        // Example: 150000 pixels give 148000 * 13 / 148000 + 2 = 15, so about every 15th pixel is
        // learned; the factor is held to 1 .. 30.
        const double f = std::nearbyint(double(pixels - 2000) * 13.0 / 148000.0 + 2.0);
        s.sampleFactor = int(std::clamp(f, 1.0, 30.0));
    }
    const std::int64_t length = 3 * pixels;
    // 503 is the fallback used only when the first three primes all divide the byte length. For
    // 150000 pixels the length is 450000, which 499 does not divide, so 499 is chosen.
    s.sampleStep = kPrimes[3];
    for (int i = 0; i < 3; ++i)
        if (length % kPrimes[i] != 0) {
            s.sampleStep = kPrimes[i];
            break;
        }
    // Example: a 256-entry network starts with a radius of 32 neurons.
    s.initialRadius = netsize >> 3;
    s.initialAlpha = kInitAlpha;
    // Coarser sampling slows the alpha decay: factor 15 gives 30 + 14 / 3 = 34, so each decay step
    // removes 1/34 of alpha instead of 1/30.
    s.alphaDecrement = 30 + (s.sampleFactor - 1) / 3;
    // Example: 150000 pixels at factor 15 give 450000 / 45 = 10000 learning steps.
    s.samplePixels = int(length / (3 * s.sampleFactor));
    return s;
}

ColorQuantizer::ColorQuantizer(const Raster& picture, int colours) {
    colours = std::clamp(colours, 2, 256);
    const std::vector<std::uint8_t> bgr = PackedBgr(picture);
    // The grey identity palette is used only when all 256 entries are requested and every pixel
    // has equal red, green and blue; an empty picture also passes this test.
    if (colours == 256) {
        bool grey = true;
        for (std::size_t i = 0; grey && i < bgr.size(); i += 3) grey = bgr[i] == bgr[i + 1] && bgr[i] == bgr[i + 2];
        if (grey) {
            method_ = Method::GreyIdentity;
            palette_.resize(256);
            for (int i = 0; i < 256; ++i) palette_[i] = MakeRgb(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
            return;
        }
    }
    // From 128 colours upwards the network is trained; fewer colours use box splitting over the
    // 5-bit histogram.
    if (colours >= 128)
        buildNeuQuant(bgr, colours);
    else
        buildBoxes(picture, colours);
}

void ColorQuantizer::buildNeuQuant(const std::vector<std::uint8_t>& bgr, int netsize) {
    method_ = Method::NeuQuant;
    const std::int64_t pixels = std::int64_t(bgr.size() / 3);
    const NeuQuantSetup setup = NeuQuantSetupFor(pixels, netsize);

    std::vector<std::array<int, 4>> network(netsize);
    // Every neuron starts with an equal share of the frequency: 65536 / 256 = 256 for a full
    // network.
    std::vector<int> bias(netsize, 0), freq(netsize, kIntBias / netsize);
    for (int i = 0; i < netsize; ++i) {
        // The network starts as a grey ramp in biased units: for netsize 256, neuron 255 gets 255
        // * 4096 / 256 = 4080, which is 255 shifted left by 4.
        const int v = (i << (kNetBiasShift + 8)) / netsize;
        network[i] = {v, v, v, 0};
    }

    // Learning.
    const std::int64_t length = 3 * pixels;
    const int samplePixels = setup.samplePixels;
    // The published loop divides by delta; tiny pictures would make it 0.
    const int delta = std::max(1, samplePixels / kCycles);
    int alpha = kInitAlpha;
    int radius = setup.initialRadius * kRadiusBias;
    int rad = radius >> kRadiusBiasShift;
    // A neighbourhood of one neuron or less is switched off entirely, so only the winner moves.
    if (rad <= 1) rad = 0;
    // The radius only shrinks, so `rad` never exceeds the initial radius and this size covers
    // every later refill.
    std::vector<int> radpower(std::max(1, setup.initialRadius) + 1, 0);
    auto fillRadPower = [&] {
        // The pull falls off with the square of the distance from the winner: at i = 0 it equals
        // alpha * 256, which with full alpha is kAlphaRadBias, a full move.
        for (int i = 0; i < rad; ++i) radpower[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
    };
    fillRadPower();
    const std::int64_t step = 3 * std::int64_t(setup.sampleStep);

    auto contest = [&](int b, int g, int r) {
        // Two winners are tracked. The plain nearest neuron by Manhattan distance pays the
        // frequency penalty, while the nearest after subtracting its bias is returned to be
        // trained.
        int bestd = std::numeric_limits<int>::max(), bestbiasd = bestd, bestpos = -1, bestbiaspos = -1;
        for (int i = 0; i < netsize; ++i) {
            const auto& n = network[i];
            const int dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
            if (dist < bestd) {
                bestd = dist;
                bestpos = i;
            }
            const int biasdist = dist - (bias[i] >> (kIntBiasShift - kNetBiasShift));
            if (biasdist < bestbiasd) {
                bestbiasd = biasdist;
                bestbiaspos = i;
            }
            const int betafreq = freq[i] >> kBetaShift;
            freq[i] -= betafreq;
            // Every neuron's frequency decays by 1/1024 and the decayed part is added to its bias,
            // so neurons that seldom win become easier to pick later.
            bias[i] += betafreq << kGammaShift;
        }
        // The plain winner gains frequency and loses bias, which keeps one neuron from taking
        // every sample.
        freq[bestpos] += kBeta;
        bias[bestpos] -= kBetaGamma;
        return bestbiaspos;
    };
    auto alterSingle = [&](int a, int i, int b, int g, int r) {
        auto& n = network[i];
        // A fraction a / 1024 of the gap to the sample is removed, so with alpha 512 a neuron
        // halfway moves half the remaining distance.
        n[0] -= (a * (n[0] - b)) / kInitAlpha;
        n[1] -= (a * (n[1] - g)) / kInitAlpha;
        n[2] -= (a * (n[2] - r)) / kInitAlpha;
    };
    auto alterNeigh = [&](int radius_, int i, int b, int g, int r) {
        // These are exclusive bounds clipped to the network. Neighbours on both sides are updated
        // pairwise outward, with the weight radpower[q] shrinking as q grows.
        const int lo = std::max(i - radius_, -1), hi = std::min(i + radius_, netsize);
        int j = i + 1, k = i - 1, q = 0;
        while (j < hi || k > lo) {
            const int a = radpower[++q];
            if (j < hi) {
                auto& p = network[j++];
                p[0] -= (a * (p[0] - b)) / kAlphaRadBias;
                p[1] -= (a * (p[1] - g)) / kAlphaRadBias;
                p[2] -= (a * (p[2] - r)) / kAlphaRadBias;
            }
            if (k > lo) {
                auto& p = network[k--];
                p[0] -= (a * (p[0] - b)) / kAlphaRadBias;
                p[1] -= (a * (p[1] - g)) / kAlphaRadBias;
                p[2] -= (a * (p[2] - r)) / kAlphaRadBias;
            }
        }
    };

    std::int64_t pos = 0;
    // For an empty picture `length` is 0, no sample is learned, and the palette stays the initial
    // grey ramp.
    for (int i = 0; i < samplePixels && length > 0;) {
        const int b = bgr[pos] << kNetBiasShift, g = bgr[pos + 1] << kNetBiasShift, r = bgr[pos + 2] << kNetBiasShift;
        const int j = contest(b, g, r);
        alterSingle(alpha, j, b, g, r);
        if (rad) alterNeigh(rad, j, b, g, r);
        pos += step;
        while (pos >= length) pos -= length;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / setup.alphaDecrement;
            radius -= radius / kRadiusDec;
            rad = radius >> kRadiusBiasShift;
            if (rad <= 1) rad = 0;
            fillRadPower();
        }
    }

    // Unbias, keep neuron order for the palette.
    palette_.resize(netsize);
    for (int i = 0; i < netsize; ++i) {
        // Element 3 keeps the neuron's palette position, so the green-sorted copy can still return
        // the right palette index.
        for (int c = 0; c < 3; ++c) network[i][c] = std::clamp(network[i][c] >> kNetBiasShift, 0, 255);
        network[i][3] = i;
        palette_[i] = MakeRgb(std::uint8_t(network[i][2]), std::uint8_t(network[i][1]), std::uint8_t(network[i][0]));
    }

    // Green index for the search: selection sort by green, as published.
    int previouscol = 0, startpos = 0;
    for (int i = 0; i < netsize; ++i) {
        int smallpos = i, smallval = network[i][1];
        for (int j = i + 1; j < netsize; ++j)
            if (network[j][1] < smallval) {
                smallpos = j;
                smallval = network[j][1];
            }
        if (i != smallpos) std::swap(network[i], network[smallpos]);
        // When a new green value starts, the finished run's green maps to its middle and each
        // skipped green maps to the new run's start. Example: greens 10,10,10,20 give
        // netindex_[10] = (0 + 3) >> 1 = 1, netindex_[11..19] = 3 and, after the loop,
        // netindex_[20..255] = 3.
        if (smallval != previouscol) {
            netindex_[previouscol] = (startpos + i) >> 1;
            for (int j = previouscol + 1; j < smallval; ++j) netindex_[j] = i;
            previouscol = smallval;
            startpos = i;
        }
    }
    const int maxnetpos = netsize - 1;
    netindex_[previouscol] = (startpos + maxnetpos) >> 1;
    for (int j = previouscol + 1; j < 256; ++j) netindex_[j] = maxnetpos;
    sorted_.resize(std::size_t(netsize) * 4);
    for (int i = 0; i < netsize; ++i)
        for (int c = 0; c < 4; ++c) sorted_[std::size_t(i) * 4 + c] = network[i][c];
}

int ColorQuantizer::index(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    switch (method_) {
    case Method::GreyIdentity:
        // Red alone decides: for a grey picture it equals the grey level and the palette entry of
        // the same number.
        return r;
    case Method::BoxSplit:
        // The 15-bit cell index uses the top 5 bits of each channel, red highest, matching the
        // histogram layout in buildBoxes.
        return cellToBox_[(std::size_t(r >> 3) << 10) | (std::size_t(g >> 3) << 5) | (b >> 3)];
    case Method::NeuQuant:
        break;
    }
    const int netsize = int(sorted_.size() / 4);
    // 1000 is more than the largest Manhattan distance of 765, so the first entry considered
    // always becomes the best.
    int bestd = 1000, best = 0;
    // An entry `greenDistance` from g in green: the nearest so far when its whole distance is.
    auto consider = [&](const std::int32_t* p, int greenDistance) {
        // Blue is added before red is even read, so an entry already too far on two channels is
        // dropped early.
        int dist = std::abs(greenDistance) + std::abs(p[0] - b);
        if (dist < bestd) {
            dist += std::abs(p[2] - r);
            if (dist < bestd) {
                bestd = dist;
                best = p[3];
            }
        }
    };
    // The search starts at the green bucket's middle and walks outward in both directions. Each
    // side stops once the green gap alone reaches the best distance, because entries further along
    // are sorted by green and can only be farther.
    int i = netindex_[g], j = i - 1;
    while (i < netsize || j >= 0) {
        if (i < netsize) {
            const std::int32_t* p = &sorted_[std::size_t(i) * 4];
            const int dist = p[1] - g;
            if (dist >= bestd) {
                i = netsize;
            } else {
                ++i;
                consider(p, dist);
            }
        }
        if (j >= 0) {
            const std::int32_t* p = &sorted_[std::size_t(j) * 4];
            const int dist = g - p[1];
            if (dist >= bestd) {
                j = -1;
            } else {
                --j;
                consider(p, dist);
            }
        }
    }
    return best;
}

namespace {

using Histogram = std::vector<std::uint32_t>; // [r][g][b], 32 levels each

std::uint32_t cell(const Histogram& h, int r, int g, int b) { return h[(std::size_t(r) << 10) | (g << 5) | b]; }

// Recounts a box's marginals from the histogram and sets count, means and error; with
// `shrink`, first narrows its bounds to the non-empty range of each channel (the halves of
// a cut; the first box keeps the whole cube).
void Recount(const Histogram& hist, QuantBox& box, std::int64_t totalPixels, bool shrink = true) {
    // Marginals: pixel counts per level of each channel, summed over the box's cells.
    std::int64_t marg[3][32] = {};
    for (int r = box.lo[0]; r < box.hi[0]; ++r)
        for (int g = box.lo[1]; g < box.hi[1]; ++g)
            for (int b = box.lo[2]; b < box.hi[2]; ++b) {
                const std::uint32_t n = cell(hist, r, g, b);
                marg[0][r] += n;
                marg[1][g] += n;
                marg[2][b] += n;
            }
    box.count = 0;
    for (int l = 0; l < 32; ++l) box.count += marg[0][l];
    box.error = 0;
    for (int c = 0; c < 3; ++c) {
        int lo = box.lo[c], hi = box.hi[c];
        if (shrink) {
            while (lo < hi && marg[c][lo] == 0) ++lo;
            while (hi > lo && marg[c][hi - 1] == 0) --hi;
            if (lo == hi) hi = lo + 1; // empty box: keep a valid range
            box.lo[c] = lo;
            box.hi[c] = hi;
        }
        double sum = 0;
        for (int l = lo; l < hi; ++l) sum += double(marg[c][l]) * l;
        // An empty box takes its lower bound as the mean, so its palette colour stays defined.
        box.mean[c] = box.count ? sum / double(box.count) : lo;
        double err = 0;
        for (int l = lo; l < hi; ++l) err += (l - box.mean[c]) * (l - box.mean[c]) * double(marg[c][l]);
        box.error += err;
    }
    // The error is a share of the whole picture, so boxes of different sizes compare directly when
    // the next box to split is picked.
    box.error = totalPixels ? box.error / double(totalPixels) : 0;
}

// The cut position along channel c (the last level of the lower half), or -1.
int FindCut(const Histogram& hist, const QuantBox& box, int c) {
    const int lo = box.lo[c], hi = box.hi[c];
    if (hi == lo + 1) return -1;
    std::int64_t marg[32] = {};
    for (int r = box.lo[0]; r < box.hi[0]; ++r)
        for (int g = box.lo[1]; g < box.hi[1]; ++g)
            for (int b = box.lo[2]; b < box.hi[2]; ++b) {
                const int level = c == 0 ? r : c == 1 ? g : b;
                marg[level] += cell(hist, r, g, b);
            }
    const double m = box.mean[c], n = double(box.count);
    // The cut is searched only between the midpoint of lo and the mean and the midpoint of the
    // mean and hi. Example: lo 0, hi 32, mean 10 gives levels 5 .. 21.
    const int from = std::max(lo, int(std::nearbyint((lo + m) / 2))),
              to = std::min(hi - 1, int(std::nearbyint((m + hi) / 2)));
    std::int64_t s = 0;
    // The counts below `from` are preloaded so that `s` is the lower half's size at every
    // candidate cut.
    for (int l = lo; l < from; ++l) s += marg[l];
    double cmean = 0, bestScore = -1;
    int best = -1;
    for (int e = from; e <= to; ++e) {
        s += marg[e];
        cmean += double(marg[e]) * e / n;
        // Once the lower half holds every pixel, no later cut can leave anything above it.
        if (s == box.count) break;
        if (s == 0) continue; // the lower half would be empty
        const double score = double(s) / double(box.count - s) * (m - cmean) * (m - cmean);
        if (score > bestScore) {
            bestScore = score;
            best = e;
        }
    }
    return best;
}

} // namespace

void ColorQuantizer::buildBoxes(const Raster& picture, int colours) {
    method_ = Method::BoxSplit;
    Histogram hist(32768, 0);
    const std::vector<std::uint8_t> bgr = PackedBgr(picture);
    // Bytes are stored blue, green, red, so index +2 is red; each channel is cut to its top 5
    // bits.
    for (std::size_t i = 0; i < bgr.size(); i += 3) ++hist[(std::size_t(bgr[i + 2] >> 3) << 10) | ((bgr[i + 1] >> 3) << 5) | (bgr[i] >> 3)];
    const std::int64_t total = std::int64_t(bgr.size() / 3);

    boxes_.assign(1, QuantBox{});
    Recount(hist, boxes_[0], total, /*shrink=*/false);
    // The split errors are kept apart from the boxes so an unsplittable box can be set to 0 and
    // never picked again while its own error stays intact.
    std::vector<double> error{boxes_[0].error};
    while (int(boxes_.size()) < colours) {
        int pick = 0;
        for (int i = 1; i < int(boxes_.size()); ++i)
            if (error[i] > error[pick]) pick = i;
        // Splitting ends early when no box has positive error, for example when each remaining box
        // spans one level per channel, so the palette can hold fewer than `colours` entries.
        if (!(error[pick] > 0)) break;
        int bestChannel = -1;
        double bestSum = 0;
        QuantBox bestLow, bestHigh;
        for (int c = 0; c < 3; ++c) {
            const int cut = FindCut(hist, boxes_[pick], c);
            if (cut < 0) continue;
            QuantBox low = boxes_[pick], high = boxes_[pick];
            low.hi[c] = cut + 1;
            high.lo[c] = cut + 1;
            Recount(hist, low, total);
            Recount(hist, high, total);
            // A channel whose cut leaves either half empty after recounting is not a candidate.
            if (low.count == 0 || high.count == 0) continue;
            const double sum = low.error + high.error;
            if (bestChannel < 0 || sum < bestSum) {
                bestChannel = c;
                bestSum = sum;
                bestLow = low;
                bestHigh = high;
            }
        }
        if (bestChannel < 0) {
            error[pick] = 0;
            continue;
        }
        // The lower half keeps the split box's slot and the upper half is appended, so box
        // indices, and the palette indices built from them, stay stable across splits.
        boxes_[pick] = bestLow;
        error[pick] = bestLow.error;
        boxes_.push_back(bestHigh);
        error.push_back(bestHigh.error);
    }

    palette_.resize(boxes_.size());
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Mean levels go back to 8-bit values: a mean of 12.4 rounds to 12 and gives 96. A mean
        // near 32 would give 256, so the value is held to 255.
        auto ch = [&](int c) { return std::uint8_t(std::min(255.0, std::nearbyint(boxes_[i].mean[c]) * 8)); };
        palette_[i] = MakeRgb(ch(0), ch(1), ch(2));
    }
    // Cells outside every box hold no pixel of the picture; give them the nearest entry.
    cellToBox_.assign(32768, 0xFFFF);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const QuantBox& b = boxes_[i];
        for (int r = b.lo[0]; r < b.hi[0]; ++r)
            for (int g = b.lo[1]; g < b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl < b.hi[2]; ++bl) cellToBox_[(std::size_t(r) << 10) | (g << 5) | bl] = std::uint16_t(i);
    }
    for (std::size_t cell = 0; cell < cellToBox_.size(); ++cell) {
        if (cellToBox_[cell] != 0xFFFF) continue;
        // A cell that no box covers is matched to the entry nearest its low corner by squared RGB
        // distance.
        const int r = int(cell >> 10) * 8, g = int((cell >> 5) & 31) * 8, b = int(cell & 31) * 8;
        int best = 0;
        long bestD = -1;
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const long dr = RedOf(palette_[i]) - r, dg = GreenOf(palette_[i]) - g, db = BlueOf(palette_[i]) - b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = int(i);
            }
        }
        cellToBox_[cell] = std::uint16_t(best);
    }
}

std::vector<std::uint8_t> MapToIndices(const ColorQuantizer& quantizer, const Raster& picture) {
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint8_t> out(std::size_t(w) * h);
    // NeuQuant's search costs far more than a table lookup; photographs repeat colours along
    // rows and between neighbouring rows, so a direct-mapped memo in front of it spares most
    // searches without changing any answer.
    const bool memo = quantizer.method() == ColorQuantizer::Method::NeuQuant;
    constexpr int kMemoBits = 16;
    constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    // The memo exists only for the network method; the other methods leave both arrays empty.
    std::vector<std::uint32_t> keys(memo ? std::size_t(1) << kMemoBits : 0, kEmpty);
    std::vector<std::uint8_t> values(keys.size());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* dst = &out[std::size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            std::uint8_t r, g, b;
            if (picture.pixelFormat() == PixelFormat::Bgr24) {
                const std::uint8_t* p = picture.scanLine(y) + 3 * std::size_t(x);
                b = p[0], g = p[1], r = p[2];
            } else {
                const Rgb c = picture.pixelColor(x, y);
                r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
            }
            if (!memo) {
                dst[x] = std::uint8_t(quantizer.index(r, g, b));
                continue;
            }
            // Keys use just 24 bits, so 0xFFFFFFFF can never match a real colour and marks an
            // empty slot.
            const std::uint32_t key = std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
            // A multiplicative hash takes the top 16 bits of the product as the slot. A colliding
            // colour simply overwrites the slot, and the value is recomputed by the same
            // deterministic search.
            const std::size_t slot = (key * 2654435761u) >> (32 - kMemoBits);
            if (keys[slot] != key) {
                keys[slot] = key;
                values[slot] = std::uint8_t(quantizer.index(r, g, b));
            }
            dst[x] = values[slot];
        }
    }
    return out;
}

Raster QuantizeToPalette(const Raster& picture, int colours) {
    const ColorQuantizer q(picture, colours);
    // Up to 16 colours give a 4-bit raster, written pixel by pixel; larger counts get 8-bit rows
    // copied whole.
    Raster out(picture.width(), picture.height(), colours <= 16 ? PixelFormat::Indexed4 : PixelFormat::Indexed8);
    out.palette() = q.palette();
    const std::vector<std::uint8_t> indices = MapToIndices(q, picture);
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* src = &indices[std::size_t(y) * w];
        if (out.pixelFormat() == PixelFormat::Indexed8) {
            std::copy(src, src + w, out.scanLine(y));
        } else {
            for (int x = 0; x < w; ++x) out.setPixelIndex(x, y, src[x]);
        }
    }
    return out;
}

} // namespace kv
