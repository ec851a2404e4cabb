// Saving and reading a canvas file (.rmg) of ten 128 x 128 x 1000 .gsd
// measurements, each with two history entries ("Division(%)", kept but not
// replayed, and "Inverse", replayed on reading) and two point waves, beside a
// raw write and read of the same bytes timed in the same iteration. Target:
// the canvas runs at >= 0.5x the raw speed ("ratio").
//
//   Save: the canvas file built and written through platform::AtomicFile
//         (complete file, fsync, rename); raw: write() of as many bytes, fsync.
//   Read: the canvas file read (every measurement reloaded from its .gsd and
//         its history replayed); raw: read() of the .rmg and every .gsd, each
//         into a std::vector freed before the next file, so that from the
//         second file on the allocator hands back the memory the file before
//         used (warm pages). "fresh_ratio": against a read() of each file into
//         memory newly mapped for it, whose pages the read touches first, as
//         a load must; "gsd_ratio": the ten .gsd files opened as data files
//         (CRmData::Load alone); "floor_ratio": that load plus one parallel
//         copy of every measurement's frames into fresh memory, the least a
//         replay that keeps an undo copy can take; "target_ratio": 0.5.
//   ReadFloor: what this machine takes at least for a canvas read, beside the
//         same raw read in the same iteration: every file read by all threads
//         into newly mapped memory, plus one parallel copy of the frames into
//         newly mapped memory (the undo copy): "ratio" against the raw read,
//         "fresh_ratio" against the raw read into fresh memory; "store_ratio"
//         the same with the frames read into new shared sections, as the
//         frame store holds them.
//
//   build/bench/qv_bench --benchmark_filter=CanvasFile
#include "BenchApplication.h"
#include "BenchSupport.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/ParallelCopy.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"
#include "platform/SharedSection.h"
#include "processing/ProcessingSteps.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Memory newly mapped, released with the object.
struct Mapping {
    void* data = nullptr;
    std::size_t bytes = 0;
    explicit Mapping(std::size_t n) : bytes(n)
    {
        void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data = p == MAP_FAILED ? nullptr : p;
    }
    Mapping(Mapping&& o) noexcept : data(std::exchange(o.data, nullptr)), bytes(o.bytes) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    Mapping& operator=(Mapping&&) = delete;
    ~Mapping()
    {
        if (data)
            ::munmap(data, bytes);
    }
};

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

    std::vector<fs::path> AllFiles() const
    {
        std::vector<fs::path> files = data;
        files.push_back(rmg);
        return files;
    }

    // Reads the canvas file and every data file, each into a buffer of its
    // own freed after it (the allocator reuses the memory of the file before).
    std::size_t RawRead() const
    {
        std::size_t total = 0;
        for (const fs::path& f : AllFiles()) {
            std::vector<char> buf(fs::file_size(f));
            const int fd = ::open(f.c_str(), O_RDONLY);
            const ssize_t n = ::read(fd, buf.data(), buf.size());
            ::close(fd);
            benchmark::DoNotOptimize(buf.data());
            total += std::size_t(std::max<ssize_t>(0, n));
        }
        return total;
    }

    // As RawRead, each file into memory newly mapped for it; the mappings
    // are returned, to be released after the timed span.
    std::size_t RawReadFresh(std::vector<Mapping>& keep) const
    {
        std::size_t total = 0;
        for (const fs::path& f : AllFiles()) {
            Mapping m(fs::file_size(f));
            const int fd = ::open(f.c_str(), O_RDONLY);
            const ssize_t n = m.data ? ::read(fd, m.data, m.bytes) : -1;
            ::close(fd);
            total += std::size_t(std::max<ssize_t>(0, n));
            keep.push_back(std::move(m));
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
    double canvas = 0, raw = 0, rawFresh = 0, plain = 0, floor = 0;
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
        std::vector<Mapping> mapped;
        const std::size_t freshBytes = f.RawReadFresh(mapped);
        const auto t3 = Clock::now();
        mapped.clear();
        if (!read || doc.GetDataList().size() != f.data.size() || rawBytes == 0 ||
            freshBytes != rawBytes)
            state.SkipWithError("read failed");
        canvas += Seconds(t0, t1);
        raw += Seconds(t1, t2);
        rawFresh += Seconds(t2, t3);
        state.SetIterationTime(Seconds(t0, t1));
    }
    Report(state, canvas, raw, f.rmgBytes + f.dataBytes);
    state.counters["fresh_ratio"] = canvas > 0 ? rawFresh / canvas : 0;
    state.counters["gsd_ratio"] = plain > 0 ? raw / plain : 0;
    state.counters["floor_ratio"] = floor > 0 ? raw / floor : 0;
    state.counters["target_ratio"] = 0.5;
    state.counters["files_MB"] = double(f.rmgBytes + f.dataBytes) / 1e6;
}
BENCHMARK(BM_CanvasFileRead)->Unit(benchmark::kMillisecond)->UseManualTime();

struct FloorMemory {
    std::vector<Mapping> mapped;
    std::vector<std::unique_ptr<platform::SharedSection>> sections;
};

// Reads every file by all threads into newly mapped memory (or, for the data
// files with `store`, into new shared sections) and copies the frames once
// by all threads into newly mapped memory, all kept in `keep` (released after
// the timed span, as a read keeps what it read); the bytes read.
std::size_t FloorRead(const CanvasFiles& f, bool store, int& counter, FloorMemory& keep)
{
    std::vector<Mapping>& mapped = keep.mapped;
    std::vector<std::unique_ptr<platform::SharedSection>>& sections = keep.sections;
    std::size_t total = 0;
    for (const fs::path& p : f.AllFiles()) {
        const std::size_t n = fs::file_size(p);
        void* to = nullptr;
        if (store && p != f.rmg) {
            sections.push_back(platform::SharedSection::Create(
                "qv_rmgfloor_" + std::to_string(::getpid()) + "_" + std::to_string(++counter), n));
            to = sections.back() ? sections.back()->WritableData() : nullptr;
        } else {
            mapped.emplace_back(n);
            to = mapped.back().data;
        }
        RawFile file;
        if (!to || !file.Open(p.string()))
            return 0;
        total += file.ReadAtIntoNew(0, to, n);
        if (p != f.rmg) {
            Mapping undo(n);
            if (!undo.data)
                return 0;
            rm::ParallelCopy(undo.data, to, n);
            mapped.push_back(std::move(undo));
        }
    }
    return total;
}

void BM_CanvasFileReadFloor(benchmark::State& state)
{
    CanvasFiles& f = Files();
    if (!f.ok) {
        state.SkipWithError("the canvas could not be made");
        return;
    }
    double floor = 0, storeFloor = 0, raw = 0, rawFresh = 0;
    int counter = 0;
    for (auto _ : state) {
        FloorMemory plainMemory, storeMemory;
        const auto t0 = Clock::now();
        const std::size_t floorBytes = FloorRead(f, false, counter, plainMemory);
        const auto t1 = Clock::now();
        plainMemory.mapped.clear();
        const auto t1b = Clock::now();
        const std::size_t storeBytes = FloorRead(f, true, counter, storeMemory);
        const auto t2 = Clock::now();
        storeMemory.mapped.clear();
        storeMemory.sections.clear();
        const auto t2b = Clock::now();
        const std::size_t rawBytes = f.RawRead();
        const auto t3 = Clock::now();
        std::vector<Mapping> mapped;
        const std::size_t freshBytes = f.RawReadFresh(mapped);
        const auto t4 = Clock::now();
        mapped.clear();
        if (rawBytes == 0 || floorBytes != rawBytes || storeBytes != rawBytes ||
            freshBytes != rawBytes)
            state.SkipWithError("read failed");
        floor += Seconds(t0, t1);
        storeFloor += Seconds(t1b, t2);
        raw += Seconds(t2b, t3);
        rawFresh += Seconds(t3, t4);
        state.SetIterationTime(Seconds(t0, t1));
    }
    Report(state, floor, raw, f.rmgBytes + f.dataBytes);
    state.counters["fresh_ratio"] = floor > 0 ? rawFresh / floor : 0;
    state.counters["store_ratio"] = storeFloor > 0 ? raw / storeFloor : 0;
}
BENCHMARK(BM_CanvasFileReadFloor)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
