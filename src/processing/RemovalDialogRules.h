// Widget-free rules of the Remove group's dialogs (bleaching, vibration,
// pixel ratio, the two drift dialogs): default points, frame axis, previews
// in display units and the drift model estimates.
#pragma once

#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

namespace processing {

// The five points (four reference points, then the preview point) a dialog
// opens with when the stored preview point is (0,0): 10 pixels in from the
// region's corners and its centre.
std::array<QPoint, 5> DefaultRemovalPoints(int roiWidth, int roiHeight);

// d(v) = trunc(s g v / 32), s = +1 with the inverse switch on, -1 off.
std::int32_t DisplayValue(double v, bool inverse, int gain);

// x(f) = 10 + trunc(trunc(W (f - start) 100 / N) / 100); N <= 0 gives 10.
int FrameAxisX(int boxWidth, int frame, int startFrame, int divisor);
// The frame under x in a wave box of `boxWidth` showing start..end:
// start + trunc(N (x - 10) 100 / (W 100)), N = end - start + 1; W <= 0 gives start.
int FrameAtAxisX(int boxWidth, int x, int startFrame, int endFrame);

// The bleaching windows the dialog opens with for the display range.
struct BleachWindows {
    int start = 0, end = 0, halfWidth = 0;
};
BleachWindows DefaultBleachWindows(int startFrame, int endFrame);
// The preview of the bleaching removal on display values: the slope of the
// window means removed (the windows must lie inside the series).
std::vector<std::int32_t> BleachPreview(const std::vector<std::int32_t>& display, int start, int end,
                                        int halfWidth);

// The 5-point moving average m[k] for k = 3 .. count - 3 (integer division);
// the largest of them (0 when there is none).
std::int32_t MovingAverage5(int count, const std::int32_t* in, std::int32_t* out);
// The first frame j from 3 to count - 3 where s * 0.63 K <= s * average[j]
// (s = +1 with the inverse switch on), else 1.
int TimeConstant63(const std::vector<double>& average, double K, bool inverse);

// Drift Remove2's estimate: K the extreme average value on the display's side
// (never beyond 0 on the wrong side), tau by the 63 % rule.
struct Drift2Model {
    double K = 0;
    int tau = 1;
};
Drift2Model FitDrift2Model(const std::vector<double>& average, bool inverse);
// K dragged to a window height y: ((450 - y) 32) / (s g), integer division.
double Drift2KFromY(int y, bool inverse, int gain);
// The exponent scroll bar: position 21 - trunc(D 10); D = (21 - position) / 10.
int Drift2DPosition(double D);
double Drift2DFromPosition(int position);

// The pixel-ratio preview in display pixels: P(t) := low16(trunc((P / R - 1)
// 500)) where R(t) != 0 (else counted in divisionsByZero and left), then
// low16(trunc(((P + offset) s g) / (averaging 32 valueScale))).
std::vector<std::int32_t> PixelRatioPreview(const std::vector<std::int32_t>& R, std::vector<std::int32_t> P,
                                            int imageOffset, int gain, bool inverse, float averaging,
                                            int valueScale, int& divisionsByZero);

}  // namespace processing
