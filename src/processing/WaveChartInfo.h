// The display record a window draws its own wave charts with: the
// measurement's, with the axis units, the zero switch, the frame, threshold
// and pointer lines and the wave flag word off.
#pragma once

struct RmInfoBlock;

namespace processing {

RmInfoBlock PlainWaveChartInfo(const RmInfoBlock& info);

}  // namespace processing
