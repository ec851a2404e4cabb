// Saving and reading a canvas file (.rmg) of ten 128 x 128 x 1000 .gsd
// measurements, each with two history entries ("Division(%)", kept but not
// replayed, and "Inverse", replayed on reading) and two point waves, beside a
// raw write and read of the same bytes timed in the same iteration. Target:
// the canvas runs at >= 0.5x the raw speed ("ratio").
//
//   Save: the canvas file built and written through platform::AtomicFile
//         (complete file, fsync, rename); raw: write() of as many bytes, fsync.
//   Read: the canvas file read (every measurement reloaded from its .gsd and
//         its history replayed); raw: read() of the .rmg and every .gsd;
//         "gsd_ratio": the ten .gsd files opened as data files (CRmData::Load
//         alone); "floor_ratio": that load plus one parallel copy of every
//         measurement's frames into fresh memory, the least a replay that
//         keeps an undo copy can take; "target_ratio": 0.5.
//
//   build/bench/qv_bench --benchmark_filter=CanvasFile
#include "BenchApplication.h"
#include "BenchSupport.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/ParallelCopy.h"
#include "platform/MessageReport.h"
#include "processing/ProcessingSteps.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct CanvasFiles {
    testenv::TempDir dir;
    std::vector<fs::path> data;
    fs::path rmg = dir / "bench.rmg";
    fs::path raw = dir / "raw.bin";
    CTarqoDoc doc;
    view::CanvasSettings settings{1600, 4800, 3, true};
    std::size_t rmgBytes = 0;
    std::size_t dataBytes = 0;
    bool ok = true;

    CanvasFiles()
    {
        processing::RegisterProcessing();
        SetMaxMemSizeMb(2048);
        msg::ScopedMessageCapture quiet;
        const int count = int(benchsupport::Size(10, 2));
        const int side = int(benchsupport::Size(128, 16));
        const int frames = int(benchsupport::Size(1000, 8));
        for (int i = 0; i < count; ++i) {
            const fs::path path = dir / ("m" + std::to_string(i) + ".gsd");
            if (!WriteRecording(path, side, frames, i)) {
                ok = false;
                return;
            }
            data.push_back(path);
            dataBytes += fs::file_size(path);
            CRmData* d = doc.AppendData(std::make_unique<CRmData>(path.string()));
            d->m_info.mappingName = doc.MakeUniqueDataName(path.string());
            if (d->Load(0) != 0) {
                ok = false;
                return;
            }
            d->ValidateDisplaySettings();
            d->SetPosition(QPoint(20 + 300 * (i % 5), 50 + 400 * (i / 5)), false);
            d->AddImage();
            d->AddPointWave(QPoint(side / 4, side / 4));
            d->AddPointWave(QPoint(side / 2, side / 2));
            for (const RmHistoryEntry& e : {RmHistoryEntry{HIST_DIVISION_PERCENT, 0, 0, ""},
                                            RmHistoryEntry{HIST_INVERSE, 0, 0, ""}})
                d->m_history.push_back(std::make_unique<RmHistoryEntry>(e));
        }
        ok = view::WriteCanvasFile(doc, rmg.string(), settings);
        rmgBytes = ok ? fs::file_size(rmg) : 0;
    }

    static bool WriteRecording(const fs::path& path, int side, int frames, int seed)
    {
        CRmData d(path.string());
        d.m_info.mappingName = "qv_rmgbench_" + std::to_string(::getpid()) + "_src";
        if (d.AllocateFrames(side, side, frames) != 1)
            return false;
        RmGeometry& g = d.m_geometry;
        g.width = g.roiWidth = g.origRoiWidth = std::int16_t(side);
        g.height = g.roiHeight = g.origRoiHeight = std::int16_t(side);
        g.frameCount = g.origFrameCount = std::uint16_t(frames);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = g.origSamplingTime = 1;
        d.m_info.endFrame = std::uint16_t(frames - 1);
        const std::size_t n = std::size_t(side) * side * std::size_t(frames);
        for (std::size_t k = 0; k < n; ++k) d.m_frames[k] = std::int16_t((k * 13 + seed) % 2000);
        std::string p = path.string();
        return d.SaveGsd(p, 1) == 1;
    }

    // Writes `bytes` bytes as a file and makes them durable, as the save does.
    bool RawWrite(const std::vector<char>& bytes) const
    {
        const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return written && synced;
    }

    // Reads the canvas file and every data file, each into a fresh buffer.
    std::size_t RawRead() const
    {
        std::size_t total = 0;
        std::vector<fs::path> files = data;
        files.push_back(rmg);
        for (const fs::path& f : files) {
            std::vector<char> buf(fs::file_size(f));
            const int fd = ::open(f.c_str(), O_RDONLY);
            const ssize_t n = ::read(fd, buf.data(), buf.size());
            ::close(fd);
            benchmark::DoNotOptimize(buf.data());
            total += std::size_t(std::max<ssize_t>(0, n));
        }
        return total;
    }
};

CanvasFiles& Files()
{
    benchsupport::EnsureApplication();
    static CanvasFiles files;
    return files;
}

void Report(benchmark::State& state, double canvas, double raw, std::size_t bytes)
{
    const double mb = double(bytes) * double(state.iterations()) / 1e6;
    state.counters["canvas_MBps"] = canvas > 0 ? mb / canvas : 0;
    state.counters["raw_MBps"] = raw > 0 ? mb / raw : 0;
    state.counters["ratio"] = canvas > 0 ? raw / canvas : 0;
}

void BM_CanvasFileSave(benchmark::State& state)
{
    CanvasFiles& f = Files();
    if (!f.ok) {
        state.SkipWithError("the canvas could not be made");
        return;
    }
    msg::ScopedMessageCapture quiet;
    const std::vector<char> same(f.rmgBytes, 7);
    double canvas = 0, raw = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool saved = view::WriteCanvasFile(f.doc, f.rmg.string(), f.settings);
        const auto t1 = Clock::now();
        const bool rawOk = f.RawWrite(same);
        const auto t2 = Clock::now();
        if (!saved || !rawOk)
            state.SkipWithError("write failed");
        canvas += Seconds(t0, t1);
        raw += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    Report(state, canvas, raw, f.rmgBytes);
    state.counters["file_MB"] = double(f.rmgBytes) / 1e6;
}
BENCHMARK(BM_CanvasFileSave)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CanvasFileRead(benchmark::State& state)
{
    CanvasFiles& f = Files();
    if (!f.ok) {
        state.SkipWithError("the canvas could not be made");
        return;
    }
    msg::ScopedMessageCapture quiet;
    CTarqoDoc doc;
    double canvas = 0, raw = 0, plain = 0, floor = 0;
    int counter = 0;
    for (auto _ : state) {
        {
            // The data files alone, each loaded as a measurement.
            std::vector<std::unique_ptr<CRmData>> loaded;
            const auto t0 = Clock::now();
            for (const fs::path& p : f.data) {
                auto d = std::make_unique<CRmData>(p.string());
                d->m_info.mappingName = "qv_rmgbench_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(++counter);
                if (d->Load(0) != 0)
                    state.SkipWithError("load failed");
                loaded.push_back(std::move(d));
            }
            const auto t1 = Clock::now();
            // The least a replay that keeps an undo copy adds: one copy of
            // every measurement's frames by all threads into fresh memory.
            std::vector<std::unique_ptr<std::int16_t[]>> copies;
            for (const auto& d : loaded) {
                copies.emplace_back(new std::int16_t[d->m_frameBytes / 2]);
                rm::ParallelCopy(copies.back().get(), d->m_frames, d->m_frameBytes);
            }
            const auto t2 = Clock::now();
            plain += Seconds(t0, t1);
            floor += Seconds(t0, t2);
        }
        doc.DeleteAllObjects();  // freeing the last read is not part of reading
        view::CanvasSettings settings;
        const auto t0 = Clock::now();
        const bool read = view::ReadCanvasFile(doc, f.rmg.string(), settings).ok;
        const auto t1 = Clock::now();
        const std::size_t rawBytes = f.RawRead();
        const auto t2 = Clock::now();
        if (!read || doc.GetDataList().size() != f.data.size() || rawBytes == 0)
            state.SkipWithError("read failed");
        canvas += Seconds(t0, t1);
        raw += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    Report(state, canvas, raw, f.rmgBytes + f.dataBytes);
    state.counters["gsd_ratio"] = plain > 0 ? raw / plain : 0;
    state.counters["floor_ratio"] = floor > 0 ? raw / floor : 0;
    state.counters["target_ratio"] = 0.5;
    state.counters["files_MB"] = double(f.rmgBytes + f.dataBytes) / 1e6;
}
BENCHMARK(BM_CanvasFileRead)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
