// The rules of the single-beat APD wave panel: frame <-> panel x on the
// wave boxes, the range bands, the baseline markers, the pixel of a click
// on the image, the repolarisation level scroll bar and the default points
// of the four waves.
#pragma once

#include "processing/PointPickRules.h"

#include <QPoint>

#include <array>
#include <utility>

// Panel x of frame f on a wave box of width B over the frames a .. e:
// (f - a) B / (e - a) + 20, truncated; 20 when e = a.
int ApdPanelX(int f, int a, int e, int B);
// The band of the frames f1 .. f2: from max(0, X1) + 20 to min(B, X2) + 20.
std::pair<int, int> ApdPanelBand(int f1, int f2, int a, int e, int B);
// Frame of a baseline marker at panel x: s + (t - s)(x - 20) / w, truncated
// and kept within 0 .. T - 1 (s when w is 0).
int ApdMarkerFrame(int x, int s, int t, int w, int T);
// The region pixel under client point p of the image drawn at (10, 10) with
// the measurement's zoom (the reducing zooms -2 and -4 multiply).
QPoint ApdPanelPixel(QPoint p, int zoom);
// The repolarisation level scroll bar (1 .. 100): a line moves by 1 inside
// the range; page up by -10 only above 11, page down by +10 only below 90;
// the thumb gives its position.
int StepLevelScroll(int level, processing::ScrollCode code, int thumb);
// (W/2 - 10, H/2 - 10), (W/2 - 10, H/2 + 10), (W/2 + 10, H/2 - 10), (W/2 + 10, H/2 + 10).
std::array<QPoint, 4> ApdDefaultWavePoints(int W, int H);
