// The rules of the multi-beat APD wave panel: the derivative plot's y, the
// beats laid over each other, the histogram bars and labels' rate values,
// the start-frame scroll bar and the baseline fractions of the markers.
#pragma once

#include "processing/PointPickRules.h"

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

// y of value S on the derivative plot with zero line y0 and gain G:
// y0 - trunc(G S / 32) (a value out of range saturates, NaN gives y0).
int ApdDerivY(int y0, double G, double S);

// The beats the overlap draws: every beat but the last (none below two
// beats) whose window start = beat - trunc(0.3 L) .. start + L lies in
// 0 .. e - 1; nothing when L is not positive.
struct ApdOverlapBeat {
    int index = 0;
    int start = 0;
};
std::vector<ApdOverlapBeat> ApdOverlapBeats(const std::vector<std::int32_t>& beats, int L, int e);

// The histogram line's values: mean and SD in ms, the rate 60000 / RR and
// the corrections of Bazett (M / sqrt(RR / 1000)), Fridericia (M over the
// cube root of RR / 1000) and Framingham ((1000 - RR) 0.154 + M, the
// subtraction in float), with RR = L dt in float.
struct ApdRateValues {
    double mean = 0, sd = 0, bpm = 0, bazett = 0, fridericia = 0, framingham = 0;
};
ApdRateValues ApdMultiRates(double meanFrames, double sdFrames, int L, float dt);

// The histogram plot: px pixels per APD value and perBin values per bar
// (range below 250: px = 250 / (range + 1), one value a bar; else px = 1,
// (range + 1) / 250 values a bar), width (range + 1) px / perBin; a bar per
// non-empty bin from x1 to x2 and from y 780 up to top.
struct ApdHistogramBar {
    int x1 = 0, x2 = 0, top = 0;
    bool operator==(const ApdHistogramBar&) const = default;
};
struct ApdHistogramLayout {
    int px = 1, perBin = 1, width = 0;
    std::vector<ApdHistogramBar> bars;
};
// counts[v - apdMin] for v = apdMin .. apdMax; heights relative to meanBeatCount.
ApdHistogramLayout ApdMultiHistogramBars(const std::int32_t* counts, int apdMin, int apdMax, int meanBeatCount);

// The lines a multi-beat wave panel (APD or rise time) writes where a
// point's derivative, beats and histogram would stand when the point takes
// no part: the points taking part are those at or above the display
// threshold in the frame of cursor 1 (`maskFrame`), while the beats are
// found from the start frame to the end frame. `validCount` 0: no point
// takes part at all.
std::vector<std::string> LeftOutPointNote(int x, int y, int maskFrame, int validCount);
// Writes those lines in the derivative's place (its zero line at y0), left
// aligned at x 20, each narrowed to end before `right`.
void DrawLeftOutPointNote(QPainter& p, int x, int y, int maskFrame, int validCount, int y0, int right);

// The start-frame scroll bar (0 .. T - 1): a line moves by 1 (not below 0,
// not above T - 2), a page by 10 (up only from above 10, down only below
// T - 11); the thumb gives its position; the result is kept within 0 .. T - 1.
int StepStartFrameScroll(int position, processing::ScrollCode code, int thumb, int T);

// The fraction of the beat window at baseline marker x on a box of width B
// ((x - 20) / B); `current` when B is not positive.
double ApdMarkerFraction(int x, int B, double current);
