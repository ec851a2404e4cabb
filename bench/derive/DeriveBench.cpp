// The derivation creators on a 256 x 256 measurement (2048 frames, 512 for
// the resampling from 128 x 128): step, reversal, rotation and binning beside
// a parallel copy of the same bytes, resampling in each mode and both time
// changes. bench/derive/derive_numpy.py times the numpy equivalents.
#include "BenchSupport.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/RmRecords.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "derive/Extraction.h"
#include "derive/TwoData.h"
#include "kernels/SampleBilinearRotated.h"
#include "platform/HugePages.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The process id keeps the mapping names of two runs at the same time apart, and the counter those
// within one run, ending in _0, _1 and so on. It is atomic, so calls from several threads also get
// different numbers.
std::string Name()
{
    static std::atomic<int> n{0};
    return "qvbench_dv_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
}

// Builds a source by hand instead of loading one: the geometry first, then the store, then values
// and background. Returns null when AllocateFrames does not return 1.
std::unique_ptr<CRmData> Measurement(int side, int frames)
{
    // Raised before the allocation: one store of 256 x 256 x 2048 16-bit values takes 256 MiB, and
    // a two-data run holds two of them beside its result.
    SetMaxMemSizeMb(8192);
    auto d = std::make_unique<CRmData>("/tmp/bench.gsd");
    RmGeometry& g = d->m_geometry;
    g.width = g.height = g.roiWidth = g.roiHeight = g.origRoiWidth = g.origRoiHeight =
        std::int16_t(side);
    g.frameCount = g.origFrameCount = std::uint16_t(frames);
    g.averaging = 1;
    g.samplingTime = g.origSamplingTime = 1;
    g.valueScale = 1;
    d->m_info.mappingName = Name();
    d->m_info.displayName = "bench";
    if (d->AllocateFrames(side, side, frames) != 1)
        return nullptr;
    // m_frameBytes is the size of the whole store, not of one frame; halved, it counts the 16-bit
    // values.
    const std::size_t n = d->m_frameBytes / 2;
#pragma omp parallel for schedule(static)
    // The values run from -450 to 449 and repeat after 900. A 256 x 256 frame is no multiple of
    // 900, so neighbouring frames differ: frame 0 starts at -450, frame 1 at 65536 * 7 % 900 - 450
    // = 202.
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i)
        d->m_frames[i] = std::int16_t((i * 7) % 900 - 450);
    for (int i = 0; i < side * side; ++i) d->m_background[i] = std::int16_t(3000 + i % 100);
    return d;
}

int Side()
{
    return int(benchsupport::Size(256, 16));
}
int Frames()
{
    return int(benchsupport::Size(2048, 8));
}

// The source is built once, outside the timed loop. Each iteration times the creator inside
// RunDerivation and also the release of the result, since made goes out of scope before the
// iteration ends.
void Derive(benchmark::State& state, const derive::Creator& creator)
{
    auto src = Measurement(Side(), Frames());
    for (auto _ : state) {
        auto made = derive::RunDerivation(*src, "b", {}, creator);
        benchmark::DoNotOptimize(made.get());
    }
    // The rate counts the bytes of the source, whatever the size of the result, so creators that
    // make fewer frames or pixels can still be compared with the copy.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * src->m_frameBytes);
}

// Goes through RunDerivation like the creators, so the difference to them is the work on the
// values and not the setup of a derived measurement.
void BM_ParallelCopy(benchmark::State& state)
{
    auto src = Measurement(Side(), Frames());
    for (auto _ : state) {
        auto made = derive::RunDerivation(*src, "b", {}, [](CRmData& m, const CRmData& s) {
            // The width and height are read from m itself, so they must be in place before the
            // creator is called. A creator returns 1 for success and 0 for failure.
            if (m.AllocateFrames(m.m_geometry.width, m.m_geometry.height, s.GetFrameCount()) != 1)
                return 0;
            const std::size_t n = s.m_frameBytes / 2, chunk = 1 << 16;
#pragma omp parallel for schedule(static)
            // The count of chunks is rounded up so that a remainder gets a chunk of its own. 2048
            // frames of 256 x 256 make exactly 2048 chunks of 65536 values; 8 frames of 16 x 16
            // make one, cut by std::min to 2048 values.
            for (std::ptrdiff_t c = 0; c < std::ptrdiff_t((n + chunk - 1) / chunk); ++c) {
                const std::size_t a = std::size_t(c) * chunk;
                std::memcpy(m.m_frames + a, s.m_frames + a, std::min(chunk, n - a) * 2);
            }
            return 1;
        });
        benchmark::DoNotOptimize(made.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * src->m_frameBytes);
}
BENCHMARK(BM_ParallelCopy)->Unit(benchmark::kMillisecond);

void BM_TogetherByStep4(benchmark::State& state)
{
    Derive(state, [](CRmData& m, const CRmData& s) {
        return derive::CreateTogetherByStep(m, s, 0, s.GetFrameCount() - 1, 4, 0);
    });
}
BENCHMARK(BM_TogetherByStep4)->Unit(benchmark::kMillisecond);

void BM_ReverseRotate180(benchmark::State& state)
{
    Derive(state, [](CRmData& m, const CRmData& s) { return derive::CreateReversedData(m, s, 2); });
}
BENCHMARK(BM_ReverseRotate180)->Unit(benchmark::kMillisecond);

void BM_RotateRight(benchmark::State& state)
{
    Derive(state, [](CRmData& m, const CRmData& s) { return derive::CreateRotatedData(m, s, 1); });
}
BENCHMARK(BM_RotateRight)->Unit(benchmark::kMillisecond);

void BM_Binning2x2(benchmark::State& state)
{
    Derive(state, derive::CreateBinning2x2);
}
BENCHMARK(BM_Binning2x2)->Unit(benchmark::kMillisecond);

// 128 x 128 -> 256 x 256 in mode 0, 1, 2.
void BM_Resample(benchmark::State& state)
{
    const int side = int(benchsupport::Size(128, 8));
    auto src = Measurement(side, int(benchsupport::Size(512, 4)));
    RmResizeSettings r;
    r.sizeMode = 0;
    // Both sides doubled give four times the pixels: 16 MiB of 128 x 128 x 512 source values
    // become 64 MiB.
    r.width = r.height = std::int16_t(2 * side);
    r.method = std::int16_t(state.range(0));
    r.timeMode = 0;
    // The source's own frame count asks for no change in time, which leaves the resampling in
    // space as the work to be timed.
    r.frameCount = std::uint16_t(src->GetFrameCount());
    for (auto _ : state) {
        auto made = derive::RunDerivation(*src, "b", {}, [&](CRmData& m, const CRmData& s) {
            // CreateSizeChangedData takes no settings argument, so they have to be in the new
            // measurement before the call.
            m.m_resizeSettings = r;
            return derive::CreateSizeChangedData(m, s);
        });
        benchmark::DoNotOptimize(made.get());
    }
}
BENCHMARK(BM_Resample)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Frame count doubled (interpolation) and 2.5 times the sampling
// (integration), in place on a fresh copy of the measurement.
void BM_TimeChange(benchmark::State& state)
{
    auto src = Measurement(Side(), Frames());
    for (auto _ : state) {
        // ApplyFrameTimeChange alters its measurement, so every iteration needs an unchanged copy.
        // Making it is kept out of the time.
        state.PauseTiming();
        auto d = derive::RunDerivation(*src, "b", {}, derive::CreateCopyData);
        if (!d) {
            // Closes the pause on the error path too, so that each PauseTiming has its
            // ResumeTiming before the function returns.
            state.ResumeTiming();
            state.SkipWithError("no copy of the measurement");
            return;
        }
        RmResizeSettings& r = d->m_resizeSettings;
        // Argument 0 sets a frame count, 2048 to 4096, which still fits the 16-bit field; argument
        // 1 sets a sampling time of 2.5 against the source's 1.
        if (state.range(0) == 0) {
            r.timeMode = 0;
            r.frameCount = std::uint16_t(2 * src->GetFrameCount());
        } else {
            r.timeMode = 2;
            r.samplingTime = 2.5f;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(d->ApplyFrameTimeChange());
        state.PauseTiming();
        // Released by hand while the clock is stopped. Left to the end of the scope, the release
        // would come after ResumeTiming and count as part of the change.
        d.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TimeChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor of each time change: every source frame read once and every
// frame of the new store written once (a fresh shared section, as the change
// makes), by all threads. Frames doubled: each source frame copied twice;
// 2.5 times the sampling: the new frames copied from the source, the other
// source frames read.
void BM_TimeChangeFloor(benchmark::State& state)
{
    auto src = Measurement(Side(), Frames());
    const int frames = src->GetFrameCount();
    // 2048 frames become 4096, or 2048 / 2.5 = 819.2, cut to 819.
    const int made = state.range(0) == 0 ? 2 * frames : int(float(frames) / 2.5f);
    const std::size_t image = std::size_t(Side()) * std::size_t(Side());
    std::int64_t sink = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<CRmData>("/tmp/bench.gsd");
        d->m_info.mappingName = Name();
        state.ResumeTiming();
        // A fresh store of the new frame count, as the change makes.
        if (d->AllocateFrames(Side(), Side(), made) != 1) {
            state.SkipWithError("no frame store");
            return;
        }
        const CRmData& s = *src;
        std::int16_t* out = d->m_frames;
        // In runs of frames that fill whole huge pages of the new store.
        const std::int64_t run = std::int64_t(platform::ItemsPerHugePage(image * 2));
#pragma omp parallel for schedule(dynamic, run)
        // The remainder wraps round to the start of the source when frames are doubled: new frame
        // 2048 copies source frame 0 again. With 819 new frames it changes nothing.
        for (int j = 0; j < made; ++j)
            std::memcpy(out + std::size_t(j) * image, s.m_frames + std::size_t(j % frames) * image,
                        image * 2);
        std::int64_t sum = 0;
#pragma omp parallel for schedule(dynamic) reduction(+ : sum)
        // Reads the source frames that were not copied, 819 to 2047. When the frames are doubled,
        // made is above frames and the loop does not run.
        for (int k = made; k < frames; ++k) {
            const std::int16_t* f = s.m_frames + std::size_t(k) * image;
            for (std::size_t i = 0; i < image; ++i) sum += f[i];
        }
        // The sum is carried out of the loop to DoNotOptimize at the end; without a use of it the
        // compiler could drop the reads.
        sink += sum;
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_TimeChangeFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Two-data creators: data 1 and a second measurement of the same size.
void TwoData(benchmark::State& state,
             const std::function<std::int32_t(CRmData&, const CRmData&, const CRmData&)>& op)
{
    auto a = Measurement(Side(), Frames());
    auto b = Measurement(Side(), Frames());
    for (auto _ : state) {
        // RunDerivation hands over one source only, so the second reaches op through the capture.
        // Both come from the same Measurement call and hold equal values.
        auto made = derive::RunDerivation(
            *a, "b", {}, [&](CRmData& m, const CRmData& s) { return op(m, s, *b); });
        benchmark::DoNotOptimize(made.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * a->m_frameBytes);
}

// Shared by the turned creators and BM_TurnedSamplerRows, so the sampler alone is timed with the
// same rotation and zooms as the creators.
const derive::TwoDataAlignment kTurned{2.5, -1.5, 10.0, 1.1, 0.9};

void BM_AddSubIdentity(benchmark::State& state)
{
    TwoData(state, [](CRmData& m, const CRmData& a, const CRmData& b) {
        // Empty braces pass the alignment's default values; BM_AddSubTurned differs in this
        // argument alone.
        return derive::CreateAddSubData(m, 0.5f, a, b, {});
    });
}
BENCHMARK(BM_AddSubIdentity)->Unit(benchmark::kMillisecond);

void BM_AddSubTurned(benchmark::State& state)
{
    TwoData(state, [](CRmData& m, const CRmData& a, const CRmData& b) {
        return derive::CreateAddSubData(m, 0.5f, a, b, kTurned);
    });
}
BENCHMARK(BM_AddSubTurned)->Unit(benchmark::kMillisecond);

void BM_DivisionIdentity(benchmark::State& state)
{
    TwoData(state, [](CRmData& m, const CRmData& a, const CRmData& b) {
        return derive::CreateDivisionData(m, 1.0f, a, b, {});
    });
}
BENCHMARK(BM_DivisionIdentity)->Unit(benchmark::kMillisecond);

void BM_DivisionTurned(benchmark::State& state)
{
    TwoData(state, [](CRmData& m, const CRmData& a, const CRmData& b) {
        return derive::CreateDivisionData(m, 1.0f, a, b, kTurned);
    });
}
BENCHMARK(BM_DivisionTurned)->Unit(benchmark::kMillisecond);

void BM_DivisionPercent(benchmark::State& state)
{
    TwoData(state, [](CRmData& m, const CRmData& a, const CRmData& b) {
        return derive::CreateDivisionPercentData(m, 1.0f, a, b);
    });
}
BENCHMARK(BM_DivisionPercent)->Unit(benchmark::kMillisecond);

// The sampler alone on one thread, as the turned creators use it: every row
// of a 256 x 256 ROI's places applied to 8 (16) frames at once (the frames and
// places in the cache), the windows of 16 places found at each call or
// prepared once (windows:1). Items: places x frames.
void BM_TurnedSamplerRows(benchmark::State& state)
{
    const int side = int(benchsupport::Size(256, 32)), frames = int(state.range(0));
    RmGeometry g;
    g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(side);
    const std::size_t image = std::size_t(side) * std::size_t(side);
    std::vector<std::int16_t> store(image * frames);
    for (std::size_t i = 0; i < store.size(); ++i) store[i] = std::int16_t((i * 7) % 900 - 450);
    const BilinearRotatedSampler s(-0.5, 0.5, kTurned.rotation, kTurned.zoomX, kTurned.zoomY, g,
                                   BilinearRotatedSampler::Cell::Floor);
    // One entry for each place, at row * side + column. The places are the same for all frames, so
    // the entries are prepared once, before the timing.
    BilinearRotatedSampler::Taps taps(image);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) taps.Set(std::size_t(y) * side + x, s.Prepare(x + 2, y - 2));
    // Holds one row for each frame, not whole images: every y overwrites the same rows, 8 KiB for
    // 8 frames of side 256.
    std::vector<std::int32_t> out(std::size_t(side) * frames);
    std::vector<const std::int16_t*> planes(std::size_t(frames), nullptr);
    std::vector<std::int32_t*> rows(std::size_t(frames), nullptr);
    for (int k = 0; k < frames; ++k) {
        planes[k] = store.data() + std::size_t(k) * image;
        rows[k] = out.data() + std::size_t(k) * side;
    }
    BilinearRotatedSampler::RowWindows windows;
    if (state.range(1) != 0) {
        // The windows are sized before they are filled, for all rows and outside the timed loop.
        // With argument 0 they stay empty.
        s.SizeWindows(std::size_t(side), side, windows);
        s.PrepareWindows(taps, windows, 0, std::size_t(side));
    }
    // Windows exist at the AVX-512 level only (QV_CPU_LEVEL): elsewhere the
    // rows are applied as without them, as the turned creators do.
    const bool prepared = windows.rowLength == side;
    for (auto _ : state)
        for (int y = 0; y < side; ++y) {
            // The two forms address a row differently: with windows by its number, without them by
            // its first entry in taps and a length. Row 3 of side 256 is 3 in one and 768 in the
            // other.
            if (prepared)
                s.ApplyRows(planes.data(), frames, taps, windows, std::size_t(y), rows.data());
            else
                s.ApplyRows(planes.data(), frames, taps, std::size_t(y) * side, side, rows.data());
            benchmark::DoNotOptimize(out.data());
        }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(image) * frames);
}
BENCHMARK(BM_TurnedSamplerRows)
    ->ArgsProduct({{8, 16}, {0, 1}})
    ->ArgNames({"frames", "windows"})
    ->Unit(benchmark::kMicrosecond);

void BM_ThresholdEachSd(benchmark::State& state)
{
    Derive(state, [](CRmData& m, const CRmData& s) {
        return derive::CreateThresholdByEachSdData(m, s, 10, 20, 2);
    });
}
BENCHMARK(BM_ThresholdEachSd)->Unit(benchmark::kMillisecond);

void BM_ExtractIntensity(benchmark::State& state)
{
    Derive(state, [](CRmData& m, const CRmData& s) {
        return derive::CreateExtractIntensityData(m, s, 3000);
    });
}
BENCHMARK(BM_ExtractIntensity)->Unit(benchmark::kMillisecond);

void BM_ExtractRegion(benchmark::State& state)
{
    const int side = Side();
    derive::RegionShape circle;
    circle.kind = derive::RegionShape::Circle;
    // For side 256 the centre is 128 and the radius 85, so the circle spans 43 to 213 and lies
    // wholly inside the frame.
    circle.cx = circle.cy = side / 2;
    circle.radius = side / 3;
    // Built before Derive starts its loop, so only the extraction is timed, not the drawing of the
    // mask.
    const auto mask = derive::RegionMask(circle, side, side);
    Derive(state,
           [&](CRmData& m, const CRmData& s) { return derive::CreateExtractRoiData(m, s, *mask); });
}
BENCHMARK(BM_ExtractRegion)->Unit(benchmark::kMillisecond);

}  // namespace
