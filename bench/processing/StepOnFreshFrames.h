// Times an in-place step on a measurement whose frames are restored from an
// untimed copy before every iteration, so each run starts from the same data.
#pragma once

#include "data/CRmData.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace benchsupport {

template <typename F>
void RunStepOnFreshFrames(benchmark::State& state, std::unique_ptr<CRmData> d, F step)
{
    if (!d) {
        state.SkipWithError("no frame store");
        return;
    }
    const std::vector<std::int16_t> original(d->m_frames, d->m_frames + d->m_frameBytes / 2);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(d->m_frames, original.data(), d->m_frameBytes);
        state.ResumeTiming();
        step(*d);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d->m_frameBytes));
}

}  // namespace benchsupport
