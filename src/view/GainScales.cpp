#include "view/GainScales.h"

#include <cstddef>

namespace {

// The first i in [1, last] with T[i-1] <= g <= T[i] (or < T[i] in the strict
// form) gives N-1-i; none gives 0.
template <std::size_t N>
int PosForGain(const std::array<std::int32_t, N>& t, std::int32_t g, std::size_t last,
               GainLookup form)
{
    for (std::size_t i = 1; i <= last; ++i) {
        const bool upper = form == GainLookup::Strict ? g < t[i] : g <= t[i];
        if (t[i - 1] <= g && upper)
            return static_cast<int>(N - 1 - i);
    }
    return 0;
}

// Step N-1-p of a position p; a position outside the bar is held at its ends
// rather than read outside the table.
template <std::size_t N>
std::int32_t GainForPos(const std::array<std::int32_t, N>& t, int pos)
{
    const int last = static_cast<int>(N) - 1;
    const int p = pos < 0 ? 0 : (pos > last ? last : pos);
    return t[static_cast<std::size_t>(last - p)];
}

}  // namespace

std::int32_t GetWaveGainForPos(int pos)
{
    return GainForPos(WAVE_GAIN_STEPS, pos);
}

int GetPosForWaveGain(std::int32_t gain, GainLookup form)
{
    return PosForGain(WAVE_GAIN_STEPS, gain, WAVE_GAIN_STEPS.size() - 1, form);
}

std::int32_t GetAnalogGainForPos(int pos)
{
    return GainForPos(ANALOG_GAIN_STEPS, pos);
}

int GetPosForAnalogGain(std::int32_t gain)
{
    return PosForGain(ANALOG_GAIN_STEPS, gain, ANALOG_GAIN_STEPS.size() - 1, GainLookup::Inclusive);
}

std::int32_t GetMonitorGainForPos(int pos)
{
    return GainForPos(MONITOR_GAIN_STEPS, pos);
}

int GetPosForMonitorGain(std::int32_t gain)
{
    // Steps 0..54 only: a gain above step 54 gets the 0 of an unmatched gain,
    // which is the position of step 55 anyway.
    return PosForGain(MONITOR_GAIN_STEPS, gain, 54, GainLookup::Inclusive);
}
