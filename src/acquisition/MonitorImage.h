// The live monitor image: the last raw frame of one or both cameras, the
// fixed-pattern frames of camera type 2, the display values and the 24-bit
// bitmap the acquisition window shows, with gain, display offset, saturation
// colours, edge enhancement, quarter turn and the green/red overlay of two
// cameras (camera 2 optionally aligned by the dual parameters).
#pragma once

#include "canvas/DibBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Hx02Camera;
struct AqsSetup;

inline constexpr int kLiveFrameWords = 200000;

// Shift, rotation and zooms of camera 2 onto camera 1.
struct DualAlignment {
    double xShift = 0, yShift = 0, rotation = 0, zoomX = 1, zoomY = 1;
};

struct MonitorImage {
    MonitorImage();

    std::vector<std::int16_t> live[2];     // raw frame, then width x height image words
    std::vector<std::int16_t> fpn[2];      // fixed-pattern frames
    std::vector<std::int32_t> display[2];  // bottom-up display values
    DibBuffer bitmap;
    int satAverage = 0;
    int satMaximum = -8500;
    std::array<std::int32_t, 300> histogram{};
    int gain[2] = {10, 10};       // tenths
    int offset[2] = {0, 0};       // display offsets
    bool edgeDetection = false;
    bool vertical = false;
    bool fpnOn = true;
    bool dualWindowOpen = false;  // camera 2 is sampled aligned in the overlay
    DualAlignment alignment;

    // Reads frame f of the camera(s) of the setup's channel: 0, or -1 when a
    // read failed. Words the camera did not deliver are 0.
    int TransferLiveFrame(Hx02Camera& cam, const AqsSetup& s, int frame);
    // Camera type 2 with the FPN switch on: the first `words` words of live
    // frame `camera` less that camera's fixed-pattern frame, plus 200 (0 below
    // -200), both taken as unsigned.
    void SubtractFixedPattern(int camera, std::size_t words);
    // Camera type 2, after a 15-frame recording: frames 4..9 averaged.
    int CaptureFixedPattern(Hx02Camera& cam, const AqsSetup& s);
    void RenderFixedPattern(const AqsSetup& s);
    void RenderLiveSingle(const AqsSetup& s);
    void RenderLiveDual(const AqsSetup& s);
    static void DetectEdges(std::int32_t* values, const AqsSetup& s, int gain);
    // The camera-2 display value at (column, row) aligned by the parameters, 0 outside.
    int SampleAlignedPixel(const DualAlignment& a, int column, int row, const AqsSetup& s) const;

private:
    int ReadOne(Hx02Camera& cam, const AqsSetup& s, int frame, int camera, std::int16_t* into);
    void CopyRows(const std::int16_t* live, std::int32_t* disp, const AqsSetup& s, bool allRows,
                  bool statistics, bool histogram);
    void PutPixels(const AqsSetup& s, bool dual);
};

// The monitor level of a value: clamp((offset + v) x gain / 10 / 64, 0, 255).
int MonitorLevel(int value, int offset, int gain);
