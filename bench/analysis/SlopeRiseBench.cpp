// The slope maps and the multi-beat rise times (20 beats) of a 256 x 256 x
// 2048 int16 measurement at spatial radius 0 and 2; each run checks that its
// CSV equals the one of a serial run and reports the rise-time state's
// memory beside the frame store. bench/analysis/slope_rise_numpy.py times
// the numpy equivalent in the same run.
#include "BenchSupport.h"

#include "analysis/propagation/RiseTimes.h"
#include "analysis/propagation/SlopeMaps.h"
#include "data/RmRecords.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

namespace {

// Input shared by both benchmarks: synthetic beats stored frame after frame, with a region of
// interest covering the whole picture. Shape and noise are computed from k, x and y alone, so each
// run of the program measures identical data.
struct Fixture {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;
    Fixture()
    {
        // The frame count must keep n / 20 above the largest onset of 8: 2048 frames give a period
        // of 102, 200 frames give 10.
        const int side = int(benchsupport::Size(256, 12)), n = int(benchsupport::Size(2048, 200));
        g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(side);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 0.5f;
        info.inverse = 1;
        info.imageGain = 50;
        info.waveGain = 50;
        info.threshold = 20;
        info.waveFilterTime = 1;
        info.filterMode = 1;
        info.monitorGain = 10;
        // The end frame is an inclusive index, 2047 for 2048 frames.
        info.endFrame = std::uint16_t(n - 1);
        info.frameCursors[0] = 0;
        // 20 beats: every n / 20 frames a rise of 4 + (x + y) % 7 frames to
        // 1000, a plateau and a fall, above a baseline of 200, with noise.
        const int period = n / 20;
        frames.resize(std::size_t(side) * side * n);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Rises of 4 to 10 frames and onsets of 0 to 8 vary between neighbours, so the
                // pixels do not all activate in the same frame. A rise is never 0, which the
                // division by it below relies on.
                const int rise = 4 + (x + y) % 7, onset = (x + 2 * y) % 9;
                for (int k = 0; k < n; ++k) {
                    // Frames since the beat's onset. Adding period keeps the dividend
                    // non-negative: k = 0 with onset 8 and period 102 gives 94, the quiet tail of
                    // a beat.
                    const int t = (k + period - onset) % period;
                    double v = 200;
                    // With rise 4 and period 102, t = 2 gives 600, the plateau of 1000 lasts from
                    // t = 4 to 29, and t = 30 starts the fall at 968.
                    if (t <= rise)
                        v += 800.0 * t / rise;
                    else if (t <= rise + period / 4)
                        v += 800;
                    else if (t <= rise + period / 2)
                        v += 800.0 * (1 - double(t - rise - period / 4) / (period / 4));
                    const unsigned h = unsigned(k * 2654435761u ^ unsigned(x * 40503 + y * 9973));
                    // The top four bits are 0 to 15, so the noise is -8 to 7.
                    v += double(h >> 28) - 8;
                    frames[(std::size_t(k) * side + y) * side + x] = std::int16_t(std::lround(v));
                }
            }
        background.assign(std::size_t(side) * side, 6400);
    }
};

// Built on the first call, before the timed loop, then kept for later benchmarks.
Fixture& Data()
{
    static Fixture f;
    return f;
}

// Runs the callable with one OpenMP thread and restores the previous limit before returning, so
// later benchmarks and the threads counter see the full count.
template <typename F>
auto Serial(F&& run)
{
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    auto out = run();
    omp_set_num_threads(threads);
    return out;
}

void BM_SlopeMaps(benchmark::State& state)
{
    Fixture& f = Data();
    // A copy, so the radius of one argument does not leak into the shared fixture.
    RmInfoBlock info = f.info;
    info.spatialRadius = std::int32_t(state.range(0));
    SlopeMaps m;
    for (auto _ : state) {
        ComputeSlopeMaps(f.frames.data(), f.background.data(), f.g, info, 20, m);
        benchmark::DoNotOptimize(m.maxSpeed.data());
    }
    const auto csv = [&](const SlopeMaps& maps) {
        return SlopeCsvLines(maps, "bench", info.startFrame, info.endFrame, f.g.samplingTime, 20);
    };
    // Fresh maps keep the reference independent of m, which holds the last timed result.
    const auto serial = Serial([&] {
        SlopeMaps s;
        ComputeSlopeMaps(f.frames.data(), f.background.data(), f.g, info, 20, s);
        return csv(s);
    });
    state.counters["same_as_serial"] = serial == csv(m) ? 1 : 0;
    state.counters["threads"] = omp_get_max_threads();
}
// Wall time is what counts here, as the work is spread over OpenMP threads.
BENCHMARK(BM_SlopeMaps)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Estimates bytes from capacities, so reserved but unused room counts too. The literal element
// widths must follow the field types of RiseTimeState.
std::size_t StateBytes(const RiseTimeState& st)
{
    std::size_t b = st.valid.capacity() * 2 + st.derivMin.capacity() * 8 +
                    (st.cycle.capacity() + st.count.capacity()) * 4 +
                    (st.mean.capacity() + st.sd.capacity()) * 8 + st.histogram.capacity() * 4;
    for (const auto* lists : {&st.beats, &st.frame10, &st.frame90}) {
        // Each inner list costs its vector header as well as its own heap block.
        b += lists->capacity() * sizeof(std::vector<std::int32_t>);
        for (const auto& l : *lists) b += l.capacity() * 4;
    }
    // Per thread: one wave of N values and one smoothed derivative.
    return b + std::size_t(omp_get_max_threads()) * std::size_t(st.N) * 8 * 3;
}

void BM_RiseTimes(benchmark::State& state)
{
    Fixture& f = Data();
    RmInfoBlock info = f.info;
    info.spatialRadius = std::int32_t(state.range(0));
    const RmInfoBlock display = RiseDisplayCopy(info);
    RiseTimeState st;
    // Allocation and mask come before the loop and stay untimed; the iterations then reuse one
    // state.
    st.Allocate(f.g.roiWidth, f.g.roiHeight, f.g.frameCount);
    MakeRisePixelMask(f.frames.data(), f.g, info, st);
    for (auto _ : state) {
        ComputeRiseTimes(f.frames.data(), f.background.data(), f.g, display, 50, st);
        benchmark::DoNotOptimize(st.mean.data());
    }
    const auto csv = [&](const RiseTimeState& s) {
        return RiseTimeCsvLines(s, "bench", f.g.samplingTime, info.startFrame, info.endFrame);
    };
    // Repeats the whole sequence on a new state, so equality also shows that reusing st across
    // iterations left its CSV unchanged.
    const auto serial = Serial([&] {
        RiseTimeState s;
        s.Allocate(f.g.roiWidth, f.g.roiHeight, f.g.frameCount);
        MakeRisePixelMask(f.frames.data(), f.g, info, s);
        ComputeRiseTimes(f.frames.data(), f.background.data(), f.g, display, 50, s);
        return csv(s);
    });
    state.counters["same_as_serial"] = serial == csv(st) ? 1 : 0;
    state.counters["threads"] = omp_get_max_threads();
    state.counters["valid"] = st.validCount;
    state.counters["beats_per_pixel"] = st.averageBeats;
    state.counters["state_MiB"] = double(StateBytes(st)) / (1 << 20);
    // Two bytes per sample: 256 x 256 x 2048 samples make 256 MiB.
    state.counters["frames_MiB"] = double(f.frames.size() * 2) / (1 << 20);
}
BENCHMARK(BM_RiseTimes)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
