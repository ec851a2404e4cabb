// Rules of the conduction velocity window that need no widgets: the arrow
// colour by direction, the control panel's upside-down scroll bars, the grid
// snap of a click and the read-out lines.
#pragma once

#include "processing/PointPickRules.h"

#include <string>

struct CvTables;

enum class CvArrowColour { Green, Yellow, Red, Blue };

// 0 < a <= 90 green, 90 < a <= 180 yellow, -180 < a <= -90 red, -90 < a <= 0 blue.
CvArrowColour CvArrowColourOf(double angle);

// A control-panel bar of lo .. hi: a line moves by 1 inside the range; page
// up by -10 only when the position is more than 10 above lo, page down by +10
// only when it is more than 10 below hi; the thumb gives its position.
int StepCvScroll(int position, processing::ScrollCode code, int thumb, int lo, int hi);

// The grid point a click at ROI pixel p snaps to: spacing x ((p + spacing / 2) / spacing).
int SnapToCvGrid(int p, int spacing);

// The read-out of inner pixel (px, py): the no-activation line, or speed,
// angle and the activation frame ("Peak= %dfrm  " or, for a selection,
// "Peak= %dfrm     "; "50%Max-Min= %dfrm " in mode 1).
std::string CvReadOut(const CvTables& t, int mode, int px, int py, bool selection);
// The same line from the pixel's values (activation -1: no activation).
std::string CvReadOut(int mode, int px, int py, int activation, double speed, double angle,
                      bool selection);
