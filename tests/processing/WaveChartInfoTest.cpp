// The display record of a window's own wave charts: the seven chart switches
// off, everything else as the measurement's.
#include "processing/WaveChartInfo.h"

#include "data/RmRecords.h"

#include <gtest/gtest.h>

TEST(WaveChartInfo, SwitchesOffTheChartLinesAndKeepsTheRest)
{
    RmInfoBlock info;
    info.xScale = 1;
    info.yScale = 2;
    info.frameLine = 1;
    info.thresholdLine = 1;
    info.pointerLine = 1;
    info.zero = 1;
    info.divFlags = 0x1234;
    info.waveGain = 250;
    info.startFrame = 7;
    const RmInfoBlock b = processing::PlainWaveChartInfo(info);
    EXPECT_EQ(b.xScale, 0);
    EXPECT_EQ(b.yScale, 0);
    EXPECT_EQ(b.frameLine, 0);
    EXPECT_EQ(b.thresholdLine, 0);
    EXPECT_EQ(b.pointerLine, 0);
    EXPECT_EQ(b.zero, 0);
    EXPECT_EQ(b.divFlags, 0);
    EXPECT_EQ(b.waveGain, 250);
    EXPECT_EQ(b.startFrame, 7);
    // The measurement's own record is left as it was.
    EXPECT_EQ(info.divFlags, 0x1234);
    EXPECT_EQ(info.xScale, 1);
}
