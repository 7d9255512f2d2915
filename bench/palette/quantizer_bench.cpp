// Time of the colour reduction a palette frame file costs: NeuQuant at 256 colours, box
// splitting at 16, the black-and-white conversion, on a 640 x 480 frame.
#include "palette/black_white.h"
#include "palette/quantizer.h"

#include <benchmark/benchmark.h>

namespace {

kv::Raster MakeFrame() {
    kv::Raster b(640, 480);
    unsigned s = 12345;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            s = s * 1103515245u + 12345u;
            std::uint8_t* p = b.scanLine(y) + 3 * x;
            p[0] = std::uint8_t(x * 255 / 639);
            p[1] = std::uint8_t(y * 255 / 479);
            p[2] = std::uint8_t((x + y) / 5 + (s >> 28));
        }
    return b;
}

void BM_Quantize(benchmark::State& state) {
    const kv::Raster frame = MakeFrame();
    for (auto _ : state) benchmark::DoNotOptimize(kv::QuantizeToPalette(frame, int(state.range(0))));
}
BENCHMARK(BM_Quantize)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_BlackWhite(benchmark::State& state) {
    const kv::Raster frame = MakeFrame();
    for (auto _ : state) benchmark::DoNotOptimize(kv::ConvertToBlackWhite(frame));
}
BENCHMARK(BM_BlackWhite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
