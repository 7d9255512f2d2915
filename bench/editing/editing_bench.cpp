// Timings of the heavy editing operations on a 1920 x 1080 picture: Resample to
// 640 x 360 (" Lanczos3", " FastLinear"), Rotate(30) with antialiasing and AdjustHsv.
// compare_imagemagick.sh runs these beside ImageMagick and prints the ratios.
#include "editing/editing.h"

#include "formats/bmp/bmp_writer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

// A photo-like picture: smooth gradients with some noise, the same on every run.
kv::Raster picture() {
    kv::Raster b(1920, 1080);
    std::uint32_t s = 12345;
    for (int y = 0; y < b.height(); ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int x = 0; x < b.width(); ++x) {
            s = s * 1103515245u + 12345u;
            const int noise = int(s >> 28);
            row[3 * x] = std::uint8_t((x * 255 / 1919 + noise) & 0xFF);
            row[3 * x + 1] = std::uint8_t((y * 255 / 1079 + noise) & 0xFF);
            row[3 * x + 2] = std::uint8_t(((x + y) / 12 + noise) & 0xFF);
        }
    }
    return b;
}

const kv::Raster& source() {
    static const kv::Raster b = picture();
    return b;
}

template <class Op>
void run(benchmark::State& state, Op op) {
    for (auto _ : state) {
        state.PauseTiming();
        kv::Raster b = source();
        state.ResumeTiming();
        op(b);
        benchmark::DoNotOptimize(b.bits());
    }
}

void BM_ResampleLanczos3(benchmark::State& s) {
    run(s, [](kv::Raster& b) { kv::Resample(b, 640, 360, kv::ResampleFilter::Lanczos3); });
}
void BM_ResampleFastLinear(benchmark::State& s) {
    run(s, [](kv::Raster& b) { kv::Resample(b, 640, 360, kv::ResampleFilter::FastLinear); });
}
void BM_Rotate30Antialiased(benchmark::State& s) {
    run(s, [](kv::Raster& b) { kv::Rotate(b, 30, true, kv::kWorkImageBackground); });
}
void BM_HSVvar(benchmark::State& s) {
    run(s, [](kv::Raster& b) { kv::AdjustHsv(b, 20, 10, -10); });
}
void BM_HSLvar(benchmark::State& s) {
    run(s, [](kv::Raster& b) { kv::AdjustHsl(b, 20, 10, -10); });
}
void BM_HistAutoEqualize(benchmark::State& s) {
    run(s, [](kv::Raster& b) { kv::EqualizeHistogram(b); });
}

BENCHMARK(BM_ResampleLanczos3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleFastLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate30Antialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSVvar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSLvar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistAutoEqualize)->Unit(benchmark::kMillisecond);

} // namespace

// KV_BENCH_PICTURE=path writes the benchmark picture as a BMP file and exits, so that
// other tools can be timed on exactly the same pixels.
int main(int argc, char** argv) {
    if (const char* path = std::getenv("KV_BENCH_PICTURE")) {
        kv::SaveBitmapFile(path, source());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
