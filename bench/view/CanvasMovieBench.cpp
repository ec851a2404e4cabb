// Movie frames on the canvas: one pass of the canvas movie (CCanvasMovie::
// Step: the active cursor moves, the measurement's images are rendered for
// the new frame, its dirty rectangle of the canvas is rendered again) for a
// 256 x 256 x 2048 measurement at zoom 2 with two point waves, beside the
// bare image render of a frame (the images set to the frame) timed in the same
// iteration. Target: frames/s of the movie >= 0.5x those of the bare render
// ("ratio"); "line_moves_ratio" is the same over the passes that move the
// frame line in the wave boxes ("line_moves" of them; the others leave the
// boxes as they are). The bare render leaves the measurement at its frame,
// which is set back to the movie's before the next pass (not timed). The
// floor ("floor_ratio"): the bare render plus writing the image at the zoom
// into a canvas-sized bitmap, the least a frame shown on the canvas does (the
// frame-line columns, a few hundred pixels, left out). The all-data movie
// steps ten ticked 128 x 128 measurements of a 1600 x 4800 canvas and renders
// what the frame changes in each of them in one clipped pass (reported).
//
//   build/bench/qv_bench --benchmark_filter=Movie
#include "BenchApplication.h"
#include "BenchSupport.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "view/CanvasBenchFixture.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CTarqoView.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::unique_ptr<CanvasFixture> MakeCanvas(benchmark::State& state, const char* prefix, int count,
                                          int side, int frames)
{
    if (!benchsupport::EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return nullptr;
    }
    SetMaxMemSizeMb(2048);  // a 256 x 256 x 2048 store is above the default limit
    auto f = std::make_unique<CanvasFixture>(prefix, count, side, frames);
    if (f->view->GetDataList().size() != std::size_t(count)) {
        state.SkipWithError("measurements could not be made");
        return nullptr;
    }
    for (const auto& d : f->view->GetDataList()) {
        d->m_info.movieSpeed = 0;
        d->m_info.movieStep = 1;
        d->m_info.startFrame = 0;
        d->m_info.frameCursors[0] = 0;
        d->m_info.cursorCount = 1;
        d->m_selected = 1;
    }
    f->view->SetCurrentData(f->view->GetDataList().front().get());
    f->view->RenderCanvas();
    return f;
}

void BM_MovieFrame(benchmark::State& state)
{
    const int side = int(benchsupport::Size(256, 16));
    const int frames = int(benchsupport::Size(2048, 16));
    const auto canvas = MakeCanvas(state, "mvbench_", 1, side, frames);
    if (!canvas)
        return;
    CTarqoView& view = *canvas->view;
    CRmData* d = view.GetCurrentData();
    if (d->m_waves.empty()) {
        state.SkipWithError("the measurement has no wave");
        return;
    }
    const CRmWave& wave = *d->m_waves.front();
    CCanvasMovie& movie = CCanvasMovie::Of(view);
    movie.Start();
    const CRmImg& image = *d->m_images.front();
    const QRect placed = image.GetRect();
    QImage canvasCopy(view.Surface().Image().size(), QImage::Format_RGB32);
    canvasCopy.fill(Qt::white);
    double played = 0, bare = 0, written = 0, playedMoving = 0, bareMoving = 0;
    std::int64_t moving = 0;
    int frame = 0;
    for (auto _ : state) {
        const std::int32_t before = d->m_info.frameCursors[0];
        const auto t0 = Clock::now();
        const bool going = movie.Step();
        const auto t1 = Clock::now();
        const std::int32_t shown = d->m_info.frameCursors[0];
        // The bare render: the image of a frame, nothing drawn on the canvas.
        frame = (frame + 7) % frames;
        d->SetCurrentFrame(frame);
        const auto t2 = Clock::now();
        image.GetBitmap().ToScreenPixels(
            placed.width(), placed.height(), QRect(QPoint(0, 0), placed.size()),
            canvasCopy.bits() + std::size_t(placed.y()) * std::size_t(canvasCopy.bytesPerLine()) +
                std::size_t(placed.x()) * 4,
            std::size_t(canvasCopy.bytesPerLine()));
        const auto t3 = Clock::now();
        // The measurement back at the frame the movie shows, as playback
        // leaves it for the next pass (not timed).
        state.PauseTiming();
        d->SetCurrentFrame(shown);
        state.ResumeTiming();
        if (!going)
            state.SkipWithError("the movie stopped");
        played += Seconds(t0, t1);
        bare += Seconds(t1, t2);
        written += Seconds(t2, t3);
        if (wave.FrameLineX(d->m_info, before) != wave.FrameLineX(d->m_info, shown)) {
            ++moving;
            playedMoving += Seconds(t0, t1);
            bareMoving += Seconds(t1, t2);
        }
        state.SetIterationTime(Seconds(t0, t1));
    }
    movie.Stop();
    const double n = double(state.iterations());
    state.counters["movie_fps"] = played > 0 ? n / played : 0;
    state.counters["bare_fps"] = bare > 0 ? n / bare : 0;
    state.counters["ratio"] = played > 0 ? bare / played : 0;
    state.counters["floor_ratio"] = bare + written > 0 ? bare / (bare + written) : 0;
    // The passes that move the frame line in the wave boxes (the others
    // leave the boxes as they are).
    state.counters["line_moves"] = n > 0 ? double(moving) / n : 0;
    state.counters["line_moves_ratio"] = playedMoving > 0 ? bareMoving / playedMoving : 0;
}
BENCHMARK(BM_MovieFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MovieFrameAllData(benchmark::State& state)
{
    const int count = int(benchsupport::Size(10, 2));
    const int side = int(benchsupport::Size(128, 16));
    const int frames = int(benchsupport::Size(256, 16));
    const auto canvas = MakeCanvas(state, "mvallbench_", count, side, frames);
    if (!canvas)
        return;
    CCanvasMovie& movie = CCanvasMovie::Of(*canvas->view);
    movie.SetAllData(true);
    movie.Start();
    for (auto _ : state) {
        if (!movie.Step())
            state.SkipWithError("the movie stopped");
    }
    movie.Stop();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["measurements"] = count;
}
BENCHMARK(BM_MovieFrameAllData)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
