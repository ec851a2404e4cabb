// The removal cores of the Calculation page's Remove group: the per-pixel
// drift refit of degree 6 (every pixel's factor at least 1.3) and the
// vibration removal on 128 x 128 x 1000, Drift Remove2 and the exponential
// removal on 256 x 256 x 2048. bench/processing/removal_numpy.py times the
// numpy equivalents (batched normal equations, fit steps vectorised over the
// pixels) in the same run. Each step runs on a fresh copy of the frames.
#include "BenchSupport.h"
#include "StepOnFreshFrames.h"

#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/RmRecords.h"
#include "processing/RemovalSteps.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frames of removal_numpy.py: a drift rising over the frames, scaled
// per pixel between 1.5 and 3.5, a vibration and a small integer texture.
std::unique_ptr<CRmData> MakeData(int w, int n)
{
    static int counter = 0;
    const int h = w;
    SetMaxMemSizeMb(4096);
    auto d = std::make_unique<CRmData>("/bench/removal.gsd");
    d->m_info.mappingName = "qvbench_rem_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    if (d->AllocateFrames(w, h, n) != 1)
        return nullptr;
    RmGeometry& g = d->m_geometry;
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(w);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(h);
    g.frameCount = g.origFrameCount = std::uint16_t(n);
    g.samplingTime = g.origSamplingTime = 1;
    g.averaging = 1;
    g.valueScale = 1;
    d->m_info.inverse = 1;
    d->m_info.waveGain = 32;
    d->m_state = DATA_STATE_FILE;
    for (std::int64_t k = 0; k < n; ++k) {
        const double drift = 600.0 * double(k) / n + 200.0 * double(k) * double(k) / (double(n) * n);
        const double vib = 40.0 * std::sin(double(k) / 7.0);
        for (std::int64_t y = 0; y < h; ++y)
            for (std::int64_t x = 0; x < w; ++x) {
                const double scale = 1.5 + double((x * 7 + y * 13) % 21) / 10.0;
                d->m_frames[(k * h + y) * w + x] =
                    std::int16_t(std::trunc(drift * scale + vib * (1 + (x + y) % 3)) + double((x * 3 + k) % 17));
            }
    }
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) d->m_background[y * w + x] = std::int16_t(1000 + (x * 7 + y * 13) % 3000);
    return d;
}

template <typename F>
void Run(benchmark::State& state, int w, int n, F step)
{
    benchsupport::RunStepOnFreshFrames(state, MakeData(w, n), step);
}

int SmallSide() { return int(benchsupport::Size(128, 16)); }
int SmallFrames() { return int(benchsupport::Size(1000, 40)); }
int LargeSide() { return int(benchsupport::Size(256, 16)); }
int LargeFrames() { return int(benchsupport::Size(2048, 40)); }

void BM_RemDriftRefit6(benchmark::State& state)
{
    Run(state, SmallSide(), SmallFrames(), [](CRmData& d) {
        const int n = d.GetFrameCount();
        std::vector<std::int32_t> line(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            line[std::size_t(k)] = std::int32_t(600.0 * k / n + 200.0 * double(k) * k / (double(n) * n));
        d.m_driftDegree = 6;
        d.m_baselineFrame = n / 2;
        processing::ApplyDriftLine(d, line);
    });
}

void BM_RemVibration(benchmark::State& state)
{
    Run(state, SmallSide(), SmallFrames(), [](CRmData& d) {
        const int n = d.GetFrameCount();
        std::vector<std::int32_t> reference(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) reference[std::size_t(k)] = std::int32_t(40.0 * std::sin(k / 7.0));
        processing::RemoveVibration(d, reference);
    });
}

void BM_RemDrift2(benchmark::State& state)
{
    Run(state, LargeSide(), LargeFrames(), [](CRmData& d) {
        d.m_baselineFrame = d.GetFrameCount() / 2;
        processing::RemoveDrift2(d, d.GetFrameCount() / 4, 500.0, 1.5, 1, 0);
    });
}

void BM_RemDriftExp(benchmark::State& state)
{
    Run(state, LargeSide(), LargeFrames(), [](CRmData& d) {
        d.m_baselineFrame = 0;
        processing::RemoveDriftExp(d, 4.0 / d.GetFrameCount(), 0.5);
    });
}

}  // namespace

BENCHMARK(BM_RemDriftRefit6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RemVibration)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RemDrift2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RemDriftExp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
