/*
 * Checks the three gain tables and the lookups between a scroll bar position and a gain. The
 * tables ascend while the bar has its highest gain at position 0, so a position counts back from
 * the table's last index. The inverse lookups search for the interval holding the gain and answer
 * with its upper step, and the strict form also moves a gain that is already on a step. Table
 * order is checked first because the other expectations build on it.
 */
#include "view/GainScales.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// N is deduced from the array, so one check serves tables of different lengths. Equal neighbours
// fail too, since a repeated step would give two positions the same gain and break the round trip.
template <std::size_t N>
void ExpectStrictlyAscending(const std::array<std::int32_t, N>& t)
{
    for (std::size_t i = 1; i < N; ++i) EXPECT_LT(t[i - 1], t[i]) << "at index " << i;
}

TEST(GainScales, TablesHaveTheirStepsInAscendingOrder)
{
    ExpectStrictlyAscending(WAVE_GAIN_STEPS);
    ExpectStrictlyAscending(ANALOG_GAIN_STEPS);
    ExpectStrictlyAscending(MONITOR_GAIN_STEPS);
    EXPECT_EQ(WAVE_GAIN_STEPS.front(), 1);
    EXPECT_EQ(WAVE_GAIN_STEPS.back(), 9000);
    EXPECT_EQ(WAVE_GAIN_STEPS[16], 50);
    EXPECT_EQ(WAVE_GAIN_STEPS[22], 125);
    EXPECT_EQ(MONITOR_GAIN_STEPS.front(), 10);
    EXPECT_EQ(MONITOR_GAIN_STEPS[9], 40);
    EXPECT_EQ(MONITOR_GAIN_STEPS[10], 50);
    EXPECT_EQ(MONITOR_GAIN_STEPS.back(), 500);
}

// The rows sit mostly where the spacing changes, for example from 10 to 5 between indexes 19 and
// 20. The table jumps from -1 at index 58 to 1 at index 59, so no position gives a gain of 0.
TEST(GainScales, AnalogTableTellingRows)
{
    struct Row {
        std::size_t index;
        std::int32_t value;
    };
    const Row rows[] = {{0, -2000}, {9, -200},  {10, -190}, {19, -100}, {20, -95}, {34, -25},
                        {35, -24},  {58, -1},   {59, 1},    {83, 25},   {84, 30},  {98, 100},
                        {99, 110},  {108, 200}, {109, 400}, {117, 2000}};
    for (const Row& r : rows) EXPECT_EQ(ANALOG_GAIN_STEPS[r.index], r.value) << "index " << r.index;
    for (std::int32_t v : ANALOG_GAIN_STEPS) EXPECT_NE(v, 0);
}

TEST(GainScales, ForwardLookupsReadFromTheBottomOfTheBar)
{
    struct Case {
        const char* what;
        std::int32_t (*lookup)(int);
        int pos;
        std::int32_t gain;
    };
    // The wave table's last index is 46, so position 30 reads index 46 - 30 = 16, which holds 50.
    // The last indexes of the analog and monitor tables are 117 and 55.
    const Case cases[] = {
        {"wave top", GetWaveGainForPos, 0, 9000},
        {"wave bottom", GetWaveGainForPos, 46, 1},
        {"wave 30", GetWaveGainForPos, 30, 50},
        {"wave 29", GetWaveGainForPos, 29, 60},
        {"wave 45", GetWaveGainForPos, 45, 2},
        {"analog top", GetAnalogGainForPos, 0, 2000},
        {"analog bottom", GetAnalogGainForPos, 117, -2000},
        {"analog 58", GetAnalogGainForPos, 58, 1},
        {"analog 59", GetAnalogGainForPos, 59, -1},
        {"monitor top", GetMonitorGainForPos, 0, 500},
        {"monitor bottom", GetMonitorGainForPos, 55, 10},
        {"monitor 45", GetMonitorGainForPos, 45, 50},
        {"monitor 54", GetMonitorGainForPos, 54, 12},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(c.pos), c.gain) << c.what;
}

// Position 47 is one past the last wave position and still reads the lowest step.
TEST(GainScales, PositionsOutsideTheBarStayAtItsEnds)
{
    EXPECT_EQ(GetWaveGainForPos(-1), 9000);
    EXPECT_EQ(GetWaveGainForPos(47), 1);
    EXPECT_EQ(GetAnalogGainForPos(500), -2000);
    EXPECT_EQ(GetMonitorGainForPos(-7), 500);
}

// A gain outside its table gives position 0 whether it is too low or too high.
TEST(GainScales, InverseLookups)
{
    struct Case {
        const char* what;
        int (*lookup)(std::int32_t);
        std::int32_t gain;
        int pos;
    };
    // The two lambdas give the wave lookup's plain and strict forms the one-argument signature of
    // the lookup column. They must stay without captures to convert to a function pointer.
    auto wave = [](std::int32_t g) { return GetPosForWaveGain(g); };
    auto strict = [](std::int32_t g) { return GetPosForWaveGain(g, GainLookup::Strict); };
    const Case cases[] = {
        // A gain on a step keeps it; between steps takes the upper; the lowest
        // step matches the first interval and lands on the second step.
        {"wave 50", wave, 50, 30},
        {"wave 51 -> 60", wave, 51, 29},
        {"wave 1 -> 2", wave, 1, 45},
        {"wave 2", wave, 2, 45},
        {"wave 9000", wave, 9000, 0},
        {"wave 8999 -> 9000", wave, 8999, 0},
        {"wave 0 below", wave, 0, 0},
        {"wave -5 below", wave, -5, 0},
        {"wave 10000 above", wave, 10000, 0},
        // Strict: a gain on a step lands one step higher.
        {"strict 50 -> 60", strict, 50, 29},
        {"strict 51 -> 60", strict, 51, 29},
        {"strict 1 -> 2", strict, 1, 45},
        {"strict 8000 -> 9000", strict, 8000, 0},
        {"strict 9000", strict, 9000, 0},
        {"strict 0", strict, 0, 0},
        // Analog, tenths.
        {"analog 0 -> 1", GetPosForAnalogGain, 0, 58},
        {"analog -1", GetPosForAnalogGain, -1, 59},
        {"analog 1", GetPosForAnalogGain, 1, 58},
        {"analog -2000 -> -1800", GetPosForAnalogGain, -2000, 116},
        {"analog 2000", GetPosForAnalogGain, 2000, 0},
        {"analog 300 -> 400", GetPosForAnalogGain, 300, 8},
        {"analog below", GetPosForAnalogGain, -2001, 0},
        {"analog above", GetPosForAnalogGain, 2001, 0},
        // Monitor, tenths.
        {"monitor 10 -> 12", GetPosForMonitorGain, 10, 54},
        {"monitor 50", GetPosForMonitorGain, 50, 45},
        {"monitor 45 -> 50", GetPosForMonitorGain, 45, 45},
        {"monitor 490", GetPosForMonitorGain, 490, 1},
        {"monitor 495 above step 54", GetPosForMonitorGain, 495, 0},
        {"monitor 500", GetPosForMonitorGain, 500, 0},
        {"monitor 9 below", GetPosForMonitorGain, 9, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(c.gain), c.pos) << c.what;
}

// The loops stop one short of each table's last position. Wave position 45 gives gain 2 and
// returns to 45, but position 46 gives gain 1, which belongs to the interval from 1 to 2 and so
// also returns 45.
TEST(GainScales, PositionToGainToPositionIsExactAboveTheLowestStep)
{
    for (int p = 0; p < 46; ++p) EXPECT_EQ(GetPosForWaveGain(GetWaveGainForPos(p)), p) << p;
    for (int p = 0; p < 117; ++p) EXPECT_EQ(GetPosForAnalogGain(GetAnalogGainForPos(p)), p) << p;
    for (int p = 0; p < 55; ++p) EXPECT_EQ(GetPosForMonitorGain(GetMonitorGainForPos(p)), p) << p;
    // The lowest step of each table lands on the step above it.
    EXPECT_EQ(GetPosForWaveGain(GetWaveGainForPos(46)), 45);
    EXPECT_EQ(GetPosForAnalogGain(GetAnalogGainForPos(117)), 116);
    EXPECT_EQ(GetPosForMonitorGain(GetMonitorGainForPos(55)), 54);
}

// The top step is left out of the loop because it has no step above it.
TEST(GainScales, StrictFormMovesEveryStepOneUp)
{
    for (std::size_t k = 0; k + 1 < WAVE_GAIN_STEPS.size(); ++k) {
        // Index k + 1 is the next step up, turned into a bar position: for gain 50, k is 16 and
        // the result is 46 - 17 = 29.
        const int expected = 46 - static_cast<int>(k + 1);
        EXPECT_EQ(GetPosForWaveGain(WAVE_GAIN_STEPS[k], GainLookup::Strict), expected)
            << WAVE_GAIN_STEPS[k];
        // Between steps both forms agree.
        const std::int32_t between = WAVE_GAIN_STEPS[k] + 1;
        // Where neighbouring steps differ by 1, as 1 and 2 do, the gain plus 1 is itself a step,
        // and there the two forms differ.
        if (between < WAVE_GAIN_STEPS[k + 1]) {
            EXPECT_EQ(GetPosForWaveGain(between, GainLookup::Strict), GetPosForWaveGain(between))
                << between;
        }
    }
}

}  // namespace
