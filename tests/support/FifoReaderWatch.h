// Finding a reader that waits on a FIFO. A test that hands the program a FIFO
// in place of a file keeps this watch beside it: a reader blocked in open(),
// waiting for a writer, is released (so the fault fails the test instead of
// hanging it) and counted.
//
// A writer's non-blocking open succeeds while any reader holds the FIFO open,
// and the program's own refusal holds it for a moment too (a non-blocking
// open, then a look at the file's type; on a busy machine the thread can lose
// the processor in between). So the watch opens a writer only where no such
// moment can be under way: while the GUI thread has not turned its event loop
// for `stallMs` (it waits in open() itself), and once at Finish(), after the
// test's requests are done (a reader left waiting on another thread). A busy
// machine makes the GUI thread slow, not still for seconds.
#pragma once

#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace guitest {

class FifoReaderWatch {
public:
    // Made on the GUI thread, whose event loop it watches.
    explicit FifoReaderWatch(std::vector<std::filesystem::path> fifos, int stallMs = 2000)
        : m_fifos(std::move(fifos))
    {
        QObject::connect(&m_beat, &QTimer::timeout, [this] { ++m_beats; });
        m_beat.start(20);
        m_thread = std::thread([this, stallMs] {
            using Clock = std::chrono::steady_clock;
            int seen = -1;
            Clock::time_point stillSince = Clock::now();
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const int beats = m_beats;
                if (beats != seen) {
                    seen = beats;
                    stillSince = Clock::now();
                } else if (Clock::now() - stillSince >= std::chrono::milliseconds(stallMs)) {
                    Release();
                }
            }
        });
    }
    FifoReaderWatch(const FifoReaderWatch&) = delete;
    FifoReaderWatch& operator=(const FifoReaderWatch&) = delete;
    ~FifoReaderWatch() { Stop(); }

    // Ends the watch, looks once more, and says how many readers it found.
    int Finish()
    {
        Stop();
        Release();
        return m_found;
    }

private:
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_beat.stop();
    }

    void Release()
    {
        for (const std::filesystem::path& f : m_fifos) {
            const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++m_found;
                ::close(fd);
            }
        }
    }

    std::vector<std::filesystem::path> m_fifos;
    QTimer m_beat;
    std::atomic<int> m_beats{0};
    std::atomic<int> m_found{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace guitest
