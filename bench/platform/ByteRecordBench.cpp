// Packing cost of the explicit little-endian record fields.
#include "BenchSupport.h"
#include "platform/ByteRecord.h"

#include <benchmark/benchmark.h>

#include <vector>

// Fills one preallocated buffer with consecutive 16-bit values on each iteration, so the
// allocation stays outside the timed loop.
static void BM_PackInt16Fields(benchmark::State& state)
{
    const std::size_t n = std::size_t(benchsupport::Size(1 << 20, 64));
    std::vector<std::uint8_t> buf(n * 2);
    for (auto _ : state) {
        // The cast wraps once i passes 32767: 32768 is stored as -32768.
        for (std::size_t i = 0; i < n; ++i)
            rec::Put<std::int16_t>(buf, i * 2, std::int16_t(i));
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n * 2));
}
BENCHMARK(BM_PackInt16Fields);
