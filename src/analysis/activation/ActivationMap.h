// The activation (isochrone) map of one measurement: for every region pixel
// the first step frame (or the last, in inverse order) at which its value
// passes the threshold rule, the picture of the steps drawn at the window's
// zoom, the pixel count of each step and the contour lines between steps.
//
// The computation reads the measurement and never changes it: the spatial
// filter, when asked for, filters each frame it reads into the computation's
// own buffers. A result carries what produced it (name, size, frames, step,
// mode, sampling time), and the files and read-outs use those values.
#pragma once

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"

#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

class CRmData;

enum ActivationThresholdMode : std::int32_t {
    kActivationPeak = 0,
    kActivationHalf = 1,  // "50% of Vmax-Vmin"
    kActivationNone = 2,
};

enum ActivationAreaMode : std::int32_t {
    kAreaRectangle = 0,
    kAreaPolygon = 1,
    kAreaAll = 2,
};

// Left, top, right, bottom in ROI pixels; pixels left <= x < right,
// top <= y < bottom. All zero means the whole region.
struct ActivationRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const ActivationRect&) const = default;
};

// At most this many polygon entries, the closing copy of the first included.
inline constexpr int kActivationMaxPolygon = 100;

struct ActivationSettings {
    std::int32_t filterSize = 1;  // 1, 3, 5, 7, 9
    float intervalMs = 0;
    std::int32_t threshold = 0;  // 0 .. 128
    std::int32_t thresholdMode = kActivationNone;
    bool inverse = false;
    std::int32_t colorMode = 1;  // 0 mono, 1 colour
    std::int32_t areaMode = kAreaAll;
    ActivationRect areaRect;
    std::vector<QPoint> polygon;  // ROI pixels, closing copy included
    std::int32_t windowZoom = 2;  // 1 .. 4
    bool showBackImage = true;
    bool contourLines = true;
    bool colorBar = false;
    bool barVertical = false;
    ColorTable mapPalette{};
};

struct ActivationResult {
    // What produced the result.
    std::string name;      // display name of the measurement
    std::int32_t W = 0, H = 0;
    std::int32_t S = 0;    // start frame
    std::int32_t L = 0;    // last step frame
    std::int32_t step = 1; // frames per step
    std::int32_t mode = kActivationNone;
    bool inverse = false;
    float dt = 0;          // sampling time, ms
    float intervalMs = 0;  // step * dt
    std::int32_t N = 0;    // number of steps
    std::int32_t colorSteps = 2;  // N, at least 2

    // Per ROI pixel, row-major (index y * W + x).
    std::vector<std::int32_t> activationFrames;  // -1: never passed
    std::vector<std::int32_t> pixelMax, pixelMin, peakFrames;
    std::vector<std::uint8_t> areaMask;

    // Pixels of the area that passed at each step, in processing order
    // (normal: from L down to S; inverse: from S up to L).
    std::vector<std::int32_t> stepCounts;

    // The picture: Z = display zoom x window zoom, dispW x dispH pixels.
    std::int32_t Z = 1;
    DibBuffer picture;
    std::vector<std::uint8_t> stepMask;  // dispH rows of dispW bytes (last step drawn)

    bool Empty() const { return W <= 0 || H <= 0; }
    // Activation time of a frame in ms.
    float TimeMs(std::int32_t frame) const { return float(frame - S) * dt; }
};

// The picture factor: the measurement's display zoom times the window zoom;
// a reduced display zoom (negative) counts as 1.
std::int32_t ActivationPictureZoom(std::int32_t displayZoom, std::int32_t windowZoom);

// Reads the interval field ("%f"); false when it holds no number.
bool ParseActivationInterval(const std::string& text, float& intervalMs);

// The default interval: (E - S) / 5 whole frames times dt.
float DefaultActivationInterval(const CRmData& data);

// The whole computation. Messages: "Error[DLG 0517]: ..." when the interval
// is below the sampling time (the sampling time is then used),
// "Error[DLG 0515]:Rgn Creat Error!" when the polygon cannot be built, and
// "Error[DLG 0518]: ..." (nothing computed, false) when the measurement has
// no frames or its sampling time, averaging or value scale make the display
// level undefined.
bool ComputeActivationMap(const CRmData& data, const ActivationSettings& settings,
                          ActivationResult& result, int threads = 0);

// Colour byte c (0 blue, 1 green, 2 red) of colour index j.
std::uint8_t ActivationLevelColor(std::int32_t j, std::int32_t colorSteps, std::int32_t colorMode,
                                  const ColorTable& palette, int c);
