// Loading a Sarnex recording of 20 frame files (131 MB) from the page cache
// through CRmData::Load (header, frame store in shared memory, reference,
// frames, frame 0 cleared, two analog channels) against plain read() calls of
// the same 21 files. Target: the load runs at >= 0.5x the speed of the reads.
//
//   build/bench/qv_bench --benchmark_filter=Sarnex
#include "BenchSupport.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFrameBytes = 128 * 100 * 2;

// A recording of 20 files of 256 frames (2 in the smoke run).
struct SarnexRecording {
    testenv::TempDir dir;
    fs::path folder = dir.Path(), header;
    std::vector<fs::path> files;  // the reference and the frame files
    std::size_t bytes = 0;

    SarnexRecording()
    {
        const int count = int(benchsupport::Size(20, 2));
        std::vector<std::int16_t> frames(256 * kFrameBytes / 2);
        for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = std::int16_t(i * 13);
        std::string list = "sample_mode=DIF\r\nsample_time=0.5msec\r\nData-File-List\r\nb.rsm\r\n";
        Write(folder / "b.rsm", frames.data(), kFrameBytes);
        for (int f = 0; f < count; ++f) {
            const std::string name = "b" + std::to_string(f) + ".rsd";
            Write(folder / name, frames.data(), frames.size() * 2);
            list += name + "\r\n";
        }
        header = folder / "b.rsh";
        std::ofstream(header, std::ios::binary) << list;
        std::vector<char> buf(bytes);
        ReadAll(buf);  // into the page cache
    }
    void Write(const fs::path& p, const void* data, std::size_t n)
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(n));
        files.push_back(p);
        bytes += n;
    }

    // One read() per file into consecutive parts of the buffer.
    std::size_t ReadInto(char* buf, std::size_t size) const
    {
        std::size_t at = 0;
        for (const fs::path& p : files) {
            const int fd = ::open(p.c_str(), O_RDONLY);
            const ssize_t n = ::read(fd, buf + at, size - at);
            ::close(fd);
            if (n > 0)
                at += std::size_t(n);
        }
        return at;
    }
    // The same files read by all threads, each file into its own part.
    std::size_t ParallelReadInto(char* buf) const
    {
        std::vector<std::size_t> at(files.size() + 1, 0);
        for (std::size_t i = 0; i < files.size(); ++i)
            at[i + 1] = at[i] + std::size_t(fs::file_size(files[i]));
        std::size_t total = 0;
#pragma omp parallel for schedule(dynamic, 4) reduction(+ : total)
        for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(files.size()); ++i) {
            const int fd = ::open(files[std::size_t(i)].c_str(), O_RDONLY);
            const ssize_t n = ::pread(fd, buf + at[std::size_t(i)],
                                      at[std::size_t(i) + 1] - at[std::size_t(i)], 0);
            ::close(fd);
            if (n > 0)
                total += std::size_t(n);
        }
        return total;
    }
    void ReadAll(std::vector<char>& buf) const
    {
        benchmark::DoNotOptimize(ReadInto(buf.data(), buf.size()));
    }
};

const SarnexRecording& Recording()
{
    static SarnexRecording rec;
    return rec;
}

void BM_SarnexLoad(benchmark::State& state)
{
    const SarnexRecording& r = Recording();
    const std::int32_t oldLimit = GetMaxMemSizeMb();
    SetMaxMemSizeMb(1024);
    msg::ScopedMessageCapture quiet;
    int counter = 0;
    for (auto _ : state) {
        auto d = std::make_unique<CRmData>(r.header.string());
        d->m_info.mappingName =
            "qv_sarnexbench_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        if (d->Load(0) != 0 || !quiet.Messages().empty())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(d->m_frames);
        // Freeing the store is not part of the load.
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    SetMaxMemSizeMb(oldLimit);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(r.bytes));
}
BENCHMARK(BM_SarnexLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: plain read() calls of the same files into a buffer that is
// already mapped.
void BM_SarnexPlainRead(benchmark::State& state)
{
    const SarnexRecording& r = Recording();
    std::vector<char> buf(r.bytes, 1);
    for (auto _ : state) {
        r.ReadAll(buf);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(r.bytes));
}
BENCHMARK(BM_SarnexPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reads into a newly allocated buffer: its pages are new, as the
// frame store's are, so this shows what new memory costs on the machine.
void BM_SarnexPlainReadFreshBuffer(benchmark::State& state)
{
    const SarnexRecording& r = Recording();
    for (auto _ : state) {
        std::unique_ptr<char[]> fresh(new char[r.bytes]);
        const std::size_t at = r.ReadInto(fresh.get(), r.bytes);
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(r.bytes));
}
BENCHMARK(BM_SarnexPlainReadFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floors with the loader's threads: the files read by all threads into
// a buffer that is already mapped, and into new memory on huge pages (what a
// new frame store is).
void BM_SarnexParallelRead(benchmark::State& state)
{
    const SarnexRecording& r = Recording();
    std::vector<char> buf(r.bytes, 1);
    for (auto _ : state) benchmark::DoNotOptimize(r.ParallelReadInto(buf.data()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(r.bytes));
}
BENCHMARK(BM_SarnexParallelRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SarnexParallelReadFreshBuffer(benchmark::State& state)
{
    const SarnexRecording& r = Recording();
    for (auto _ : state) {
        char* fresh = static_cast<char*>(platform::MapHugePages(r.bytes));
        benchmark::DoNotOptimize(r.ParallelReadInto(fresh));
        state.PauseTiming();
        platform::UnmapHugePages(fresh, r.bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(r.bytes));
}
BENCHMARK(BM_SarnexParallelReadFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
