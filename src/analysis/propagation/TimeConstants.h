// Decay time constants: for every ROI pixel the exponential time constants
// (ms) from its peak to the values one, two and three frames later; the
// colour-mapped picture of one table and its CSV lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DibBuffer;
struct ColorTable;
struct RmGeometry;
struct RmInfoBlock;

// Tables row-major (index row x W + column, row 0 the top ROI row).
struct TimeConstTables {
    int W = 0;
    int H = 0;
    std::array<std::vector<double>, 3> tau;  // ms; -1 = no value
    std::vector<std::int32_t> peak;          // peak frame; starts zero-filled
    std::array<double, 3> max{};             // largest positive value, 0 when none
    std::array<double, 3> min{};             // smallest positive value, 65535 when none

    // Sizes the tables for a W x H ROI; time constants -1, peak frames 0.
    void Allocate(int width, int height);
};

// Computes the three tables. `display` is the window's copy of the display
// block (wave settings, waveGain, threshold); `live` the measurement's block
// (startFrame, endFrame, inverse, imageGain). Each pixel's wave is the point
// wave of the canvas at that pixel, the point pulled in by the averaging
// radius. Rows run in parallel; the extremes are formed afterwards in pixel
// order.
void ComputeTimeConstants(const std::int16_t* frames, const std::int16_t* background,
                          const RmGeometry& geometry, const RmInfoBlock& display,
                          const RmInfoBlock& live, TimeConstTables& tables);

// The time constants of one pixel from its wave values V (one per frame).
// s = +1 or -1 (the sign convention), G = waveGain, tq = the threshold level,
// dt = ms per frame. Returns false when the pixel has no valid signal
// (all three -1, peak untouched).
bool PixelTimeConstants(const double* V, int count, int s, std::int32_t G, std::int64_t tq,
                        int start, int end, float dt, std::array<double, 3>& tau,
                        std::int32_t& peak);
bool PixelTimeConstants(const std::vector<double>& V, int s, std::int32_t G, std::int64_t tq,
                        int start, int end, float dt, std::array<double, 3>& tau,
                        std::int32_t& peak);

// Picture of a table (`map`, W x H) at zoom 1 .. 4: colour of a value from the
// palette (colour switch on) or grey 255 - index, background grey where the
// map has no value; a 24-bit bottom-up picture of zoom x W by zoom x H.
void RenderTimeConstMap(const std::vector<double>& map, double mx, double mn,
                        const std::int16_t* background, const RmGeometry& geometry,
                        const RmInfoBlock& live, int zoom, bool colour, const ColorTable& palette,
                        DibBuffer& out);


// The CSV lines of one table: per ROI row "%.3f," for every column.
std::vector<std::string> TimeConstMapCsvLines(const std::vector<double>& map, int W, int H);

// Background grey of a background value b: trunc(trunc((b + monitorOffset) x
// monitorGain / (valueScale x 64)) / 10), limited to 0 .. 255.
int TimeConstBackgroundGrey(std::int64_t b, const RmInfoBlock& live, const RmGeometry& geometry);
