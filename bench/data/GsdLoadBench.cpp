// Loading a .gsd from the page cache (CRmData::Load: records, frame store in
// shared memory, background, frames, analog) against reading the same file
// into a buffer with one read() call. Target: the load runs at >= 0.5x the
// speed of the single read.
//
//   build/bench/qv_bench --benchmark_filter=Gsd
#include "BenchSupport.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/ByteRecord.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A 512 x 512 measurement of 511 frames and two analog channels: 256 MB.
struct GsdFile {
    testenv::TempDir dir;
    fs::path path = dir / "bench.gsd";
    std::size_t bytes = 0;

    GsdFile()
    {
        const int W = 512, H = 512, F = int(benchsupport::Size(511, 2)), C = 2, S = 20;
        std::vector<std::uint8_t> head(972, 0);
        RmGeometry g;
        g.width = g.roiWidth = g.origRoiWidth = W;
        g.height = g.roiHeight = g.origRoiHeight = H;
        g.frameCount = g.origFrameCount = std::uint16_t(F);
        g.averaging = 1, g.samplingTime = g.origSamplingTime = 1;
        g.Pack(std::span(head).subspan(256, 72));
        RmAnalogLayout a;
        a.channelCount = C, a.samplesPerFrame = S, a.frameCount = std::uint16_t(F);
        a.Pack(std::span(head).subspan(328, 20));
        RmInfoBlock info;
        info.comment = " ";
        info.Pack(std::span(head).subspan(348, 624));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        std::vector<std::int16_t> image(std::size_t(W) * H);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::int16_t(i * 7);
        for (int k = 0; k <= F; ++k)
            out.write(reinterpret_cast<const char*>(image.data()),
                      std::streamsize(image.size() * 2));
        std::vector<std::int16_t> analog(std::size_t(C) * F * S, 3);
        out.write(reinterpret_cast<const char*>(analog.data()), std::streamsize(analog.size() * 2));
        out.close();
        bytes = fs::file_size(path);
        ReadOnce(nullptr);  // into the page cache
    }
    // One read() of the whole file; buf null: a fresh buffer.
    void ReadOnce(std::vector<char>* buf) const
    {
        std::vector<char> own;
        if (!buf) {
            own.resize(bytes);
            buf = &own;
        }
        const int fd = ::open(path.c_str(), O_RDONLY);
        const ssize_t n = ::read(fd, buf->data(), bytes);
        ::close(fd);
        benchmark::DoNotOptimize(n);
    }
};

const GsdFile& File()
{
    static GsdFile file;
    return file;
}

void BM_GsdLoad(benchmark::State& state)
{
    const GsdFile& f = File();
    SetMaxMemSizeMb(2048);
    msg::ScopedMessageCapture quiet;
    int counter = 0;
    for (auto _ : state) {
        auto d = std::make_unique<CRmData>(f.path.string());
        d->m_info.mappingName =
            "qv_gsdbench_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        const std::int32_t r = d->Load(0);
        if (r != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(d->m_frames);
        // Freeing the store is not part of the load.
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.bytes));
}
BENCHMARK(BM_GsdLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: one read() of the file into a buffer that is already mapped.
void BM_GsdSingleRead(benchmark::State& state)
{
    const GsdFile& f = File();
    std::vector<char> buf(f.bytes, 1);
    for (auto _ : state) {
        f.ReadOnce(&buf);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.bytes));
}
BENCHMARK(BM_GsdSingleRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same single read into a freshly allocated buffer (its pages are new,
// as the frame store's are).
void BM_GsdSingleReadFreshBuffer(benchmark::State& state)
{
    const GsdFile& f = File();
    for (auto _ : state) f.ReadOnce(nullptr);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.bytes));
}
BENCHMARK(BM_GsdSingleReadFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floors with the loader's threads: the file read by all threads into a
// buffer that is already mapped, and into new memory on huge pages (what a
// new frame store is).
void BM_GsdParallelRead(benchmark::State& state)
{
    const GsdFile& f = File();
    std::vector<char> buf(f.bytes, 1);
    for (auto _ : state) {
        const int fd = ::open(f.path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(benchsupport::ParallelPread(fd, buf.data(), f.bytes));
        ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.bytes));
}
BENCHMARK(BM_GsdParallelRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GsdParallelReadFreshBuffer(benchmark::State& state)
{
    const GsdFile& f = File();
    for (auto _ : state) {
        char* fresh = static_cast<char*>(platform::MapHugePages(f.bytes));
        const int fd = ::open(f.path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(benchsupport::ParallelPread(fd, fresh, f.bytes));
        ::close(fd);
        state.PauseTiming();
        platform::UnmapHugePages(fresh, f.bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.bytes));
}
BENCHMARK(BM_GsdParallelReadFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
