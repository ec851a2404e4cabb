// Listing a folder of data sets in the viewer until every row holds its
// summary (viewer::ListFolder of "ALL": names, dates, header summaries)
// against a raw loop that opens every listed file and reads the same header
// bytes (the .gsh of a .gsd, the text of a .rsh, 132 bytes of a .dml, the
// header and every directory of a TIFF). Target: within 2x of the raw loop.
//
//   build/bench/qv_bench --benchmark_filter=ViewerList
#include "viewer/DataSetFolder.h"

#include "platform/MessageReport.h"
#include "viewer/DataFileList.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

benchfolder::DataSetFolder& Folder()
{
    static benchfolder::DataSetFolder folder(int(benchsupport::Size(500, 8)));
    return folder;
}

std::size_t ReadAt(int fd, off_t offset, std::uint8_t* buf, std::size_t n)
{
    const ssize_t r = ::pread(fd, buf, n, offset);
    return r < 0 ? 0 : std::size_t(r);
}

void BM_ViewerListFolder(benchmark::State& state)
{
    auto& f = Folder();
    msg::ScopedMessageCapture quiet;
    for (auto _ : state) {
        auto rows = viewer::ListFolder(f.dir.Path(), 6);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["files"] = double(f.listed.size());
}
BENCHMARK(BM_ViewerListFolder)->Unit(benchmark::kMillisecond);

void BM_ViewerListRawHeaders(benchmark::State& state)
{
    auto& f = Folder();
    std::vector<std::uint8_t> buf(4096);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& name : f.listed) {
            const std::string path = (f.dir.Path() / name).string();
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0)
                continue;
            const std::string ext = name.substr(name.rfind('.'));
            if (ext == ".gsd") {
                total += ReadAt(fd, 0, buf.data(), 328);
                const int g = ::open((f.dir.Path() / (name.substr(0, name.size() - 4) + ".gsh")).c_str(),
                                     O_RDONLY);
                total += ReadAt(g, 0, buf.data(), buf.size());
                ::close(g);
            } else if (ext == ".rsh") {
                total += ReadAt(fd, 0, buf.data(), buf.size());
            } else if (ext == ".dml") {
                total += ReadAt(fd, 0, buf.data(), 132);
            } else {
                std::uint8_t h[8];
                total += ReadAt(fd, 0, h, 8);
                std::uint32_t off = std::uint32_t(h[4] | h[5] << 8 | h[6] << 16 | std::uint32_t(h[7]) << 24);
                while (off) {
                    std::uint8_t c[2];
                    ReadAt(fd, off, c, 2);
                    const std::size_t n = std::size_t(c[0] | c[1] << 8) * 12 + 4;
                    total += ReadAt(fd, off + 2, buf.data(), n);
                    const std::uint8_t* p = buf.data() + n - 4;
                    off = std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
                }
            }
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = double(f.listed.size());
}
BENCHMARK(BM_ViewerListRawHeaders)->Unit(benchmark::kMillisecond);

}  // namespace
