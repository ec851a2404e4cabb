// The statistics of eight pixel waves: default points, centre lines (moving
// mean over +-N frames), the sample standard deviation of each wave around
// its centre line between two time lines, the time-line drag rules and the
// statistics CSV file. Widget-free.
#pragma once

#include "view/ControlPageRules.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kStatisticWaves = 8;

// The eight default points of a region of rw x rh (w = rw / 2, h = rh / 2).
std::array<QPoint, kStatisticWaves> StatisticDefaultPoints(int rw, int rh);
// A point held inside a region of rw x rh.
QPoint ClampIntoRegion(QPoint p, int rw, int rh);

// centre[j] for j = s..e (0 elsewhere; the vector gets values.size()
// entries): the mean of v[l] (or v[l] - v[s] when subtractStart) over
// l = j-N..j+N within 0..F-1. sigma: the sample standard deviation of
// v[j] - centre[j] over the frames a < j < b within s..e; nullopt when fewer
// than two frames lie there.
void ComputeStatisticCentre(const std::vector<double>& values, int s, int e, int N,
                            bool subtractStart, int a, int b, std::vector<double>& centre,
                            std::optional<double>& sigma);

// Centre scroll bar: position = 51 - N.
inline int StatisticCentrePosition(int n) { return 51 - n; }
// The bars take the Control page's scroll codes (view::control::CodeOfAction
// of a slider action): line up/down, page up/down, the thumb's position or
// track; any other code keeps the bar.
using ScrollCode = view::control::ScrollCode;
// New position of the centre bar (range 1..50).
int StatisticCentreScroll(int pos, ScrollCode code, int thumb);
// New position of the gain bar (range 0..46).
int StatisticGainScroll(int pos, ScrollCode code, int thumb);

// Time-line drags: frame of chart x for the start line (limited by the end
// line: end - 10 when it would pass it; not below 0) and the end line (start
// + 10 when below the start line; not above e + 1). W is the chart width.
int StatisticStartLineFromX(int x, int s, int e, int W, int endLine);
int StatisticEndLineFromX(int x, int s, int e, int W, int startLine);

// Values per chart division: dF/F percent (F0 = fmaxUsed or the pixel's
// background) and raw units at gain g.
float StatisticValueToPercent(int pixels, int gain, int f0);
int StatisticValueToRaw(int pixels, int gain);
// Chart pixels to milliseconds: (e - s + 1) x pixels / W x sampling time,
// in single precision (0 for a chart of no width).
float StatisticPixelsToMs(int pixels, int s, int e, int W, float samplingTime);
// The click read-out `height` pixels above the zero line: "%.3f%%" of the
// value in percent (mode 1) or "%d" of the raw value (mode 2).
std::string StatisticReadoutText(int mode, int height, int gain, int f0);
// The measuring tool's labels: the value of a vertical span and the time of
// a horizontal one, "(d)..." in English, with a capital delta otherwise.
std::string StatisticMeasureValueText(int mode, int pixels, int gain, int f0, bool english);
std::string StatisticMeasureTimeText(int pixels, int s, int e, int W, float samplingTime,
                                     bool english);

// Export options (all on by default).
struct StatisticCsvOptions {
    bool original = true, centre = true, sigma = true;
    std::array<bool, kStatisticWaves> waves{true, true, true, true, true, true, true, true};
};

// One wave of the CSV: its point, the background at its pixel, its values
// per frame, centre line and sigma.
struct StatisticCsvWave {
    QPoint point;
    int background = 0;
    std::vector<double> values;
    std::vector<double> centre;
    std::optional<double> sigma;
};

struct StatisticCsvInput {
    float samplingTime = 1;
    float averaging = 1;
    int s = 0, e = 0, t0Frame = 0;
    int mode = 1;  // 1 dF/F, 2 dF
    int k = 2;
    StatisticCsvOptions options;
    std::array<StatisticCsvWave, kStatisticWaves> waves;
};

// The lines of StatisticCsvFile (written with CR LF). A dF/F cell of a wave
// whose background is 0 and the sigma cells without a sigma stay empty.
std::vector<std::string> StatisticCsvLines(const StatisticCsvInput& in);
