// LZW encode/decode throughput (index pixels per second) of the still-picture codec, the document
// codec and giflib on the same index images, printed as ratios to giflib; and
// ReduceToPalette (octree, Floyd-Steinberg) on photograph-like 1920 x 1080 input, and
// the octree palette alone.
#include "palette/color_reduction.h"
#include "lzw/gif_lzw.h"
#include "lzw/lzw_decoder.h"
#include "lzw/lzw_encoder.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Smooth gradients with texture and grain, like a video frame.
kv::Raster Photo(int w, int h) {
    // The buffer holds 3 bytes per pixel, and red goes to byte 2 and blue to byte 0. The fixed
    // seed gives the same grain on every run, so all codecs and runs see identical input.
    kv::Raster b(w, h);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = b.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const double fx = double(x) / w, fy = double(y) / h;
            const double r = 128 + 90 * std::sin(6.0 * fx + 2.0 * fy) + 30 * std::sin(40.0 * fx * fy);
            const double g = 110 + 80 * std::cos(5.0 * fy - 3.0 * fx) + 25 * std::sin(30.0 * fy);
            const double bl = 100 + 100 * fx * fy + 20 * std::cos(50.0 * fx);
            // Adds grain in [-4, 4] from rng() % 9 - 4 and then clamps to 0..255. For example, at
            // pixel (0, 0) red is 128 + 90·sin 0 + 30·sin 0 = 128, which becomes 124..132.
            auto clamp = [&](double v) { return std::uint8_t(std::clamp(v + int(rng() % 9) - 4, 0.0, 255.0)); };
            // The comma operator sequences these calls left to right, so the grain is drawn for
            // red, green and blue in that order for every pixel.
            p[2] = clamp(r), p[1] = clamp(g), p[0] = clamp(bl);
        }
    }
    return b;
}

struct IndexImage {
    int w, h;
    Bytes pixels;
};

const IndexImage& Indexed(int w, int h) {
    // The cache is keyed by width alone; the two registered sizes differ in width (640, 1920), so
    // each gets its own entry. std::map nodes never move on insert, so returned references stay
    // valid across later calls.
    static std::map<int, IndexImage> cache;
    auto it = cache.find(w);
    if (it != cache.end()) return it->second;
    kv::Raster reduced = kv::ReduceToPalette(Photo(w, h), kv::ReductionMethod::Octree);
    IndexImage im{w, h, Bytes(std::size_t(w) * h)};
    // Rows are copied one at a time, w bytes each, so the index buffer is tightly packed at one
    // byte per pixel, w·h bytes in all.
    for (int y = 0; y < h; ++y) std::memcpy(im.pixels.data() + std::size_t(y) * w, reduced.scanLine(y), std::size_t(w));
    return cache.emplace(w, std::move(im)).first->second;
}

// giflib's output callback: appends to the Bytes handed to EGifOpen as UserData and returns n, so
// every write reports full success.
int WriteMem(GifFileType* g, const GifByteType* b, int n) {
    auto* out = static_cast<Bytes*>(g->UserData);
    out->insert(out->end(), b, b + n);
    return n;
}
struct Cursor {
    const Bytes* d;
    std::size_t pos;
};
// giflib's input callback: copies what remains, up to n bytes, so it returns fewer than n near the
// end and 0 once the data is exhausted.
int ReadMem(GifFileType* g, GifByteType* b, int n) {
    auto* c = static_cast<Cursor*>(g->UserData);
    std::size_t k = std::min<std::size_t>(std::size_t(n), c->d->size() - c->pos);
    std::memcpy(b, c->d->data() + c->pos, k);
    c->pos += k;
    return int(k);
}

// Builds a complete GIF in memory, not just an LZW block: screen descriptor, a 256-entry map, one
// non-interlaced image at 0, 0, and all w·h pixels passed in one EGifPutLine call. EncodeGiflib
// therefore also times the header and map.
Bytes GiflibFile(const IndexImage& im) {
    Bytes out;
    int err;
    GifFileType* g = EGifOpen(&out, WriteMem, &err);
    // The colours are value-initialised to zero; the map's content does not affect the LZW data
    // being timed.
    std::vector<GifColorType> cols(256);
    ColorMapObject* map = GifMakeMapObject(256, cols.data());
    EGifPutScreenDesc(g, im.w, im.h, 8, 0, map);
    EGifPutImageDesc(g, 0, 0, im.w, im.h, false, nullptr);
    EGifPutLine(g, const_cast<GifPixelType*>(im.pixels.data()), int(im.pixels.size()));
    GifFreeMapObject(map);
    EGifCloseFile(g, &err);
    return out;
}

void Items(benchmark::State& st, const IndexImage& im) {
    // Items = iterations × pixels, so Google Benchmark reports items_per_second as index pixels
    // per second, the figure RatioReporter collects.
    st.SetItemsProcessed(std::int64_t(st.iterations()) * std::int64_t(im.pixels.size()));
}

void EncodeStill(benchmark::State& st) {
    const auto& im = Indexed(int(st.range(0)), int(st.range(1)));
    for (auto _ : st) {
        // A fresh stream per iteration, so stream allocation and growth are part of the timed
        // encode.
        kv::MemoryStream s;
        kv::GifLzwCompress(s, im.h, im.w, false, im.pixels.data(), 8);
        benchmark::DoNotOptimize(s.data().data());
    }
    Items(st, im);
}
void EncodeDocument(benchmark::State& st) {
    const auto& im = Indexed(int(st.range(0)), int(st.range(1)));
    for (auto _ : st) {
        kv::MemoryStream s;
        kv::LzwEncoder().encode(s, 8, 256, im.pixels.data(), false, im.h, im.w);
        benchmark::DoNotOptimize(s.data().data());
    }
    Items(st, im);
}
void EncodeGiflib(benchmark::State& st) {
    const auto& im = Indexed(int(st.range(0)), int(st.range(1)));
    for (auto _ : st) benchmark::DoNotOptimize(GiflibFile(im).data());
    Items(st, im);
}

// The still codec's block is the input to both our decoders, so DecodeStill and DecodeDocument
// decode identical bytes.
Bytes OurBlock(const IndexImage& im) {
    kv::MemoryStream s;
    kv::GifLzwCompress(s, im.h, im.w, false, im.pixels.data(), 8);
    return s.data();
}

void DecodeStill(benchmark::State& st) {
    const auto& im = Indexed(int(st.range(0)), int(st.range(1)));
    const Bytes block = OurBlock(im);
    // The output buffer is allocated once, outside the timed loop.
    Bytes out(im.pixels.size());
    for (auto _ : st) {
        // The stream is rebuilt from block on each iteration so every decode starts at the first
        // byte.
        kv::MemoryStream s(block);
        kv::GifLzwDecompress(s, im.h, im.w, false, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Items(st, im);
}
void DecodeDocument(benchmark::State& st) {
    const auto& im = Indexed(int(st.range(0)), int(st.range(1)));
    const Bytes block = OurBlock(im);
    Bytes out;
    for (auto _ : st) {
        kv::MemoryStream s(block);
        kv::DecodeGIFImageData(s, out, im.w, im.h, false, 0, {}, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    Items(st, im);
}
void DecodeGiflib(benchmark::State& st) {
    const auto& im = Indexed(int(st.range(0)), int(st.range(1)));
    // The input is a full giflib file, so the timed loop includes opening the file and parsing its
    // descriptors along with the LZW decode.
    const Bytes file = GiflibFile(im);
    Bytes out(im.pixels.size());
    for (auto _ : st) {
        // The cursor is reset each iteration so ReadMem serves the file from byte 0 again.
        Cursor c{&file, 0};
        int err;
        GifFileType* g = DGifOpen(&c, ReadMem, &err);
        GifRecordType t;
        // The first record after the screen descriptor is read as the image descriptor; its type
        // is not checked.
        DGifGetRecordType(g, &t);
        DGifGetImageDesc(g);
        DGifGetLine(g, out.data(), int(out.size()));
        DGifCloseFile(g, &err);
        benchmark::DoNotOptimize(out.data());
    }
    Items(st, im);
}

void reduce(benchmark::State& st) {
    // Built once, before timing, and shared by every run of this benchmark.
    static const kv::Raster photo = Photo(1920, 1080);
    for (auto _ : st) {
        kv::Raster out = kv::ReduceToPalette(photo, kv::ReductionMethod::Octree);
        benchmark::DoNotOptimize(out.bits());
    }
    st.SetItemsProcessed(std::int64_t(st.iterations()) * 1920 * 1080);
    // kIsRate divides the value by the run's elapsed time, giving millions of pixels per second.
    st.counters["Mpixel/s"] = benchmark::Counter(double(st.iterations()) * 1920 * 1080 / 1e6, benchmark::Counter::kIsRate);
}

// The palette half of reduce: the octree over every pixel.
void octree(benchmark::State& st) {
    static const kv::Raster photo = Photo(1920, 1080);
    for (auto _ : st) benchmark::DoNotOptimize(kv::BuildOctreePalette(photo, 256, 8, true));
    st.counters["Mpixel/s"] = benchmark::Counter(double(st.iterations()) * 1920 * 1080 / 1e6, benchmark::Counter::kIsRate);
}

// Each Args pair becomes range(0) = width and range(1) = height, and names gain the suffix
// "/640/480" or "/1920/1080", which main looks up.
#define SIZES ->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(EncodeStill) SIZES;
BENCHMARK(EncodeDocument) SIZES;
BENCHMARK(EncodeGiflib) SIZES;
BENCHMARK(DecodeStill) SIZES;
BENCHMARK(DecodeDocument) SIZES;
BENCHMARK(DecodeGiflib) SIZES;
BENCHMARK(reduce)->Unit(benchmark::kMillisecond);
BENCHMARK(octree)->Unit(benchmark::kMillisecond);

// Console output plus a table of our throughput relative to giflib's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints as usual and then records items_per_second by benchmark name. Runs without that
    // counter, such as octree, are skipped, and a later run with the same name overwrites an
    // earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nThroughput relative to giflib (>= 1.0 is as fast or faster):\n");
    for (const char* size : {"640/480", "1920/1080"}) {
        for (const char* op : {"Encode", "Decode"}) {
            const std::string base = std::string(op) + "Giflib/" + size;
            // Starts from the name with a trailing underscore; if the plain name exists, it takes
            // precedence.
            auto g = reporter.rates.find(base + "_");
            if (reporter.rates.count(base)) g = reporter.rates.find(base);
            // Skips an operation and size whose giflib run is absent, for example when it was
            // filtered out.
            if (g == reporter.rates.end()) continue;
            for (const char* who : {"Still", "Document"}) {
                auto o = reporter.rates.find(std::string(op) + who + "/" + size);
                if (o == reporter.rates.end()) continue;
                // Ratio of our rate to giflib's. For example, 300 vs 150 Mpixel/s prints 2.00x.
                std::printf("  %-8s %-9s %-10s %5.2fx  (%.1f vs %.1f Mpixel/s)\n", op, who, size, o->second / g->second,
                            o->second / 1e6, g->second / 1e6);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
