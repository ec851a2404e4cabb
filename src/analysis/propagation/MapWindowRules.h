// Rules the slope and rise-time windows share: which file a chosen save
// name writes, and the steps of their threshold scroll bars.
#pragma once

#include "processing/PointPickRules.h"

#include <string>

// The kind of file a save name asks for, by its extension compared without
// regard to case ("map.BMP" is a BMP file).
enum class MapFileKind { Bmp, Jpg, Csv, Other };
MapFileKind MapFileKindOf(const std::string& path);

// The slope window's threshold bar (positions 0 .. 128, threshold = 128 -
// position): a line moves by 1 inside the range; page up by -10 only above
// 10, page down by +10 only below 118; the thumb gives its position.
int StepSlopeThresholdScroll(int position, processing::ScrollCode code, int thumb);

// The rise-time window's beat threshold percentage (1 .. 100; the bar shows
// position 101 - percentage): line up +1 below 100, line down -1 above 1,
// page up +10 below 90, page down -10 above 11, the thumb gives
// 101 - position.
int StepRisePercentScroll(int percent, processing::ScrollCode code, int thumb);
