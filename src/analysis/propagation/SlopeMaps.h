// Slope maps: for every ROI pixel the largest rate of rise of its wave
// between the start and the end frame, the frame of that maximum, the wave
// values one frame after and before it, and the 10 % - 90 % rise around it;
// the slope CSV table and the pictures of the three maps.
#pragma once

#include "analysis/propagation/MapRenderInput.h"

#include <cstdint>
#include <string>
#include <vector>

class DibBuffer;
struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;

// Maps row-major (index row x W + column, row 0 the top ROI row).
struct SlopeMaps {
    int W = 0;
    int H = 0;
    std::vector<std::int32_t> timeAtMax;   // frame of the largest slope; -1 = no value
    std::vector<float> maxSpeed;           // signal units per ms; 0 = no value
    std::vector<float> valueAfter;         // V[t + 1]; written only with a value
    std::vector<float> valueBefore;        // V[t - 1] (V[0] when t = 0)
    std::vector<std::int32_t> frame10;     // -1 = not found
    std::vector<std::int32_t> frame90;     // -1 = not found
    std::vector<std::int32_t> riseTime;    // frame90 - frame10; -1 = none

    // Sizes every map for a W x H ROI (no value everywhere).
    void Allocate(int width, int height);
    std::size_t Index(int row, int col) const { return std::size_t(row) * std::size_t(W) + col; }
};

// One pixel's results.
struct SlopePixel {
    std::int32_t timeAtMax = -1;
    float maxSpeed = 0;
    float valueAfter = 0, valueBefore = 0;
    std::int32_t frame10 = -1, frame90 = -1, riseTime = -1;
};

// The slope of one pixel wave V[0 .. N - 1]. s = +1 (invert set) or -1;
// level = the threshold level d = waveGain x threshold / imageGain, or a
// negative value when no pixel can pass (image gain 0). `D` is a work buffer
// of at least N entries. Returns whether the pixel has a value.
bool PixelSlope(const double* V, int N, int s, std::int64_t level, std::int32_t waveGain,
                int start, int end, float dt, double* D, SlopePixel& out);

// Fills the maps from the measurement's frames; `info` is the measurement's
// own display block (filters, range, sign, gains), `threshold` the window's.
// Rows run in parallel with one wave and one derivative buffer per thread.
void ComputeSlopeMaps(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& geometry, const RmInfoBlock& info, int threshold,
                      SlopeMaps& maps);

// The lines of the slope CSV (without line ends).
std::vector<std::string> SlopeCsvLines(const SlopeMaps& maps, const std::string& name,
                                       int startFrame, int endFrame, float samplingTimeMs,
                                       int threshold);

// The value ranges of the three maps, with their starting values when no
// pixel counts.
struct SlopeRanges {
    double speedMin = 32767.0, speedMax = -32768.0;
    std::int32_t timeMin = 0, timeMax = -1;
    std::int32_t riseMin = 32767, riseMax = -1;
};
SlopeRanges FindSlopeRanges(const SlopeMaps& maps, int frameCount);

// Settings of one map picture.
using SlopeRenderInput = MapRenderInput;

// Renders one map into a 24-bit picture of zoom x W by zoom x H, with the
// contour level of every picture pixel in `level` (rows bottom-up like the
// picture). The speed map has a value where it is not 0, the frame maps
// (time of the maximum, rise time) where they are >= 0; at zoom 2 .. 4 the
// sampled value must also reach the smallest value.
void RenderSlopeSpeedMap(const std::vector<float>& map, int W, int H, double hi, double lo,
                         const SlopeRenderInput& in, DibBuffer& out,
                         std::vector<std::int32_t>& level);
void RenderSlopeFrameMap(const std::vector<std::int32_t>& map, int W, int H, double hi, double lo,
                         const SlopeRenderInput& in, DibBuffer& out,
                         std::vector<std::int32_t>& level);

