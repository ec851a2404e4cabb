// Acquisition through the simulated camera: recordings transferred into the
// frame store (frames per second against the camera's rate, work per frame
// against a memcpy of the raw frame) and one dual monitor frame with
// alignment and edges. monitor_numpy.py times the numpy rendering of the
// same monitor frame.
#include "BenchSupport.h"

#include "acquisition/AcqFrames.h"
#include "acquisition/AcqTestHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

AqsSetup BenchSetup(int type, int w, int h, int sampling, int frames)
{
    AqsSetup s = DefaultAqsSetup();
    s.setCameraType(std::int16_t(type));
    s.setWidth(std::int16_t(w));
    s.setHeight(std::int16_t(h));
    s.setSampling(std::int16_t(sampling));
    s.setFramesPerPage(std::uint16_t(frames));
    s.setShutterDelay(0);
    return s;
}

// One recording transferred; counters: frames/s and the camera's frames/s.
void RunRecording(benchmark::State& state, AqsSetup s)
{
    double transferSeconds = 0;
    long frames = 0;
    for (auto _ : state) {
        AcqRig rig;
        rig.host.setup = s;
        rig.engine.OnStart();
        const auto t0 = std::chrono::steady_clock::now();
        if (!rig.RunToIdle())
            state.SkipWithError("recording did not finish");
        transferSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += s.framesPerPage() * s.averages();
        benchmark::DoNotOptimize(rig.host.added.data());
    }
    state.counters["frames_per_s"] = double(frames) / transferSeconds;
    state.counters["camera_frames_per_s"] = 100000.0 / s.sampling();
}

void BM_Record384x256(benchmark::State& state)
{
    AqsSetup s = BenchSetup(0, 384, 256, 330, int(benchsupport::Size(1364, 8)));
    s.setMirror1(3);
    s.setAverages(2);
    RunRecording(state, s);
}
BENCHMARK(BM_Record384x256)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Record96x24Fpn(benchmark::State& state)
{
    RunRecording(state, BenchSetup(2, 96, 24, 20, int(benchsupport::Size(8720, 16))));
}
BENCHMARK(BM_Record96x24Fpn)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: copying one raw frame.
void BM_MemcpyRawFrame384x256(benchmark::State& state)
{
    std::vector<std::int16_t> a(384 * 256 + 3, 7), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MemcpyRawFrame384x256);

// The engine's own work on one raw frame of the 384 x 256 recording, the
// camera's part (reading the frame) left out: the frame after its header
// words mirrored both ways and added to the average (mirror 3, second average).
void BM_PlaceRawFrame384x256(benchmark::State& state)
{
    constexpr int w = 384, h = 256, header = 3;
    std::vector<std::int16_t> raw(std::size_t(w) * h + header), out(std::size_t(w) * h, 5);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::int16_t(i * 37 % 9000);
    for (auto _ : state) {
        PlaceRecordedFrame(raw.data() + header, w, h, 0, 3, nullptr, 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlaceRawFrame384x256);


void BM_DualMonitorFrame384x256(benchmark::State& state)
{
    const int w = int(benchsupport::Size(384, 96)), h = int(benchsupport::Size(256, 64));
    AqsSetup s = BenchSetup(0, w, h, w == 384 ? 330 : 100, 2);
    s.setChannel(2);
    MonitorImage img;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < w * h; ++i) img.live[c][std::size_t(i)] = std::int16_t((i * 37 + c * 500) % 9000);
    img.edgeDetection = true;
    img.dualWindowOpen = true;
    img.alignment = {1.5, -2.25, 3.0, 1.1, 0.9};
    img.gain[0] = img.gain[1] = 40;
    for (auto _ : state) {
        img.RenderLiveDual(s);
        benchmark::DoNotOptimize(img.bitmap.Data());
    }
}
BENCHMARK(BM_DualMonitorFrame384x256)->Unit(benchmark::kMillisecond);

}  // namespace
