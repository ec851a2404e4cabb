// What the first writes into a new frame store cost on this machine: a fresh
// shared section (the frame store's memory) against fresh anonymous memory
// with transparent huge pages (what numpy gives a large array). Every page is
// written once, by 1 or 8 threads. The loaders cannot be faster than the
// shared-section figure for the same size.
#include "BenchSupport.h"
#include "platform/SharedSection.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void TouchAll(std::uint8_t* p, std::size_t n, int threads)
{
    std::vector<std::thread> pool;
    const std::size_t slice = (n / std::size_t(threads)) & ~std::size_t(4095);
    for (int t = 0; t < threads; ++t) {
        const std::size_t a = std::size_t(t) * slice;
        const std::size_t len = t == threads - 1 ? n - a : slice;
        pool.emplace_back([=] { std::memset(p + a, 1, len); });
    }
    for (auto& th : pool) th.join();
}

std::size_t Bytes(const benchmark::State& state)
{
    return std::size_t(benchsupport::Size(state.range(0), 1)) << 20;
}

void BM_SharedSectionFirstTouch(benchmark::State& state)
{
    const std::size_t n = Bytes(state);
    const std::string name = "bench-touch-" + std::to_string(::getpid());
    for (auto _ : state) {
        auto s = platform::SharedSection::Create(name, n);
        if (!s) {
            state.SkipWithError("section not created");
            break;
        }
        TouchAll(s->WritableData(), n, int(state.range(1)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void BM_AnonymousHugePageFirstTouch(benchmark::State& state)
{
    const std::size_t n = Bytes(state);
    for (auto _ : state) {
        void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            state.SkipWithError("no memory");
            break;
        }
        madvise(p, n, MADV_HUGEPAGE);
        TouchAll(static_cast<std::uint8_t*>(p), n, int(state.range(1)));
        benchmark::ClobberMemory();
        munmap(p, n);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

// 131 MB: the Sarnex recording of the load benchmark; 501 MB: the TIFF stack.
BENCHMARK(BM_SharedSectionFirstTouch)
    ->Args({131, 1})
    ->Args({131, 8})
    ->Args({501, 1})
    ->Args({501, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AnonymousHugePageFirstTouch)
    ->Args({131, 1})
    ->Args({501, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
