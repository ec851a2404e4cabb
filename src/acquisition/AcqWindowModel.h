// The widget-free rules of the acquisition window: the camera gain steps of
// its scroll bars, Auto Gain, the region of interest and its statistics
// text, the mapping between image pixels and the displayed picture, the
// monitor speeds and the sequencer's value parser.
#pragma once

#include "view/ControlPageRules.h"

#include <array>
#include <cstdint>
#include <string>

struct AqsSetup;

// 56 camera display gains in tenths, rising: 10 .. 40, then 50 .. 500 by 10.
extern const std::array<int, 56> CAMERA_GAIN_STEPS;
// Scroll position p (0 top .. 55) means step 55 - p.
int GetGainForPos(int pos);
// 55 - i for the first i in 1..55 with step[i-1] <= g <= step[i]; 0 when none.
int GetPosForGain(int gain);
// The camera gain bars (0..55) follow the Control page's monitor gain bar
// (view::control::ScrollVertical with Bar::MonitorGain). The new position of
// an offset bar (0..100, the offset is 100 minus it): a
// line moves by one inside the range, a page click goes to 50, the thumb is
// kept inside the range.
int ScrollOffsetBar(int pos, view::control::ScrollCode code, int thumb);
// The new position of a shift bar of the dual adjustment (-half..half): a line
// moves by one and a page by ten only while that stays inside the range
// (a page near an end does not move), the thumb is kept inside the range.
int ScrollDualShiftBar(int pos, view::control::ScrollCode code, int thumb, int half);

struct AutoGainResult {
    int displayOffset;
    int gain;  // tenths
};
// From the 256-bin display histogram.
AutoGainResult ComputeAutoGain(const std::int32_t* histogram256);

// The region of interest of the live image, in image pixels.
struct AcqRoi {
    int kind = 1;  // 1 circle, 0 rectangle
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int cx = 0, cy = 0;
    int radius = 0;
    int width = 0, height = 0;  // the image size it was centred for
    // Centred for an image: radius H / 4 (at most 25), square around the centre.
    void Centre(int w, int h);
};

// " min = %.1f%%\n max = %.1f%%\n ave = %.1f%%\n pix total = %d" over the
// display values (bottom-up rows: image row y is display row h - 1 - y).
std::string FormatRoiStatistics(const std::int32_t* display, int w, int h, const AcqRoi& roi);

// The picture's place: the image box (x0, y0, w, h) in client coordinates,
// the displayed size and the pixel mapping both ways.
struct AcqImageGeometry {
    int x0 = 0, y0 = 0, w = 384, h = 256;
    int imageW = 96, imageH = 64;
    bool vertical = false;
    int DisplayedW() const;
    int DisplayedH() const;
    void PixelToClient(int x, int y, int& cx, int& cy) const;
    void ClientToPixel(int mx, int my, int& x, int& y) const;
    bool Inside(int mx, int my) const;
};

// The image box size: 384 x 256 small, 768 x 512 large; type 2 heights 320
// and 640; exchanged when vertical.
void ImageBoxSize(bool small, int cameraType, bool vertical, int& w, int& h);

// Timer periods of the monitor speeds "600 msec", "400 msec", "200 msec".
int MonitorSpeedPeriodMs(int index);

// The value of a sequence line: after the first "=" up to the first ";",
// trimmed; "" without "=" or when ";" comes first.
std::string ParseCommandValue(const std::string& text);
