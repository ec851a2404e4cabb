// The APD map windows opening on a 256 x 256 measurement at picture zoom 2:
// the owner composes the picture from computed tables, fills the window and
// creates it, and the window paints (offscreen grab). The single-beat window
// shows the three maps with four cursors, the multi-beat one the mean and
// SD maps with one cursor.
#include "BenchApplication.h"
#include "BenchSupport.h"
#include "SquareMeasurement.h"

#include "analysis/activation/ApdMulti.h"
#include "analysis/activation/ApdMultiPicture.h"
#include "analysis/activation/ApdSingle.h"
#include "analysis/activation/ApdSinglePicture.h"
#include "analysis/activation/gui/CDlgAPD2Map.h"
#include "analysis/activation/gui/CDlgApdMap.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A measurement of `frames` frames: beats every 40 frames from frame 10
// (rise of 2 frames, plateau by column, fall of 30 a frame).
CRmData* MakeData(CTarqoDoc& doc, int side, int frames)
{
    // `p` is the phase within a 40-frame beat. For x = 0, y = 0 the plateau is 8: frame 10 gives p
    // = 0 and 150, p = 1 to 9 give 300, p = 10 gives 270, and p = 19 is back at 0. Every 8 columns
    // the beat starts one frame earlier, and the plateau varies from 8 to 12 with x + y. The base
    // of 20 is added to all values.
    auto owned = benchsupport::MakeSquareMeasurement("apdmapbench", side, frames, [](int k, int x, int y) {
        const int p = (k + 30 + x / 8) % 40, plateau = 8 + (x + y) % 5;
        const int v = p < 2 ? 150 * (p + 1) : p < 2 + plateau ? 300 : std::max(0, 300 - 30 * (p - 1 - plateau));
        return 20 + v;
    });
    // Callers must test for null; both then skip the benchmark.
    if (!owned)
        return nullptr;
    for (int i = 0; i < side * side; ++i)
        owned->m_background[i] = 1280;
    RmInfoBlock& info = owned->m_info;
    info.threshold = 1;
    // Frame 15 has phase 5 + x / 8: on the plateau at column 0, but at column 255 the phase is 36
    // and the signal is back at its base.
    info.frameCursors[0] = 15;
    info.waveFilterTime = 1;
    info.filterMode = 2;
    // Ownership moves to the document, so callers get a plain pointer that they must not delete.
    return doc.AppendData(std::move(owned));
}

// The benchmark fills the window itself, so the callbacks have nothing to do; only the beat mode
// needs a real answer.
struct NoMultiOwner : CDlgAPD2Map::Owner {
    bool IsMultiBeat() const override { return true; }
    void ShowWaveAtCursor(int) override {}
    void AdjustMeanMax(int) override {}
    void AdjustMeanMin(int) override {}
    void AdjustSdMax(int) override {}
    void AdjustSdMin(int) override {}
};

// Stands in for the control window in the same way, with every callback empty.
struct NoSingleOwner : CDlgApdMap::Owner {
    void AdjustColorRange(ApdRangeEnd, int) override {}
    void ShowWaveAtCursor(int) override {}
    void OnMapCursorReleased() override {}
};

// The filled map window created at `size` and painted offscreen; its
// destruction is left out of the timing.
template <class Map>
void CreatePaintDestroy(benchmark::State& state, Map& map, QSize size)
{
    // The resize follows the creation and precedes the grab, so the whole picture area is painted
    // at its intended size.
    map.Create();
    map.resize(size);
    const QPixmap shot = map.grab();
    benchmark::DoNotOptimize(shot.width());
    // The same `Map` object is created again in the next iteration, so it is destroyed here with
    // the clock stopped.
    state.PauseTiming();
    map.DestroyWindow();
    state.ResumeTiming();
}

// The tables are computed once before the loop. What is timed is composing the picture, filling
// the window's fields, creating it and painting it.
void BM_ApdMultiMapWindowOpen(benchmark::State& state)
{
    if (!benchsupport::EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    testenv::ScopedDataRoot root;
    // At 40 frames a beat, 400 frames span ten periods and the smoke size of 120 spans three.
    const int side = int(benchsupport::Size(256, 16)), frames = int(benchsupport::Size(400, 120));
    CTarqoDoc doc;
    CRmData* data = MakeData(doc, side, frames);
    if (!data) {
        state.SkipWithError("frame store");
        return;
    }
    ApdMultiTables t;
    // The order matters: the tables are allocated first, then the mask is built in them, and the
    // maps are computed last.
    t.Allocate(*data);
    BuildMultiValidMask(*data, t);
    ComputeMultiApdMaps(*data, data->m_info, ApdMultiSettings{}, t);
    // The window takes plain arrays of doubles, so the mean and SD are copied out of the per-slot
    // records, keeping the same index as the mask.
    std::vector<double> mean(t.validMask.size()), sd(t.validMask.size());
    for (std::size_t i = 0; i < mean.size(); ++i) {
        mean[i] = t.perSlot[i].mean;
        sd[i] = t.perSlot[i].sd;
    }
    MapPalette palette;
    LoadMapColorTable(palette, MapColorRow::SharedMap, "", data->m_palette);
    // Declared before the window, which holds its address, so it is destroyed after it.
    NoMultiOwner owner;
    CDlgAPD2Map map(doc, &owner);
    for (auto _ : state) {
        // Composed at zoom 2, the same value given to `m_zoom` below; change both together, or the
        // cursor and origins no longer fit the picture.
        const ApdMultiPicture pic = ComposeApdMultiPicture(*data, t, palette.palette, 2, 1, true);
        map.SetData(data);
        map.m_picture = pic.image;
        map.m_percent = 90;
        map.m_cursorOn = true;
        map.m_zoom = 2;
        map.m_cursor = QPoint(side / 2, side / 2);
        map.m_origin1 = pic.layout.origin1;
        map.m_origin2 = pic.layout.origin2;
        // These three pointers borrow the storage of `t`, `mean` and `sd`, which must not be
        // resized or freed while the window uses them.
        map.m_valid = t.validMask.data();
        map.m_values1 = mean.data();
        map.m_values2 = sd.data();
        map.m_bar1 = pic.layout.bar1;
        map.m_bar2 = pic.layout.bar2;
        CreatePaintDestroy(state, map, pic.image.size());
    }
    state.counters["width"] = map.m_picture.width();
}
// Real time is reported, so work done by other threads counts by its duration and not by the main
// thread's CPU time.
BENCHMARK(BM_ApdMultiMapWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Follows the multi-beat benchmark's pattern with the single-beat tables, again computed once
// outside the loop.
void BM_ApdMapWindowOpen(benchmark::State& state)
{
    if (!benchsupport::EnsureApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    testenv::ScopedDataRoot root;
    const int side = int(benchsupport::Size(256, 16)), frames = int(benchsupport::Size(120, 60));
    CTarqoDoc doc;
    CRmData* data = MakeData(doc, side, frames);
    if (!data) {
        state.SkipWithError("frame store");
        return;
    }
    ApdSingleTables t;
    // Allocation, mask and computation keep this order, as each step works on what the one before
    // left in `t`.
    t.Allocate(*data);
    BuildValidMask(*data, t);
    ApdSingleSettings s;
    ComputeApdMaps(*data, data->m_info, s, t);
    MapPalette palette;
    LoadMapColorTable(palette, MapColorRow::SharedMap, "", data->m_palette);
    NoSingleOwner owner;
    CDlgApdMap map(doc, owner, view::kNoReceiver);
    for (auto _ : state) {
        ApdPictureSettings ps;
        ps.zoom = 2;
        const ApdPicture pic = ComposeApdPicture(*data, t, palette.palette, ps);
        map.SetData(data);
        map.m_picture = pic.image;
        map.m_cursorCount = 4;
        map.m_bar = pic.layout.barAnchors;
        map.m_origin = pic.layout.mapOrigins;
        map.m_cursorOn = true;
        map.m_zoom = 2;
        // The window gets the address of the tables instead of separate value arrays, so `t` has
        // to outlive its use.
        map.m_tables = &t;
        // Places the cursors on the corners of a 10-pixel square: at side 256 they are (128, 128),
        // (138, 128), (128, 138) and (138, 138).
        for (int k = 0; k < 4; ++k)
            map.m_cursor[std::size_t(k)] = QPoint(side / 2 + 10 * (k % 2), side / 2 + 10 * (k / 2));
        CreatePaintDestroy(state, map, pic.image.size());
    }
    // Reports the composed picture's width, read from the copy of the last iteration that the
    // window still holds.
    state.counters["width"] = map.m_picture.width();
}
BENCHMARK(BM_ApdMapWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
