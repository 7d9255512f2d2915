// Milliseconds per step of each of the 24 transition effects at 1920 x 1080, with the
// bytes a step reads and writes and the bytes of the rows it actually changes, each as a
// fraction of the canvas (stride x height). One pass over the changed rows is the floor.
#include "transitions/effect_list.h"
#include "transitions/random.h"
#include "transitions/transition_step.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace kv;

namespace {

constexpr int kW = 1920, kH = 1080, kN = 10;

// A picture with a colour ramp and noise, so that no two neighbouring steps look alike.
Raster pattern(unsigned seed) {
    Raster b(kW, kH);
    std::uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < kH; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int x = 0; x < kW; ++x) {
            s = s * 1103515245u + 12345u;
            row[3 * x] = std::uint8_t(x + seed);
            row[3 * x + 1] = std::uint8_t(y * 3 + seed);
            row[3 * x + 2] = std::uint8_t(s >> 24);
        }
    }
    return b;
}

struct Pictures {
    Raster A = pattern(1), B = pattern(2), G;
    Pictures() : G(kW, kH) {
        G.canvas().brush.color = kWhite;
        G.canvas().fillRect(0, 0, kW, kH);
    }
};

const Pictures& Shared() {
    static const Pictures p;
    return p;
}

// Rows of `after` that differ from `before`.
std::uint64_t ChangedRows(const Raster& before, const Raster& after) {
    std::uint64_t rows = 0;
    for (int y = 0; y < kH; ++y)
        rows += std::memcmp(before.scanLine(y), after.scanLine(y), before.rowStride()) != 0;
    return rows;
}

// One benchmark iteration is one step; steps 1..9 repeat in order, the step picture being
// reset to the first picture (untimed) before each step 1, as a generator run does.
void StepBenchmark(benchmark::State& state, int effect) {
    const Pictures& p = Shared();
    const double canvas = double(p.A.rowStride()) * kH;

    // An untimed run first, to count the traffic of the nine steps.
    TransitionTraffic traffic;
    std::uint64_t changedRows = 0;
    {
        Raster M = p.A, before;
        std::int32_t placed = 0;
        for (int k = 1; k < kN; ++k) {
            before = M;
            TransitionStep(effect, k, kN, kW, kH, p.A, p.B, p.G, M, placed, &traffic);
            changedRows += ChangedRows(before, M);
        }
    }

    Raster M = p.A;
    std::int32_t placed = 0;
    int k = 1;
    for (auto _ : state) {
        TransitionStep(effect, k, kN, kW, kH, p.A, p.B, p.G, M, placed);
        benchmark::DoNotOptimize(M.bits());
        benchmark::ClobberMemory();
        if (++k == kN) {
            state.PauseTiming();
            M = p.A;
            placed = 0;
            k = 1;
            state.ResumeTiming();
        }
    }
    const double steps = kN - 1;
    state.counters["read/canvas"] = double(traffic.bytesRead) / steps / canvas;
    state.counters["written/canvas"] = double(traffic.bytesWritten) / steps / canvas;
    state.counters["changed_rows/canvas"] = double(changedRows) / steps / kH;
}

// The floor for comparison: one plain copy of the canvas.
void CanvasCopy(benchmark::State& state) {
    const Pictures& p = Shared();
    Raster M = p.A;
    for (auto _ : state) {
        std::memcpy(M.bits(), p.B.bits(), p.B.rowStride() * kH);
        benchmark::ClobberMemory();
    }
    state.counters["read/canvas"] = 1;
    state.counters["written/canvas"] = 1;
    state.counters["changed_rows/canvas"] = 1;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("canvas", std::to_string(kW) + " x " + std::to_string(kH) + ", 24-bit, " +
                                              std::to_string(Shared().A.rowStride() * kH) + " bytes");
    benchmark::AddCustomContext("columns", "Time = one step (mean over steps 1..9); byte counts per step "
                                           "as a fraction of the canvas");
    benchmark::RegisterBenchmark("CanvasCopy (memcpy floor)", CanvasCopy)->Unit(benchmark::kMillisecond);
    for (int e = 0; e < kTransitionEffectCount; ++e)
        benchmark::RegisterBenchmark(std::string(TransitionEffectName(e)).c_str(), StepBenchmark, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(9 * 12);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
