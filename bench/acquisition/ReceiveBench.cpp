// Recordings received through the receivers' sockets into new measurements
// (an HX02 recording of 256 x 256 x 2048 frames, 256 MB, and a 2048-frame
// Sarnex recording), against a plain socket read of the same bytes into one
// buffer in the same run (a warm buffer, and a fresh one whose pages are made
// as the bytes arrive). Counter: bytes_per_second.
#include "BenchSupport.h"

#include "acquisition/PipeReceiver.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/RmRecords.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores `v` low byte first, whatever the host's byte order; 2048 (0x800) becomes 0, 8, 0, 0. The
// caller must already have sized `b` to at least `at` + 4, since nothing is checked or grown here.
void PutI32(Bytes& b, std::size_t at, std::int32_t v)
{
    // The cast to unsigned comes before the shift, so a negative value yields its two's complement
    // bytes.
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

// Lays out one stream in sending order: a zeroed lead-in holding one integer and the name, the
// three packed records, then the 16-bit images. It holds one image more than `frameCount`, so 256
// x 256 with 2048 frames gives 131072 * 2049 = 268566528 image bytes.
Bytes Hx02Recording(std::int16_t side, std::uint16_t frames)
{
    RmGeometry g;
    // The region of interest equals the whole image, so the image size computed from `side` agrees
    // with both pairs of dimensions.
    g.width = g.height = g.roiWidth = g.roiHeight = side;
    g.frameCount = g.origFrameCount = frames;
    g.samplingTime = g.origSamplingTime = 1.0f;  // the receivers refuse a recording without one
    g.averaging = 1.0f;                           // or without an averaging
    g.valueScale = 1;
    RmAnalogLayout a;
    RmInfoBlock info;
    const std::size_t image = std::size_t(side) * std::size_t(side);
    Bytes b(152 + 534 + 4 + acq::kReceivedNameBytes);
    PutI32(b, 152 + 534, 1);
    // Copies the five letters without a terminator; the vector starts zeroed, so the bytes after
    // them are already 0.
    std::memcpy(b.data() + 152 + 534 + 4, "bench", 5);
    // The records' offsets count from here, so the length is kept before the resize changes it.
    // The spans are taken only after the resize, which may move the buffer.
    const std::size_t head = b.size();
    b.resize(head + RmGeometry::kSize + RmAnalogLayout::kSize + RmInfoBlock::kSize +
             image * (std::size_t(frames) + 1) * 2);
    g.Pack(std::span(b).subspan(head, RmGeometry::kSize));
    a.Pack(std::span(b).subspan(head + RmGeometry::kSize, RmAnalogLayout::kSize));
    info.Pack(std::span(b).subspan(head + RmGeometry::kSize + RmAnalogLayout::kSize, RmInfoBlock::kSize));
    // Only the low eight bits of `i` * 7 are kept, so the images carry a changing pattern that
    // repeats every 256 bytes.
    for (std::size_t i = head + RmGeometry::kSize + RmAnalogLayout::kSize + RmInfoBlock::kSize;
         i < b.size(); ++i)
        b[i] = std::uint8_t(i * 7);
    return b;
}

// Builds the information block and then `frames` + 1 data blocks. Header bytes that are not set
// below stay 0 from the vector's construction.
Bytes SarnexRecording(std::int32_t frames)
{
    Bytes b(SarnexAcqInfo::kSize + acq::kSarnexBlockBytes * std::size_t(frames + 1));
    PutI32(b, 0, 5);  // sampling time 0.5 ms (0.1 ms units)
    PutI32(b, 4, 0);  // NORMAL
    PutI32(b, 16, frames);
    PutI32(b, 20, 1);  // one acquisition a frame
    std::memcpy(b.data() + 156, "bench", 5);
    for (std::size_t i = SarnexAcqInfo::kSize; i < b.size(); ++i) b[i] = std::uint8_t(i * 3);
    return b;
}

// Returns a connected descriptor that the caller must close, or -1 after closing the socket
// itself. `type` has to match the listening end: stream for the data, datagram for the event.
int Connect(int type, const std::filesystem::path& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds, so the last byte stays 0 from the
    // initialisation and the path is terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, type, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A stream socket may accept only part of a request, so the loop goes on from the first unsent
// byte. On an error it stops without telling the caller.
void SendAll(int fd, const Bytes& b)
{
    std::size_t at = 0;
    while (at < b.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would by
        // default end the whole benchmark process.
        const ssize_t w = ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
        if (w <= 0)
            return;
        at += std::size_t(w);
    }
}

// One recording through a receiver, timed from the first byte sent to the hand-over.
void Receive(benchmark::State& state, acq::ReceiverKind kind, const Bytes& recording)
{
    // A full HX02 recording carries over 256 MB of images, so the memory limit is raised before
    // any receiver runs.
    SetMaxMemSizeMb(4096);
    testenv::TempDir dir;
    double seconds = 0;
    for (auto _ : state) {
        // A promise can be fulfilled only once, so each iteration makes its own. It is declared
        // before the receiver and therefore outlives it, as the hook refers to it.
        std::promise<void> arrived;
        acq::PipeReceiverHooks hooks;
        // The measurements are destroyed when the hook returns, after the promise is set, so the
        // waiting thread does not depend on their being freed.
        hooks.handOver = [&](std::unique_ptr<CRmData>, std::unique_ptr<CRmData>) { arrived.set_value(); };
        acq::PipeReceiver receiver(kind, hooks);
        if (!receiver.Start(dir.Path())) {
            state.SkipWithError("receiver did not start");
            return;
        }
        // Both connections are made before the clock starts, which keeps the set-up out of the
        // measured time.
        const int stream = Connect(SOCK_STREAM, receiver.StreamPath());
        const int event = Connect(SOCK_DGRAM, receiver.EventPath());
        const auto t0 = std::chrono::steady_clock::now();
        // The event datagram goes out before the first stream byte, and both are sent inside the
        // timed span.
        std::thread writer([&] {
            (void)!::send(event, "!", 1, 0);
            SendAll(stream, recording);
        });
        // There is no timeout, so the built recording must be one the receiver accepts and hands
        // over.
        arrived.get_future().wait();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The writer still uses both descriptors until it ends, so the join has to come before
        // they are closed.
        writer.join();
        ::close(stream);
        ::close(event);
        receiver.StopAndJoin();
    }
    // Uses the separately summed seconds, because the loop's own time also includes starting and
    // stopping the receiver.
    state.counters["bytes_per_second"] = double(recording.size()) * double(state.iterations()) / seconds;
}

// The same bytes read from a socket into one buffer: a buffer written before
// (warm), or a new one whose pages are made as the bytes arrive (fresh, as a
// new frame store's are).
void PlainRead(benchmark::State& state, const Bytes& recording, bool fresh)
{
    // Constructing the vector writes zeros to every byte, so its pages exist before the first
    // read.
    Bytes warm(fresh ? 0 : recording.size());
    double seconds = 0;
    for (auto _ : state) {
        // This form of `new` leaves the bytes uninitialised, so the first writes come from `recv`;
        // a vector would touch the pages here, before the clock.
        std::unique_ptr<std::uint8_t[]> freshBuffer(fresh ? new std::uint8_t[recording.size()] : nullptr);
        std::uint8_t* buffer = fresh ? freshBuffer.get() : warm.data();
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        const auto t0 = std::chrono::steady_clock::now();
        // Sending needs its own thread: a socket buffers far less than a full recording, so a
        // blocking send on this thread would wait for a reader that never starts.
        std::thread writer([&] { SendAll(fds[0], recording); });
        std::size_t at = 0;
        while (at < recording.size()) {
            const ssize_t r = ::recv(fds[1], buffer + at, recording.size() - at, 0);
            if (r <= 0)
                break;
            at += std::size_t(r);
        }
        // The time is taken once the read loop ends, before the join and the closes.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        writer.join();
        ::close(fds[0]);
        ::close(fds[1]);
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["bytes_per_second"] = double(recording.size()) * double(state.iterations()) / seconds;
}

// The recording is built on the first call and then shared, so the receiver and both plain reads
// work on identical bytes. In smoke mode it is 16 x 16 with 4 frames.
const Bytes& Hx02Bytes()
{
    static const Bytes b = Hx02Recording(std::int16_t(benchsupport::Size(256, 16)),
                                         std::uint16_t(benchsupport::Size(2048, 4)));
    return b;
}

const Bytes& SarnexBytes()
{
    static const Bytes b = SarnexRecording(std::int32_t(benchsupport::Size(2048, 4)));
    return b;
}

// The recording is an argument, so it is complete before `Receive` is entered and building it is
// never timed.
void BM_ReceiveHx02(benchmark::State& s) { Receive(s, acq::ReceiverKind::Hx02, Hx02Bytes()); }
void BM_SocketReadHx02Bytes(benchmark::State& s) { PlainRead(s, Hx02Bytes(), false); }
void BM_SocketReadHx02BytesFresh(benchmark::State& s) { PlainRead(s, Hx02Bytes(), true); }
void BM_ReceiveSarnex(benchmark::State& s) { Receive(s, acq::ReceiverKind::Sarnex, SarnexBytes()); }
void BM_SocketReadSarnexBytes(benchmark::State& s) { PlainRead(s, SarnexBytes(), false); }
void BM_SocketReadSarnexBytesFresh(benchmark::State& s) { PlainRead(s, SarnexBytes(), true); }

}  // namespace

// The fixed count keeps the library from choosing its own number of repetitions for so large a
// transfer.
BENCHMARK(BM_ReceiveHx02)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SocketReadHx02Bytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SocketReadHx02BytesFresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReceiveSarnex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SocketReadSarnexBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SocketReadSarnexBytesFresh)->Unit(benchmark::kMillisecond)->Iterations(3);
