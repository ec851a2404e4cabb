// The directional 3 x 3 smoothing alone, as the image render runs it on a
// 256 x 256 frame of display values ("Transparent&Filter"): every inner row
// through the 16-bit row form, one core. Beside BM_RenderFrameZoom2 it shows
// what share of a frame the smoothing takes in each processor form
// (QV_CPU_LEVEL, kernels/CpuFeatures.h).
#include "BenchSupport.h"
#include "kernels/SmoothDirectional16.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

void BM_SmoothDirectionalFrame(benchmark::State& state)
{
    const int n = int(benchsupport::Size(256, 32));
    // The values of the render benchmark's frame.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> value(-400, 400);
    std::vector<std::int16_t> frame(std::size_t(n) * std::size_t(n)), out(frame.size());
    for (auto& v : frame) v = std::int16_t(value(rng));
    for (auto _ : state) {
        for (int y = 1; y + 1 < n; ++y) {
            const std::int16_t* row = frame.data() + std::size_t(y) * std::size_t(n);
            const bool done = SmoothDirectional3x3Row16(row - n, row, row + n, n, out.data() + std::size_t(y) * std::size_t(n));
            benchmark::DoNotOptimize(done);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * (n - 2) * n);  // pixels
}
BENCHMARK(BM_SmoothDirectionalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
