// The in-place steps of dF/F and the temporal filters on a 256 x 256 x 2048
// measurement, in parallel over the rows of the region, and the undo copy a
// step from the second on takes beside one plain memcpy of the same bytes.
// The steps run on file data with an empty history, so they take no copy and
// the figure is the computation alone. bench/processing/temporal_numpy.py
// times the vectorised numpy equivalents in the same run.
#include "BenchSupport.h"

#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/RmRecords.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frames of temporal_numpy.py: the same integer formula.
std::unique_ptr<CRmData> MakeData()
{
    static int counter = 0;
    const int w = int(benchsupport::Size(256, 16)), h = w, n = int(benchsupport::Size(2048, 16));
    SetMaxMemSizeMb(4096);  // the 256 MB default is below one such measurement
    auto d = std::make_unique<CRmData>("/bench/temporal.gsd");
    d->m_info.mappingName = "qvbench_proc_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    if (d->AllocateFrames(w, h, n) != 1)
        return nullptr;
    RmGeometry& g = d->m_geometry;
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(w);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(h);
    g.frameCount = g.origFrameCount = std::uint16_t(n);
    g.samplingTime = g.origSamplingTime = 1;
    d->m_state = DATA_STATE_FILE;
    for (std::int64_t k = 0; k < n; ++k)
        for (std::int64_t y = 0; y < h; ++y)
            for (std::int64_t x = 0; x < w; ++x)
                d->m_frames[(k * h + y) * w + x] =
                    std::int16_t(((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 4001 - 2000);
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) d->m_background[y * w + x] = std::int16_t(1000 + (x * 7 + y * 13) % 3000);
    return d;
}

template <typename F>
void RunStep(benchmark::State& state, F step)
{
    auto d = MakeData();
    if (!d) {
        state.SkipWithError("no frame store");
        return;
    }
    for (auto _ : state) {
        step(*d);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d->m_frameBytes));
}

void BM_ProcDfOverFmax(benchmark::State& s) { RunStep(s, [](CRmData& d) { d.ComputeDfOverFmax(25.0f); }); }
void BM_ProcHighPass(benchmark::State& s) { RunStep(s, [](CRmData& d) { d.HighPassFilter(0.5f); }); }
void BM_ProcLowPass(benchmark::State& s) { RunStep(s, [](CRmData& d) { d.LowPassFilter(0.5f); }); }
void BM_ProcDeriv3(benchmark::State& s) { RunStep(s, [](CRmData& d) { d.Differentiate(3); }); }

// A step from the second on: the history holds an entry, the undo copy exists.
void BM_ProcSaveUndoCopy(benchmark::State& state)
{
    auto d = MakeData();
    if (!d) {
        state.SkipWithError("no frame store");
        return;
    }
    d->AddHistoryNumbers(HIST_INVERSE, 0, 0);
    d->SaveUndoCopy();
    for (auto _ : state) {
        d->SaveUndoCopy();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d->m_frameBytes));
}

void BM_ProcMemcpyFrameBytes(benchmark::State& state)
{
    auto d = MakeData();
    if (!d) {
        state.SkipWithError("no frame store");
        return;
    }
    std::vector<std::int16_t> target(d->m_frameBytes / 2, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), d->m_frames, d->m_frameBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d->m_frameBytes));
}

}  // namespace

BENCHMARK(BM_ProcDfOverFmax)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcHighPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcLowPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcDeriv3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcSaveUndoCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcMemcpyFrameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
