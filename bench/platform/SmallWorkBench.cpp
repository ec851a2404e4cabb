// Small recordings at the cost of their work, large ones at the speed of all
// threads: the tile panel (each mode; Small also without interpolation), the
// frame render (plain and interpolated, zoom 2), the activation map, the
// 3 x 3 median, the DF and phase maps, each on 32 x 32 x 1000 and on
// 256 x 256 x 2000, at the default threads and on one thread
// (omp_set_num_threads(1), as OMP_NUM_THREADS=1), on an idle machine and
// beside one busy loop per core (processes of their own, as other work on
// the machine). The wall time is the real time; the CPU time is the whole
// process's, so it holds what the waiting threads spend after a region.
// bench/small_work_table.py runs them and makes the table of
// bench/README.md ("Small recordings ...").
//
//   build/bench/qv_bench --benchmark_filter='BM_SmallWork'
//
// In the test suite's smoke run (QV_BENCH_SMOKE=1) each benchmark runs its
// idle rows once on 16 x 16 x 24 frames.
#include "BenchSupport.h"

#include "analysis/activation/ActivationMap.h"
#include "analysis/frequency/DfMap.h"
#include "analysis/frequency/PhaseMap.h"
#include "canvas/CRmImg.h"
#include "canvas/DibBuffer.h"
#include "data/CMsg.h"
#include "data/CRmData.h"
#include "data/ColorTable.h"
#include "data/DataSettings.h"
#include "data/RmRecords.h"
#include "platform/SharedSection.h"
#include "processing/FilterSteps.h"
#include "support/TestEnv.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TilePanel.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <omp.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

bool EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qv_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app != nullptr;
}

int FramesFor(int side) { return side <= 32 ? 1000 : 2000; }

// Beats every 200 frames, a front from the left with a rise of 10 frames
// and a slow return, in the sign of a voltage dye (downward), with noise.
std::int16_t Sample(std::int64_t k, std::int64_t x, std::int64_t y, int side)
{
    const std::int64_t onset = x * 40 / side + y * 10 / side;
    const std::int64_t t = ((k - onset) % 200 + 200) % 200;
    const std::int64_t ap = t < 10 ? t * 40 : std::max<std::int64_t>(0, 400 - (t - 10) * 3);
    const std::int64_t noise = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 31 - 15;
    return std::int16_t(-ap + noise);
}

// One recording of each size: the measurement (its frames in a frame store)
// with an untimed copy for the in-place median, and the same frames shared
// as Falvora shares them with a tile panel document attached to them.
struct Recording {
    int side, frames;
    std::unique_ptr<CRmData> data;
    std::vector<std::int16_t> original;
    ColorTable table;
    testenv::ScopedRuntimeFolder runtime;
    std::unique_ptr<platform::SharedSection> shared, sharedBack;
    CTovrelleDoc doc;

    explicit Recording(int n, int count) : side(n), frames(count)
    {
        static int counter = 0;
        const std::string name =
            "qvbench_small_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        SetMaxMemSizeMb(4096);
        data = std::make_unique<CRmData>("/bench/small.gsd");
        data->m_info.mappingName = name;
        if (data->AllocateFrames(n, n, count) != 1) {
            data.reset();
            return;
        }
        RmGeometry& g = data->m_geometry;
        g.width = g.roiWidth = g.origRoiWidth = std::int16_t(n);
        g.height = g.roiHeight = g.origRoiHeight = std::int16_t(n);
        g.frameCount = g.origFrameCount = std::uint16_t(count);
        g.samplingTime = g.origSamplingTime = 1;
        g.averaging = 1;
        g.valueScale = 1;
        data->m_state = DATA_STATE_FILE;
        const std::size_t plane = std::size_t(n) * std::size_t(n);
#pragma omp parallel for schedule(static)
        for (int k = 0; k < count; ++k)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    data->m_frames[std::size_t(k) * plane + std::size_t(y) * n + x] = Sample(k, x, y, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                data->m_background[std::size_t(y) * n + x] = std::int16_t(2000 + (x * 7 + y * 13) % 1500);
        original.assign(data->m_frames, data->m_frames + plane * std::size_t(count));
        RmInfoBlock& info = data->m_info;
        info.inverse = 1;
        info.imageGain = 32;
        info.monitorGain = 10;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(count - 1);
        info.zoom = 2;
        info.displayBase = 128;
        info.threshold = 20;
        info.pseudoColor = 1;
        info.filterMode = 2;
        info.waveGain = 32;
        info.waveFilterTime = 1;
        for (int i = 0; i < 256; ++i)
            table.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));

        CMsg m;
        m.m_geometry1 = g;
        m.m_geometry2 = g;
        m.m_info1 = info;
        m.m_info1.mappingName = name + "_t";
        m.m_info1.monitorGain = 50;
        m.m_info1.imageGain = 50;
        m.m_info2 = m.m_info1;
        shared = platform::SharedSection::Create(name + "_t", plane * 2 * std::size_t(count));
        sharedBack = platform::SharedSection::Create(name + "_tback", plane * 2);
        if (!shared || !sharedBack)
            return;
        std::memcpy(shared->WritableData(), data->m_frames, plane * 2 * std::size_t(count));
        std::memcpy(sharedBack->WritableData(), data->m_background, plane * 2);
        doc.TakeMessage(m);
        doc.AttachSharedMemory();
        doc.m_colorTable = table;
    }
};

Recording& RecordingOf(int side)
{
    static std::map<int, std::unique_ptr<Recording>> cache;
    auto& r = cache[side];
    if (!r)
        r = std::make_unique<Recording>(side, int(benchsupport::Size(FramesFor(side), 24)));
    return *r;
}

// One busy loop per core (a shell's `while :; do :; done`, as
// ../shared/tools/soak-tests.sh makes them) for the life of the object; none
// in the smoke run. They are programs of their own, not forks of this one:
// a fork would share this process's pages until it ends, and each first
// write of a page here would copy it.
class BusyLoops {
public:
    explicit BusyLoops(bool on)
    {
        if (!on || benchsupport::SmokeMode())
            return;
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        char sh[] = "/bin/sh", c[] = "-c", loop[] = "while :; do :; done";
        char* args[] = {sh, c, loop, nullptr};
        for (int i = 0; i < cores; ++i) {
            pid_t pid = 0;
            if (::posix_spawn(&pid, sh, nullptr, nullptr, args, environ) == 0)
                m_pids.push_back(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~BusyLoops()
    {
        for (pid_t p : m_pids) ::kill(p, SIGKILL);
        for (pid_t p : m_pids) ::waitpid(p, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> m_pids;
};

// Runs `work` as the row's arguments say (side, threads: 0 default or 1,
// busy: 0 or 1), once untimed first (plans, buffers and pages made) and
// after a pause in which the threads of the rows before stop waiting.
void RunRow(benchmark::State& state, const std::function<void(Recording&, bool timed)>& work,
            bool needsGui = false)
{
    if (needsGui && !EnsureGuiApplication()) {
        state.SkipWithError("no QGuiApplication");
        return;
    }
    const int side = int(benchsupport::Size(state.range(0), 16));
    Recording& r = RecordingOf(side);
    if (!r.data || !r.doc.IsAttached()) {
        state.SkipWithError("no recording");
        return;
    }
    const int threads = omp_get_max_threads();
    if (state.range(1) == 1)
        omp_set_num_threads(1);
    {
        BusyLoops busy(state.range(2) != 0);
        work(r, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(benchsupport::SmokeMode() ? 0 : 100));
        for (auto _ : state) work(r, true);
    }
    omp_set_num_threads(threads);
    state.counters["threads"] = state.range(1) == 1 ? 1 : threads;
    state.counters["frames"] = r.frames;
}

void TilePanel(benchmark::State& state, TileMode mode, int interpolation)
{
    RunRow(
        state,
        [&](Recording& r, bool) {
            r.doc.m_info1.interpolation = interpolation;
            const TileFrameSetups setups = InitialFrameSetups(r.doc.m_info1, r.doc.m_geometry1);
            DibBuffer panel = RenderPanel(r.doc, mode, setups);
            benchmark::DoNotOptimize(panel.Data());
        },
        true);
}

void BM_SmallWork_TileLarge(benchmark::State& s) { TilePanel(s, TILE_MODE_LARGE, 1); }
void BM_SmallWork_TileSmall(benchmark::State& s) { TilePanel(s, TILE_MODE_SMALL, 1); }
void BM_SmallWork_TileSmallPlain(benchmark::State& s) { TilePanel(s, TILE_MODE_SMALL, 0); }
void BM_SmallWork_Tile3D(benchmark::State& s) { TilePanel(s, TILE_MODE_3D, 1); }
void BM_SmallWork_TileMulti(benchmark::State& s) { TilePanel(s, TILE_MODE_MULTI, 1); }

// The canvas's frame at zoom 2, the next frame each time (a movie).
void FrameRender(benchmark::State& state, int interpolation)
{
    std::unique_ptr<CRmImg> img;
    RmInfoBlock block;
    int k = 0;
    RunRow(state, [&](Recording& r, bool) {
        if (!img) {
            block = r.data->m_info;
            block.interpolation = interpolation;
            img = std::make_unique<CRmImg>(r.data->m_frames, r.data->m_background, r.table, 2,
                                           &r.data->m_geometry);
        }
        block.frameCursors[0] = k;
        k = (k + 1) % r.frames;
        img->SetFrameFromList(block, 1);
        benchmark::DoNotOptimize(img->GetBitmap().Data());
    });
}

void BM_SmallWork_FrameRender(benchmark::State& s) { FrameRender(s, 0); }
void BM_SmallWork_FrameRenderInterpolated(benchmark::State& s) { FrameRender(s, 1); }

// 100 steps, Peak mode, filter 1, picture zoom 2 (the activation benchmark's).
void BM_SmallWork_ActivationMap(benchmark::State& state)
{
    ActivationSettings s;
    s.filterSize = 1;
    s.thresholdMode = kActivationPeak;
    s.threshold = 100;
    s.windowZoom = 2;
    ActivationResult result;
    RunRow(state, [&](Recording& r, bool) {
        const int step = std::max(1, (r.frames - 1) / 99);
        s.intervalMs = float(step);
        r.data->m_info.endFrame = std::uint16_t(std::min(r.frames - 1, 99 * step));
        ComputeActivationMap(*r.data, s, result, 0);
        r.data->m_info.endFrame = std::uint16_t(r.frames - 1);
        benchmark::DoNotOptimize(result.picture.Data());
    });
}

// The in-place median on the frames as they were (restored untimed, and
// once more after the row for the rows after it).
void BM_SmallWork_Median3(benchmark::State& state)
{
    Recording* last = nullptr;
    RunRow(state, [&](Recording& r, bool timed) {
        last = &r;
        if (timed)
            state.PauseTiming();
        std::memcpy(r.data->m_frames, r.original.data(), r.original.size() * 2);
        if (timed)
            state.ResumeTiming();
        processing::MedianFilter(*r.data, 3.0f);
        benchmark::ClobberMemory();
    });
    if (last)
        std::memcpy(last->data->m_frames, last->original.data(), last->original.size() * 2);
}

void BM_SmallWork_DfMap(benchmark::State& state)
{
    DfRiMaps maps;
    RunRow(state, [&](Recording& r, bool) {
        ComputeDfRiMaps(r.data->m_frames, r.data->m_background, r.data->m_geometry, r.data->m_info, maps);
        benchmark::DoNotOptimize(maps.df.data());
    });
}

void BM_SmallWork_PhaseMap(benchmark::State& state)
{
    PhaseCube cube;
    RunRow(state, [&](Recording& r, bool) {
        const RmInfoBlock block = PhaseBlock(r.data->m_info);
        ComputePhaseCube(r.data->m_frames, r.data->m_background, r.data->m_geometry, block,
                         r.data->m_info, 32.0, cube);
        benchmark::DoNotOptimize(cube.index.data());
    });
}

// Every row at both sizes, idle and busy, at the default threads and one;
// in the smoke run the small size idle only.
void Rows(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "threads", "busy"});
    for (int side : {32, 256})
        for (int busy : {0, 1})
            for (int threads : {0, 1})
                if (!benchsupport::SmokeMode() || (side == 32 && busy == 0))
                    b->Args({side, threads, busy});
    b->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    if (benchsupport::SmokeMode())
        b->Iterations(1);
    else
        b->MinTime(0.3);
}

}  // namespace

BENCHMARK(BM_SmallWork_TileLarge)->Apply(Rows);
BENCHMARK(BM_SmallWork_TileSmall)->Apply(Rows);
BENCHMARK(BM_SmallWork_TileSmallPlain)->Apply(Rows);
BENCHMARK(BM_SmallWork_Tile3D)->Apply(Rows);
BENCHMARK(BM_SmallWork_TileMulti)->Apply(Rows);
BENCHMARK(BM_SmallWork_FrameRender)->Apply(Rows);
BENCHMARK(BM_SmallWork_FrameRenderInterpolated)->Apply(Rows);
BENCHMARK(BM_SmallWork_ActivationMap)->Apply(Rows);
BENCHMARK(BM_SmallWork_Median3)->Apply(Rows);
BENCHMARK(BM_SmallWork_DfMap)->Apply(Rows);
BENCHMARK(BM_SmallWork_PhaseMap)->Apply(Rows);
