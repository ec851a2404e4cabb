// The activation map window opening on a 256 x 256 measurement at picture
// zoom 2: the control window computes the map, and the map window paints
// the 512 x 512 picture (offscreen).
#include "BenchApplication.h"
#include "BenchSupport.h"

#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/activation/gui/CDlgActivationMapMap.h"
#include "data/CRmData.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace {


void BM_ActivationWindowOpenAndPaint(benchmark::State& state)
{
    if (!benchsupport::EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    testenv::ScopedDataRoot root;
    const int side = int(benchsupport::Size(256, 16)), frames = int(benchsupport::Size(64, 8));
    CTarqoDoc doc;
    auto owned = std::make_unique<CRmData>("/tmp/bench/heart.gsd");
    owned->m_info.mappingName = "activationbench" + std::to_string(::getpid());
    owned->m_info.displayName = "heart";
    RmGeometry& g = owned->m_geometry;
    g.width = g.roiWidth = std::int16_t(side);
    g.height = g.roiHeight = std::int16_t(side);
    g.frameCount = std::uint16_t(frames);
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = 1;
    if (owned->AllocateFrames(side, side, frames) != 1) {
        state.SkipWithError("frame store");
        return;
    }
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                owned->m_frames[(std::size_t(k) * side + y) * side + x] =
                    std::int16_t(k * 4 >= x + y / 2 ? 200 : 0);
    owned->m_info.inverse = 1;
    owned->m_info.imageGain = 32;
    owned->m_info.monitorGain = 10;
    owned->m_info.threshold = 100;
    owned->m_info.startFrame = 0;
    owned->m_info.endFrame = std::uint16_t(frames - 1);
    owned->m_info.zoom = 1;
    CRmData* data = doc.AppendData(std::move(owned));
    CDlgActivationMap dlg(doc, nullptr);
    for (auto _ : state) {
        dlg.SetData(data);
        dlg.Create();
        const QPixmap shot = dlg.MapWindow()->grab();
        benchmark::DoNotOptimize(shot.width());
        state.PauseTiming();
        dlg.DestroyWindow();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ActivationWindowOpenAndPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
