// Tile panel rendering from a read-only shared section: one 256 x 256 tile
// with smoothing, colour and filter mode 2 (target: at least 500 tiles per
// second on one core), the merged tile, the tile enlarged twice, a whole
// Small panel of a 64 x 64 ROI (88 tiles with captions and the colour bar)
// and a whole Multi wave panel of a 32 x 32 ROI over 16000 frames.
// bench/tilepanel/tile_numpy.py times the same tile with numpy.
#include "BenchSupport.h"
#include "canvas/DibBuffer.h"
#include "data/CMsg.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TilePanel.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <random>
#include <string>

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

// A measurement shared as Falvora shares it, and a document attached to it.
struct Shared {
    testenv::ScopedRuntimeFolder runtime;
    std::unique_ptr<platform::SharedSection> frames, back, frames2, back2;
    CTovrelleDoc doc;

    Shared(int n, int frameCount, bool merged)
    {
        static int counter = 0;
        const std::string name = "bench_tile_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(++counter);
        CMsg m;
        RmGeometry& g = m.m_geometry1;
        g.width = g.height = g.roiWidth = g.roiHeight = std::int16_t(n);
        g.frameCount = std::uint16_t(frameCount);
        g.valueScale = 1;
        g.averaging = 1.0f;
        g.samplingTime = 0.5f;
        m.m_geometry2 = g;
        RmInfoBlock& b = m.m_info1;
        b.mappingName = name;
        b.displayBase = 128;
        b.imageGain = 50;
        b.threshold = 20;
        b.pseudoColor = 1;
        b.filterMode = 2;
        b.monitorGain = 50;
        b.endFrame = std::uint16_t(frameCount - 1);
        m.m_info2 = b;
        m.m_info2.mappingName = name + "_p";
        if (merged) {
            b.mergeOn = 1;
            b.mergeParams.xShift = 2.5;
            b.mergeParams.rotation = 10;
            b.mergeParams.gain = 1.0;
            m.m_info1Partner = 1;
        }
        const std::size_t words = std::size_t(n) * n;
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> value(-400, 400), grey(0, 5000);
        auto make = [&](const std::string& nm, std::unique_ptr<platform::SharedSection>& f,
                        std::unique_ptr<platform::SharedSection>& bk) {
            f = platform::SharedSection::Create(nm, words * 2 * std::size_t(frameCount));
            bk = platform::SharedSection::Create(nm + "back", words * 2);
            auto* fv = reinterpret_cast<std::int16_t*>(f->WritableData());
            auto* bv = reinterpret_cast<std::int16_t*>(bk->WritableData());
            for (std::size_t i = 0; i < words * std::size_t(frameCount); ++i)
                fv[i] = std::int16_t(value(rng));
            for (std::size_t i = 0; i < words; ++i) bv[i] = std::int16_t(grey(rng));
        };
        make(name, frames, back);
        if (merged)
            make(name + "_p", frames2, back2);
        doc.TakeMessage(m);
        doc.AttachSharedMemory();
        for (int i = 0; i < 256; ++i)
            doc.m_colorTable.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
    }
};

void RunTiles(benchmark::State& state, bool merged, int interpolation, double scale)
{
    const int n = int(benchsupport::Size(256, 16));
    Shared s(n, 8, merged);
    s.doc.m_info1.interpolation = interpolation;
    int k = 0;
    for (auto _ : state) {
        s.doc.RenderTile(k, scale);
        benchmark::DoNotOptimize(s.doc.m_tile.Data());
        k = (k + 1) % 8;
    }
    state.SetItemsProcessed(state.iterations());  // tiles
}

void BM_TileSingle256(benchmark::State& state) { RunTiles(state, false, 0, 1.0); }
void BM_TileMerged256(benchmark::State& state) { RunTiles(state, true, 0, 1.0); }
void BM_TileEnlarged256x2(benchmark::State& state) { RunTiles(state, false, 1, 2.0); }

void BM_SmallPanel64(benchmark::State& state)
{
    if (!EnsureGuiApplication()) {
        state.SkipWithError("no QGuiApplication");
        return;
    }
    Shared s(int(benchsupport::Size(64, 16)), 100, false);
    TileFrameSetups setups = InitialFrameSetups(s.doc.m_info1, s.doc.m_geometry1);
    for (auto _ : state) {
        DibBuffer panel = RenderPanel(s.doc, TILE_MODE_SMALL, setups);
        benchmark::DoNotOptimize(panel.Data());
    }
    state.SetItemsProcessed(state.iterations());  // panels
}

// The Multi wave panel of a 32 x 32 ROI over 16000 frames: 400 waves of 16000
// points each over the enlarged background, beside the Small panel above.
void BM_MultiWavePanel32(benchmark::State& state)
{
    if (!EnsureGuiApplication()) {
        state.SkipWithError("no QGuiApplication");
        return;
    }
    Shared s(32, int(benchsupport::Size(16000, 20)), false);
    TileFrameSetups setups = InitialFrameSetups(s.doc.m_info1, s.doc.m_geometry1);
    for (auto _ : state) {
        DibBuffer panel = RenderPanel(s.doc, TILE_MODE_MULTI, setups);
        benchmark::DoNotOptimize(panel.Data());
    }
    state.SetItemsProcessed(state.iterations());  // panels
}

}  // namespace

BENCHMARK(BM_TileSingle256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileMerged256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileEnlarged256x2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallPanel64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiWavePanel32)->Unit(benchmark::kMillisecond);
