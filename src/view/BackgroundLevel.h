// The arithmetic of the background image level correction: levels of the
// background values for a monitor gain and offset, the histogram of the
// region, the grey preview (plain or interpolated at the display zoom), the
// ramp under the histogram and the two markers that set gain and offset.
// The dialog (view/gui/CDlgHistgramBack) only draws these results.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QImage>

struct RmGeometry;

namespace view::background {

// A gain (tenths) or value scale of 0 or less counts as 1.
int Level(int value, int offset, int gainTenths, int valueScale);

// The 256 bins of the region's background values (value / (S x 64), below 0
// in bin 0, above 255 in bin 255) and the highest count.
struct Histogram {
    std::array<std::int32_t, 256> counts{};
    std::int32_t highest = 0;
};
Histogram ComputeHistogram(const std::int16_t* background, const RmGeometry& geometry);

// The grey preview of the region, top row first, one byte per pixel.
// Interpolation off: W x H pixels (painting stretches it by the zoom).
// Interpolation on: trunc(z W) x trunc(z H) pixels sampled about the
// region's centre (bilinear inside, the nearest pixel on the last row and
// column and one step outside the first, black further out). A zoom of -2
// or -4 is 1/2 or 1/4.
QImage Preview(const std::int16_t* background, const RmGeometry& geometry, int gainTenths,
               int offset, int zoom, bool interpolation);

// The ramp under the histogram and the marker positions it gives.
struct Ramp {
    int start = 0;  // s = offset / 64 (not above 0); the ramp starts at x = 50 - s
    int width = 0;  // a multiple of 4, at most 256; nothing is drawn when not positive
    int low = 0;    // the low marker: -s, at least 0
    int high = 0;   // the high marker: low + width, at most 255
};
Ramp ComputeRamp(int gainTenths, int offset);
// The grey of ramp column k.
inline int RampGrey(int k, int width)
{
    return width > 0 ? 255 * k / width : 0;
}

// Gain (tenths) and offset from the markers when one is released.
struct GainOffset {
    int gainTenths = 10;
    int offset = 0;
};
GainOffset FromMarkers(int low, int high);

// Dragging: the new positions of both markers for the mouse at client x.
void DragLow(int x, int& low, int& high);
void DragHigh(int x, int& low, int& high);
// Which marker a button press at client x takes (both when the ranges overlap).
bool HitsLow(int x, int low);
bool HitsHigh(int x, int high);

// The typed gain: the working gain in tenths for a text (below 1.0 counts as
// 1.0, above 3276.7 as 3276.7); false when the text is not a number.
bool ParseGain(const std::string& text, int& gainTenths);
// The typed offset: a signed integer limited to -16000..0; 0 for any other text.
int ParseOffset(const std::string& text);

}  // namespace view::background
