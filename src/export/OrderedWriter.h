// Writing a large export as numbered pieces (one file, or a file per piece):
// worker threads make the pieces
// (each into its own bytes, any number of pieces ahead of the file up to a
// ring of slots) while one thread writes them in their order, so that making
// and writing overlap and a worker that is held up delays only its own piece.
// The bytes are those of a serial loop.
#pragma once

#include "platform/AtomicFile.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace exporting {

// A ring of about 64 MiB of pieces of `pieceBytes` (at least 16, at most 128).
inline std::size_t RingFor(std::size_t pieceBytes)
{
    return std::clamp<std::size_t>((std::size_t(64) << 20) / std::max<std::size_t>(pieceBytes, 1), 16, 128);
}

// Calls make(i, bytes) for i = 0 .. count-1 (bytes empty at each call) and
// hands the bytes to write(i, bytes) in order. false when a write failed or
// make returned false (no piece after it is written). An exception thrown by
// make (a piece that memory cannot hold) stops every thread and is thrown
// again on the calling thread, as a serial loop would throw it. `threads`
// counts the writer: 0 takes OpenMP's number; 2 makes the pieces one at a
// time, in order, on the calling thread (outside any parallel region, so make
// may use OpenMP itself) while another thread writes them. With OpenMP's
// threads the writer is the region's thread 0, the calling thread, and each
// maker one of the others (omp_get_thread_num() tells them apart).
template <typename Make, typename Write>
bool MakeAndWriteInOrder(std::size_t count, Make make, Write write, std::size_t ring = 128,
                         int threads = 0)
{
    if (threads <= 0)
        threads = std::max(1, omp_get_max_threads());
    if (threads == 1 || count < 2) {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i) {
            bytes.clear();
            if (!make(i, bytes) || !write(i, std::as_const(bytes)))
                return false;
        }
        return true;
    }
    constexpr std::int64_t kStopped = -2;
    struct Slot {
        std::string bytes;
        std::atomic<std::int64_t> made{-1};  // the piece the slot holds, or kStopped
    };
    ring = std::max<std::size_t>(ring, 1);
    std::vector<Slot> slotRing(ring);
    const std::int64_t n = std::int64_t(count), r = std::int64_t(ring);
    std::atomic<std::int64_t> next{0}, written{0};
    std::atomic<bool> ok{true};
    // After a failure every waiting thread is woken by a changed value: the
    // writer by kStopped in each slot, the workers by `written` beyond them.
    auto stop = [&] {
        ok = false;
        for (Slot& s : slotRing) {
            s.made = kStopped;
            s.made.notify_all();
        }
        written = n + r;
        written.notify_all();
    };
    // The first exception of any thread; it stops the others.
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto guarded = [&](auto&& body) {
        try {
            body();
        } catch (...) {
            {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
            stop();
        }
    };
    auto writer = [&] {
        for (std::int64_t i = 0; i < n; ++i) {
            Slot& s = slotRing[std::size_t(i % r)];
            std::int64_t m = s.made;
            for (; m != i && m != kStopped; m = s.made)
                s.made.wait(m);
            if (m == kStopped || !ok)
                break;
            if (!write(std::size_t(i), std::as_const(s.bytes))) {
                stop();
                break;
            }
            written = i + 1;
            written.notify_all();
        }
    };
    // A maker: the next piece, once its slot's earlier piece is written.
    auto maker = [&] {
        for (std::int64_t i = next++; i < n && ok; i = next++) {
            Slot& s = slotRing[std::size_t(i % r)];
            for (std::int64_t w = written; ok && w + r <= i; w = written)
                written.wait(w);
            if (!ok)
                break;
            s.bytes.clear();
            if (!make(std::size_t(i), s.bytes)) {
                stop();
                break;
            }
            s.made = i;
            s.made.notify_all();
            // A failure elsewhere may have marked the slot just before.
            if (!ok) {
                s.made = kStopped;
                s.made.notify_all();
                break;
            }
        }
    };
    if (threads == 2) {
        std::thread writing([&] { guarded(writer); });
        guarded(maker);
        writing.join();
    } else {
#pragma omp parallel num_threads(threads)
        {
            if (omp_get_thread_num() == 0)
                guarded(writer);
            else
                guarded(maker);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return ok;
}

// MakeAndWriteInOrder into one file: the pieces one after the other.
template <typename Make>
bool WriteInOrder(platform::AtomicFile& file, std::size_t count, Make make, std::size_t ring = 128,
                  int threads = 0)
{
    auto write = [&file](std::size_t, const std::string& bytes) {
        return file.Write(bytes.data(), bytes.size());
    };
    return MakeAndWriteInOrder(count, std::move(make), write, ring, threads);
}

}  // namespace exporting
