// Rendering one frame of a 256 x 256 measurement for the display at zoom 2,
// with the directional 3 x 3 smoothing ("Transparent&Filter"): the plain
// renderer plus the nearest-neighbour stretch into the shown picture, and the
// interpolated zoom. A movie needs at least 500 frames per second here.
// bench/canvas/render_numpy.py times the same frame with numpy.
#include "BenchSupport.h"
#include "canvas/CRmImg.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRect>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct Fixture {
    RmGeometry geometry;
    RmInfoBlock block;
    std::vector<std::int16_t> frames, background;
    ColorTable table;

    explicit Fixture(int n)
    {
        geometry.width = geometry.height = std::int16_t(n);
        geometry.roiWidth = geometry.roiHeight = std::int16_t(n);
        geometry.frameCount = 1;
        geometry.valueScale = 1;
        geometry.averaging = 1.0f;
        geometry.samplingTime = 1.0f;
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> value(-400, 400), grey(0, 5000);
        frames.resize(std::size_t(n) * n);
        background.resize(frames.size());
        for (auto& v : frames) v = std::int16_t(value(rng));
        for (auto& v : background) v = std::int16_t(grey(rng));
        for (int i = 0; i < 256; ++i)
            table.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
        block.displayBase = 128;
        block.imageGain = 50;
        block.threshold = 20;
        block.pseudoColor = 1;
        block.filterMode = 2;
        block.monitorGain = 50;
        block.zoom = 2;
    }
};

void BM_RenderFrameZoom2(benchmark::State& state)
{
    const int n = int(benchsupport::Size(256, 16));
    Fixture f(n);
    CRmImg img(f.frames.data(), f.background.data(), f.table, 2, &f.geometry);
    DibBuffer shown;  // the picture shown, kept from frame to frame as a movie keeps it
    for (auto _ : state) {
        img.Update(f.block);
        img.GetBitmap().StretchNearestInto(2 * n, 2 * n, shown);
        benchmark::DoNotOptimize(shown.Data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameZoom2)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameInterpolatedZoom2(benchmark::State& state)
{
    const int n = int(benchsupport::Size(256, 16));
    Fixture f(n);
    f.block.interpolation = 1;
    CRmImg img(f.frames.data(), f.background.data(), f.table, 2, &f.geometry);
    for (auto _ : state) {
        img.Update(f.block);
        benchmark::DoNotOptimize(img.GetZoomedBitmap().Data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameInterpolatedZoom2)->Unit(benchmark::kMicrosecond);

// The plain bitmap of a frame stretched to zoom 2 as the view paints it
// into the canvas: 32-bit screen pixels (DibBuffer::ToScreenPixels), the
// 1 MiB of the 512 x 512 picture written.
void BM_RenderScreenPixelsZoom2(benchmark::State& state)
{
    const int n = int(benchsupport::Size(256, 16));
    Fixture f(n);
    CRmImg img(f.frames.data(), f.background.data(), f.table, 2, &f.geometry);
    img.Update(f.block);
    QImage canvas(2 * n, 2 * n, QImage::Format_RGB32);
    for (auto _ : state) {
        img.GetBitmap().ToScreenPixels(2 * n, 2 * n, QRect(0, 0, 2 * n, 2 * n), canvas.bits(),
                                       std::size_t(canvas.bytesPerLine()));
        benchmark::DoNotOptimize(canvas.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * canvas.sizeInBytes());
}
BENCHMARK(BM_RenderScreenPixelsZoom2)->Unit(benchmark::kMicrosecond);

// The reference of the render on one core: a memcpy of the bytes a frame
// shows (the 768 KiB of the 512 x 512 picture at zoom 2).
void BM_RenderOutputMemcpy(benchmark::State& state)
{
    const int n = int(benchsupport::Size(256, 16));
    const std::size_t bytes = std::size_t(2 * n) * std::size_t(2 * n) * 3;
    std::vector<std::uint8_t> from(bytes, 7), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_RenderOutputMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
