// The heavy per-pixel filters of the Calculation page: the 9 x 9 box filter,
// the 3 x 3 median and the division by and addition of a second measurement
// under a rotated placement on 256 x 256 x 2048, and the wave size fix on
// 128 x 128 x 1000 with a spatial averaging radius of 25 (one wave
// computation per pixel).
// bench/processing/filters_numpy.py times the numpy/scipy equivalents in the
// same run. Each step runs on a fresh copy of the frames. The median also
// runs as a later step of a history, where it keeps an undo copy.
#include "BenchSupport.h"
#include "StepOnFreshFrames.h"

#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/RmRecords.h"
#include "processing/FilterSteps.h"
#include "processing/TwoDataSteps.h"
#include "processing/WaveChartInfo.h"
#include "processing/WaveSizeFix.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frames of filters_numpy.py: the same integer formula.
std::unique_ptr<CRmData> MakeData(int w, int n)
{
    static int counter = 0;
    const int h = w;
    SetMaxMemSizeMb(4096);
    auto d = std::make_unique<CRmData>("/bench/filters.gsd");
    d->m_info.mappingName = "qvbench_filt_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    if (d->AllocateFrames(w, h, n) != 1)
        return nullptr;
    RmGeometry& g = d->m_geometry;
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(w);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(h);
    g.frameCount = g.origFrameCount = std::uint16_t(n);
    g.samplingTime = g.origSamplingTime = 1;
    g.averaging = 1;
    g.valueScale = 1;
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
void Run(benchmark::State& state, int w, int n, F step)
{
    benchsupport::RunStepOnFreshFrames(state, MakeData(w, n), step);
}

int Side() { return int(benchsupport::Size(256, 16)); }
int Frames() { return int(benchsupport::Size(2048, 16)); }

void BM_FiltBox9(benchmark::State& s)
{
    Run(s, Side(), Frames(), [](CRmData& d) { d.SpatialFilter(9.0f); });
}

void BM_FiltMedian3(benchmark::State& s)
{
    Run(s, Side(), Frames(), [](CRmData& d) { processing::MedianFilter(d, 3.0f); });
}

// The median as a later step of a history: its undo copy is taken in the
// filter's own pass, into the memory the copy of the step before it kept.
void BM_FiltMedian3AfterAStep(benchmark::State& s)
{
    auto d = MakeData(Side(), Frames());
    if (d) {
        d->AddHistoryNumbers(HIST_INVERSE, 0, 0);
        d->SaveUndoCopy();
    }
    benchsupport::RunStepOnFreshFrames(s, std::move(d), [](CRmData& data) { processing::MedianFilter(data, 3.0f); });
}

void BM_FiltDivisionRotated(benchmark::State& state)
{
    auto second = MakeData(Side(), Frames());
    if (!second) {
        state.SkipWithError("no frame store");
        return;
    }
    processing::Placement p;
    p.dx = 2.5;
    p.dy = -1.25;
    p.angle = 7.0;
    p.zoomX = 1.1;
    p.zoomY = 0.9;
    Run(state, Side(), Frames(), [&](CRmData& d) { processing::DivideByData(d, 1.0f, *second, p); });
}

// The merge window's in-place Add under the same placement.
void BM_FiltAddRotated(benchmark::State& state)
{
    auto second = MakeData(Side(), Frames());
    if (!second) {
        state.SkipWithError("no frame store");
        return;
    }
    const processing::Placement p{2.5, -1.25, 7.0, 1.1, 0.9};
    Run(state, Side(), Frames(), [&](CRmData& d) { processing::AddData(d, 0.5f, *second, p); });
}

void BM_FiltWaveSizeFix(benchmark::State& state)
{
    const int w = int(benchsupport::Size(128, 16)), n = int(benchsupport::Size(1000, 16));
    Run(state, w, n, [w](CRmData& d) {
        d.m_info.spatialRadius = int(benchsupport::Size(25, 2));
        d.m_info.waveFilterTime = 1;
        d.m_info.startFrame = 0;
        d.m_info.endFrame = std::uint16_t(d.GetFrameCount() - 1);
        const RmInfoBlock display = processing::PlainWaveChartInfo(d.m_info);
        const auto base = processing::SizeFixBaseWave(d, w / 2, w / 2, display);
        const auto s = processing::SmoothSizeFixWave(base.data(), int(base.size()), 0, d.GetFrameCount() - 1, 2);
        processing::ApplyWaveSizeFix(d, s.amplitude, 4.0f, 2);
    });
}

}  // namespace

BENCHMARK(BM_FiltBox9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FiltMedian3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FiltMedian3AfterAStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FiltDivisionRotated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FiltAddRotated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FiltWaveSizeFix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
