// Multi-beat rise times: the beats of every valid ROI pixel's wave (runs of
// its smoothed derivative below a percentage of the steepest upstroke), the
// 10 % - 90 % rise of each beat in whole frames, and per pixel the count,
// mean and standard deviation of those rises, a histogram of them, the
// window-wide extremes and the colour limits of the mean and SD maps; the
// map pictures and the rise-time CSV table.
#pragma once

#include "analysis/propagation/MapRenderInput.h"

#include <cstdint>
#include <string>
#include <vector>

class DibBuffer;
struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;

struct RiseTimeState {
    int W = 0, H = 0, N = 0;
    // Per pixel, row-major (index row x W + column, row 0 the top ROI row).
    std::vector<std::int16_t> valid;
    int validCount = 0;
    int maskFrame = 0;  // the frame (of frame cursor 1) the flags were taken from
    std::vector<double> derivMin;
    std::vector<std::vector<std::int32_t>> beats, frame10, frame90;
    std::vector<std::int32_t> cycle;  // typical beat interval (frames)
    std::vector<std::int32_t> count;  // beats that gave a rise time
    std::vector<double> mean, sd;     // frames; -1 = none
    // Histogram of every pixel: histBins counts per pixel (rise times
    // smallest .. largest); empty while no rise time was counted.
    std::vector<std::int32_t> histogram;
    int histBins = 0;

    std::int32_t smallest = 2147483647, largest = 0;
    std::int32_t averageBeats = 0;
    double meanUpper = 0, meanLower = 0, sdUpper = 0, sdLower = 0;

    // Sizes the per-pixel arrays for a W x H ROI of N frames.
    void Allocate(int width, int height, int frames);
    std::size_t Index(int row, int col) const { return std::size_t(row) * std::size_t(W) + col; }
    // The histogram counts of pixel i (histBins entries), or null.
    const std::int32_t* HistogramOf(std::size_t i) const
    {
        return histBins > 0 ? histogram.data() + i * std::size_t(histBins) : nullptr;
    }
};

// The window's copy of the display block: the wave options "zero",
// "x-scale", "y-scale", "frame line", "threshold line", "pointer line" and
// the dF/F flag word cleared.
RmInfoBlock RiseDisplayCopy(const RmInfoBlock& info);

// Valid flags from the frame of frame cursor 1: the display level of the
// pixel (3 x 3 directional smoothing inside the ROI unless filter mode 1)
// must reach threshold + base. `info` is the measurement's own block.
void MakeRisePixelMask(const std::int16_t* frames, const RmGeometry& geometry,
                       const RmInfoBlock& info, RiseTimeState& state);

// The smoothed derivative s[0 .. N - 1] of wave values w (sign -1 when
// `invert`), and its minimum over frames 2 .. N - 3. Fewer than 5 frames: s
// all 0, minimum 0 (no beats).
double RiseSmoothedDerivative(const double* w, int N, bool invert, double* s);

// One pixel: beats, cycle length, 10 % and 90 % frames from the smoothed
// derivative s and the values w over start .. end.
struct RiseBeats {
    std::vector<std::int32_t> beats, frame10, frame90;
    std::int32_t cycle = 0;
};
void RisePixelBeats(const double* w, const double* s, int N, double threshold, int start, int end,
                    bool invert, RiseBeats& out);

// Recomputes everything but the valid flags. `display` is the window's
// display copy (range, sign, wave settings); `percent` the beat threshold
// percentage. Rows run in parallel with one wave per thread; window-wide
// values are formed afterwards in pixel order.
void ComputeRiseTimes(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& geometry, const RmInfoBlock& display, int percent,
                      RiseTimeState& state);

// The automatic colour limits from the means and SDs.
void AutoRiseLimits(RiseTimeState& state);

// Settings of a mean or SD map picture.
struct RiseRenderInput : MapRenderInput {
    const std::int16_t* valid = nullptr;  // valid flags (zoom 1)
};

// Renders the values (frames, -1 = none) into a 24-bit picture of
// zoom x W by zoom x H with the limits in frames.
void RenderRiseMap(const std::vector<double>& values, int W, int H, double upper, double lower,
                   const RiseRenderInput& in, DibBuffer& out, std::vector<std::int32_t>& level);

// The lines of the rise-time CSV (without line ends).
std::vector<std::string> RiseTimeCsvLines(const RiseTimeState& state, const std::string& name,
                                          float samplingTimeMs, int startFrame, int endFrame);

// The histogram of a pixel's rise times as the panel draws it: R = largest -
// smallest; below 250, step = 250 / (R + 1) pixels per value and one value
// per bar, else step 1 and (R + 1) / 250 values per bar (the largest count of
// them); frame width F = step x (R + 1) / bin. A bar of count c > 0 runs from
// x = step x (v - smallest) / bin + 70 to step x (v - smallest + bin) / bin +
// 70, up from 780 to 779 when p = c x 100 / averageBeats is below 1, to 680
// when bin x p >= 100, else to 780 - p.
struct RiseHistogramBar {
    int x1 = 0, x2 = 0, top = 0;
};
struct RiseHistogramLayout {
    int step = 0, bin = 1, width = 0;
    std::vector<RiseHistogramBar> bars;
};
RiseHistogramLayout RiseHistogramBars(const std::int32_t* counts, int smallest, int largest,
                                      int averageBeats);
