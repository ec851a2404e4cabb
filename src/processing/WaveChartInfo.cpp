/*
 * Copies a display record and zeroes seven drawing fields in the copy; the caller's record stays
 * unchanged.
 */
#include "processing/WaveChartInfo.h"

#include "data/RmRecords.h"

namespace processing {

RmInfoBlock PlainWaveChartInfo(const RmInfoBlock& info)
{
    RmInfoBlock b = info;
    b.xScale = 0;
    b.yScale = 0;
    b.frameLine = 0;
    b.thresholdLine = 0;
    b.pointerLine = 0;
    b.zero = 0;
    b.divFlags = 0;
    return b;
}

}  // namespace processing
