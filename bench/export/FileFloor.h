// The machine's floor for writing a file of a given size, measured beside an
// export in the same run: the same number of bytes, already in memory, written
// in 1 MiB pieces through platform::AtomicFile (temporary file, fsync, rename:
// what every export does) over a file of that size already on the disk, as a
// repeated export replaces the file it wrote before (the rename then frees
// that file's blocks, which on this machine's file system, mounted with
// `discard`, costs tens of milliseconds for a large file: a file only written,
// not yet flushed, has no blocks to free); and, for reference, with plain
// write() calls and no fsync (what numpy's tofile and savetxt do). Each figure
// is the better of two.
#pragma once

#include "platform/AtomicFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace benchfloor {

inline double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline bool PlainWrite(const std::filesystem::path& target, const std::vector<char>& bytes, bool flush = false)
{
    constexpr std::size_t kPiece = 1 << 20;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size(); at += kPiece)
        ok = ::write(fd, bytes.data() + at, std::min(kPiece, bytes.size() - at)) >= 0;
    if (flush)
        ok = ::fsync(fd) == 0 && ok;
    return (::close(fd) == 0) && ok;
}

// Adds the counters floor_fsync_ms and floor_write_ms: the bytes of `made`
// written over an existing file of the same size on the disk, as a repeated
// export does.
inline void ReportFileFloor(benchmark::State& state, const std::filesystem::path& made)
{
    std::vector<char> bytes;
    {
        std::FILE* f = std::fopen(made.c_str(), "rb");
        if (!f)
            return;
        std::fseek(f, 0, SEEK_END);
        bytes.resize(std::size_t(std::max(0L, std::ftell(f))));
        std::fseek(f, 0, SEEK_SET);
        const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        std::fclose(f);
        if (!read)
            return;
    }
    const std::filesystem::path target = made.parent_path() / "floor.bin";
    constexpr std::size_t kPiece = 1 << 20;
    double synced = 1e9, plain = 1e9;
    for (int round = 0; round < 2; ++round) {
        PlainWrite(target, bytes, true);
        auto t0 = std::chrono::steady_clock::now();
        {
            platform::AtomicFile f(target);
            for (std::size_t at = 0; at < bytes.size(); at += kPiece)
                f.Write(bytes.data() + at, std::min(kPiece, bytes.size() - at));
            f.Commit();
        }
        synced = std::min(synced, Seconds(t0));
        t0 = std::chrono::steady_clock::now();
        PlainWrite(target, bytes);
        plain = std::min(plain, Seconds(t0));
    }
    std::error_code ec;
    std::filesystem::remove(target, ec);
    state.counters["floor_fsync_ms"] = synced * 1000.0;
    state.counters["floor_write_ms"] = plain * 1000.0;
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

}  // namespace benchfloor
