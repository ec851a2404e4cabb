// The thumbnail browser on a folder of 500 recordings of 128 x 128: every
// tile read and drawn grey (thumbs::ReadThumbnail + RenderGrayImage on all
// cores, as the browser's thread pool runs them) against a raw loop reading
// the same header and first-image bytes of every file on all cores. Target:
// within 2x of the raw loop. BM_ThumbnailGridReady times what the browser
// needs before its first paint: the listing and the grid size.
//
//   build/bench/qv_bench --benchmark_filter=Thumbnail
#include "viewer/DataSetFolder.h"

#include "thumbnails/ThumbnailReaders.h"
#include "thumbnails/ThumbnailScan.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

benchfolder::DataSetFolder& Folder()
{
    static benchfolder::DataSetFolder folder(int(benchsupport::Size(500, 8)));
    return folder;
}

void BM_ThumbnailAllTiles(benchmark::State& state)
{
    auto& f = Folder();
    const auto names = thumbs::ScanFolder(f.dir.Path(), 0);
    for (auto _ : state) {
        long total = 0;
#pragma omp parallel for schedule(dynamic) reduction(+ : total)
        for (long i = 0; i < long(names.size()); ++i) {
            const auto t = thumbs::ReadThumbnail((f.dir.Path() / names[std::size_t(i)]).string());
            const auto p = thumbs::RenderGrayImage(t);
            total += p.image.width();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = double(names.size());
}
BENCHMARK(BM_ThumbnailAllTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailRawBytes(benchmark::State& state)
{
    auto& f = Folder();
    const auto names = thumbs::ScanFolder(f.dir.Path(), 0);
    for (auto _ : state) {
        long total = 0;
#pragma omp parallel for schedule(dynamic) reduction(+ : total)
        for (long i = 0; i < long(names.size()); ++i) {
            std::vector<std::uint8_t> buf(65536);
            const std::string& name = names[std::size_t(i)];
            const std::string ext = name.substr(name.rfind('.'));
            std::string path = (f.dir.Path() / name).string();
            off_t offset = 0;
            std::size_t bytes = 128 * 128 * 2;
            if (ext == ".gsd") {
                offset = 0;
                bytes = 972 + 128 * 128 * 2;
            } else if (ext == ".rsh") {
                const int h = ::open(path.c_str(), O_RDONLY);
                total += ::pread(h, buf.data(), 4096, 0);
                ::close(h);
                path = path.substr(0, path.size() - 4) + ".rsm";
                bytes = 25600;
            } else if (ext == ".dml") {
                bytes = 136 * 136 * 2;
            } else {
                offset = 8;  // the first page follows the header
            }
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0)
                continue;
            total += ::pread(fd, buf.data(), bytes, offset);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = double(names.size());
}
BENCHMARK(BM_ThumbnailRawBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailGridReady(benchmark::State& state)
{
    auto& f = Folder();
    for (auto _ : state) {
        const auto names = thumbs::ScanFolder(f.dir.Path(), 0);
        benchmark::DoNotOptimize(thumbs::GridFor(int(names.size())));
    }
}
BENCHMARK(BM_ThumbnailGridReady)->Unit(benchmark::kMillisecond);

}  // namespace
