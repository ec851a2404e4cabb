// The gain scales of every gain scroll bar of the suite.
//
// A table of N steps belongs to a vertical scroll bar with the range 0..N-1;
// position 0 (the top of the bar) is the largest gain, so position p shows
// step N-1-p. The tables and their lookups exist only here: the Control page,
// the analysis windows and the processing dialogs all call them.
#pragma once

#include <array>
#include <cstdint>

// Integer gains of the image and wave gain bars (47 steps, 1 to 9000).
inline constexpr std::array<std::int32_t, 47> WAVE_GAIN_STEPS = {
    1,   2,   3,    4,    5,    6,    7,    8,    9,    10,   12,   15,   20,   25,   30,  40,
    50,  60,  70,   80,   90,   100,  125,  150,  175,  200,  250,  300,  400,  500,  600, 700,
    800, 900, 1000, 1250, 1500, 1750, 2000, 2500, 3000, 4000, 5000, 6000, 7000, 8000, 9000};

// Gains of the analog (external signal) waves in tenths, -2000 to 2000 (shown
// -200.0 to 200.0); there is no step 0.
inline constexpr std::array<std::int32_t, 118> ANALOG_GAIN_STEPS = [] {
    std::array<std::int32_t, 118> t{};
    std::size_t i = 0;
    for (std::int32_t v = -2000; v <= -200; v += 200) t[i++] = v;
    for (std::int32_t v = -190; v <= -100; v += 10) t[i++] = v;
    for (std::int32_t v = -95; v <= -25; v += 5) t[i++] = v;
    for (std::int32_t v = -24; v <= -1; ++v) t[i++] = v;
    for (std::int32_t v = 1; v <= 25; ++v) t[i++] = v;
    for (std::int32_t v = 30; v <= 100; v += 5) t[i++] = v;
    for (std::int32_t v = 110; v <= 200; v += 10) t[i++] = v;
    for (std::int32_t v = 400; v <= 2000; v += 200) t[i++] = v;
    return t;
}();

// Monitor (background image) gains in tenths, 1.0 to 50.0 (56 steps).
inline constexpr std::array<std::int32_t, 56> MONITOR_GAIN_STEPS = [] {
    std::array<std::int32_t, 56> t{10, 12, 14, 16, 18, 20, 25, 30, 35, 40};
    std::size_t i = 10;
    for (std::int32_t v = 50; v <= 500; v += 10) t[i++] = v;
    return t;
}();

// How a gain between or on the steps maps back to a position.
//  Inclusive: the first i with T[i-1] <= g <= T[i] (a gain on a step keeps it).
//  Strict:    the first i with T[i-1] <= g <  T[i] (a gain on a step lands one
//             step higher); used by the analysis windows that always did so.
enum class GainLookup { Inclusive, Strict };

// Position (0..46) to gain. The caller's bar range is 0..46; a position outside
// it is held at the nearer end instead of reading outside the table.
std::int32_t GetWaveGainForPos(int pos);
// Gain to position 0..46; a gain outside the table gives 0 (the top of the bar).
int GetPosForWaveGain(std::int32_t gain, GainLookup form = GainLookup::Inclusive);

// Position (0..117) to gain in tenths.
std::int32_t GetAnalogGainForPos(int pos);
// Gain in tenths to position 0..117 (inclusive form; 0 lies between -1 and 1 and gives 1's
// position).
int GetPosForAnalogGain(std::int32_t gain);

// Position (0..55) to gain in tenths.
std::int32_t GetMonitorGainForPos(int pos);
// Gain in tenths to position 0..55 (inclusive form over steps 0..54; above gives 0).
int GetPosForMonitorGain(std::int32_t gain);
