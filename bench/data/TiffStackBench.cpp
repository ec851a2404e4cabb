// Loading a 512 x 512 x 1000 16-bit uncompressed TIFF stack.
//
// The stack is the file named by QV_BENCH_TIFF (bench/data/TiffStackBench_numpy.py
// passes the file it also reads with tifffile), else one written here.
#include "BenchSupport.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/TiffStack.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Width and height of the stack written here: a page is 512 * 512 = 262144 pixels, or 524288 bytes
// at 16 bits.
constexpr int kSide = 512;

// Background and frames in fresh anonymous memory, as numpy allocates a
// large array (transparent huge pages asked for).
struct BenchTarget : tiffstack::TiffStackTarget {
    // Stays null until a mapping has succeeded, so the destructor uses it, not bytes, to tell
    // whether there is anything to unmap.
    std::int16_t* store = nullptr;
    std::size_t bytes = 0;
    std::size_t image = 0;
    ~BenchTarget()
    {
        if (store)
            munmap(store, bytes);
    }
    bool AllocateFrames(int w, int h, int, int count) override
    {
        image = std::size_t(w) * h;
        // One image more than count, for the background, which shares the mapping with the frames.
        // With 512 x 512 and count 999 that is 262144 * 1000 * 2 = 524288000 bytes.
        bytes = image * std::size_t(count + 1) * 2;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        // Asked for before the first write, because the kernel picks the page size when memory is
        // first touched. It is only advice: if it is refused, the mapping still works with
        // ordinary pages, so the result is not checked.
        madvise(p, bytes, MADV_HUGEPAGE);
        store = static_cast<std::int16_t*>(p);
        return true;
    }
    std::int16_t* Background() override { return store; }
    // The background fills slot 0, so frame k lies in slot k + 1: Frame(0) starts 262144 values
    // into a 512 x 512 store.
    std::int16_t* Frame(int k) override { return store + image * std::size_t(k + 1); }
};

// The stacks written by this run, removed when the program ends.
struct WrittenStacks {
    std::vector<fs::path> paths;
    ~WrittenStacks()
    {
        // The error_code overload does not throw on a failed removal, which matters inside a
        // destructor.
        std::error_code ec;
        for (const auto& p : paths) fs::remove(p, ec);
    }
};

fs::path WriteStack(int pages)
{
    // Static, so the files outlive the single benchmark and are removed at program exit. Later
    // benchmarks with the same page count find the file and skip the writing.
    static WrittenStacks written;
    const fs::path path =
        fs::temp_directory_path() /
        ("qv-bench-stack-" + std::to_string(::getpid()) + "-" + std::to_string(pages) + ".tif");
    if (fs::exists(path))
        return path;
    // Noted before the file is created, so a partly written one is removed as well.
    written.paths.push_back(path);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    std::vector<std::uint16_t> page(std::size_t(kSide) * kSide);
    for (int p = 0; p < pages; ++p) {
        // The sum wraps at 65536: on page 0, pixel 9363 gives 65541, stored as 5. Each page is the
        // previous one shifted by 13.
        for (std::size_t i = 0; i < page.size(); ++i) page[i] = std::uint16_t(i * 7 + p * 13);
        // The tags are set again for every page, because TIFFWriteDirectory closes the current
        // directory and starts an empty one.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // All rows go into one strip, so the single write of strip 0 below covers the whole page.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kSide);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFWriteEncodedStrip(tif, 0, page.data(), tmsize_t(page.size() * 2));
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return path;
}

fs::path StackPath()
{
    const char* given = std::getenv("QV_BENCH_TIFF");
    // An empty variable counts as unset.
    return given && *given ? fs::path(given) : WriteStack(int(benchsupport::Size(1000, 3)));
}

}  // namespace

static void BM_TiffStackLoad512x512x1000(benchmark::State& state)
{
    const fs::path path = StackPath();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A new target each pass keeps the mapping and its first page faults inside the measured
        // time.
        auto target = std::make_unique<BenchTarget>();
        tiffstack::TiffStackResult result;
        if (tiffstack::ReadTiffStack(path, *target, &result) != 1) {
            state.SkipWithError("stack not read");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        bytes = std::int64_t(result.pages) * result.width * result.height * 2;
        benchmark::DoNotOptimize(target->store);
        // Giving the memory back is not part of the read.
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TiffStackLoad512x512x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole load of a measurement: CRmData::Load into its shared frame store.
static void BM_TiffStackLoadMeasurement512x512x1000(benchmark::State& state)
{
    const fs::path path = StackPath();
    const std::int32_t oldLimit = GetMaxMemSizeMb();
    SetMaxMemSizeMb(2048);
    int run = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto data = std::make_unique<CRmData>(path.string());
        // A new name for each pass and process keeps one load from meeting the store of another.
        data->m_info.mappingName =
            "qvbench" + std::to_string(::getpid()) + "_" + std::to_string(run++);
        if (data->Load(0) != 0) {
            state.SkipWithError("stack not loaded");
            break;
        }
        // The frame bytes plus one 16-bit image for the background.
        bytes = std::int64_t(data->m_frameBytes) +
                2 * data->m_geometry.width * data->m_geometry.height;
        benchmark::DoNotOptimize(data->m_frames);
        // Giving the store back is not part of the load.
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    // Also reached after a failed load, since the loop is left with break, so later benchmarks see
    // the old limit.
    SetMaxMemSizeMb(oldLimit);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TiffStackLoadMeasurement512x512x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floors: the pixel bytes of every page read by all threads, each page
// by one thread from its place in the file (as the reader does), into new
// memory made as BM_TiffStackLoad512x512x1000's target makes it, and into
// memory already written.
static void TiffPagesRead(benchmark::State& state, bool fresh)
{
    const fs::path path = StackPath();
    std::vector<tiffstack::TiffStack::DataRun> runs;
    tiffstack::TiffStack::OpenStatus status{};
    std::unique_ptr<tiffstack::TiffStack> stack = tiffstack::TiffStack::Open(path, &status);
    if (!stack) {
        state.SkipWithError("stack not opened");
        return;
    }
    const tiffstack::TiffPageTags first = stack->ReadTiffTags(false);
    // The first page is current after opening, so its run is taken before the first step. The walk
    // is serial and untimed; only the reads of the collected runs are measured.
    do {
        const auto run = stack->ContiguousRun(2);
        if (!run) {
            state.SkipWithError("a page is not one uncompressed run");
            return;
        }
        runs.push_back(*run);
    } while (stack->NextDirectory() == tiffstack::TiffStack::Step::Page);
    const int pages = int(runs.size());
    auto read = [&](BenchTarget& target) {
        bool ok = true;
#pragma omp parallel for schedule(dynamic, 4) reduction(&& : ok)
        for (int k = 0; k < pages; ++k) {
            // Page 0 is the background and page k is frame k - 1, so page 5 goes to Frame(4), slot
            // 5 of the mapping.
            std::int16_t* image = k == 0 ? target.Background() : target.Frame(k - 1);
            const auto& run = runs[std::size_t(k)];
            // The read stands left of &&, so a failure on one page does not skip the thread's
            // remaining pages.
            ok = stack->ReadRun(run, {reinterpret_cast<std::uint8_t*>(image), run.bytes}) && ok;
        }
        return ok;
    };
    auto make = [&] {
        auto target = std::make_unique<BenchTarget>();
        // One less than the pages, because AllocateFrames adds the background's image itself.
        target->AllocateFrames(int(first.width), int(first.height), int(first.width), pages - 1);
        return target;
    };
    std::unique_ptr<BenchTarget> kept = fresh ? nullptr : make();
    // This untimed read touches the kept memory once, so its page faults fall outside the loop.
    if (kept)
        read(*kept);
    for (auto _ : state) {
        // In the fresh case the mapping is made while the clock runs; otherwise target stays null
        // and the kept memory is read into again.
        std::unique_ptr<BenchTarget> target = fresh ? make() : nullptr;
        if (!read(target ? *target : *kept)) {
            state.SkipWithError("a page not read");
            break;
        }
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(pages) * first.width * first.height * 2);
}

static void BM_TiffStackPagesReadFreshBuffer(benchmark::State& state)
{
    TiffPagesRead(state, true);
}
// Wall time, because the reading is spread over OpenMP threads and the main thread's CPU time
// would miss the others' share.
BENCHMARK(BM_TiffStackPagesReadFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_TiffStackPagesRead(benchmark::State& state)
{
    TiffPagesRead(state, false);
}
BENCHMARK(BM_TiffStackPagesRead)->Unit(benchmark::kMillisecond)->UseRealTime();
