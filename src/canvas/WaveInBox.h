// Drawing a wave of an analysis window's picture so that its curve stays in
// the panel laid out for it: a window that stacks several wave panels (or a
// wave above its labels) shows a wave at a high gain cut at its panel's edge
// instead of running into its neighbours. The wave's point marker is drawn
// on the image as CRmWave::Draw places it.
#pragma once

#include "data/RmRecords.h"

#include <cstdint>

class CRmWave;
class QPainter;
class QRect;

// CRmWave::Draw with everything but the point marker kept inside `box`
// (within any clip the painter already has).
void DrawWaveInBox(QPainter& dc, CRmWave& wave, const QRect& box, std::int32_t imageX,
                   std::int32_t imageY, RmInfoBlock& info, bool firstWave, bool fmaxReference,
                   std::int32_t mode);
