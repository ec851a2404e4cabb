// Rules the slope and rise-time windows share: the steps of their threshold
// scroll bars (and, from MapFileKind.h, which file a chosen save name writes).
#pragma once

#include "analysis/activation/MapFileKind.h"
#include "processing/PointPickRules.h"

#include <string>


// The slope window's threshold bar (positions 0 .. 128, threshold = 128 -
// position): a line moves by 1 inside the range; page up by -10 only above
// 10, page down by +10 only below 118; the thumb gives its position.
int StepSlopeThresholdScroll(int position, processing::ScrollCode code, int thumb);

// The rise-time window's beat threshold percentage (1 .. 100; the bar shows
// position 101 - percentage): line up +1 below 100, line down -1 above 1,
// page up +10 below 90, page down -10 above 11, the thumb gives
// 101 - position.
int StepRisePercentScroll(int percent, processing::ScrollCode code, int thumb);
