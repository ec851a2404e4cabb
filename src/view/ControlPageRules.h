// The rules of the Control page, without a widget: what each control shows
// for a display record, how the scroll bars move, what a frame edit or a bar
// writes into the record, and the neutral record of the empty page. The page
// (view/gui/CControlView) only moves its controls to these results.
#pragma once

#include <cstdint>
#include <string>

struct RmGeometry;
struct RmInfoBlock;

namespace view::control {

// The codes a scroll bar reports (top, bottom and end-scroll keep the position).
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Other };

// ---- what ShowDataSettings shows --------------------------------------------

// Items of the combo boxes.
inline constexpr int kZoomValues[8] = {1, 2, 3, 4, 6, 8, -2, -4};
inline constexpr const char* kZoomItems[8] = {"x1", "x2", "x3", "x4", "x6", "x8", "1/2", "1/4"};
inline constexpr int kWaveSizes[4] = {150, 200, 300, 400};

// Everything ShowDataSettings derives from a record and its geometry. The
// repairs (active cursor, frame step, wave box, zoom, interpolation,
// personal mark) are written into the record and the geometry.
struct PageState {
    int frameCount = 0;  // N; the frame bars span 0..N-1 (0..0 for N <= 1)
    int barMax = 0;      // N - 1, at least 0
    int cursorPos = 0;   // active cursor's frame, limited to 0..barMax (display only)
    int startPos = 0;
    int endPos = 0;  // N - 1 when the end frame is not below it (display only)
    int imageGainPos = 0, waveGainPos = 0, analogGainPos = 0, thresholdPos = 0,
        monitorGainPos = 0, timeConstantPos = 1, spatialPos = 0;
    std::string imageGainLabel, waveGainLabel, analogGainLabel, thresholdLabel, monitorGainLabel,
        timeConstantLabel, spatialLabel;
    std::string cursorLabels[4];
    int stepItem = 0;  // 0..9 for x1..x10, 10 for x100
    int filterItem = 0;
    int zoomItem = 1;
    int waveSizeItem = 3;
    bool interpolationEnabled = true;
    bool regionOn = false;
    std::string regionButton, regionLabel;
    bool analogDetail = false;
    bool softCubic = false;
    // Display flags: which of the gain bars and the End controls are enabled.
    bool waveGainEnabled = true;
    bool endEnabled = true;
    bool imageGainEnabled = true;
    std::string personalMarkLabel;
    std::string titleFontLabel;
};
PageState ShowDataSettings(RmInfoBlock& record, RmGeometry& geometry);

// "r=%d" with circle on, else "%dx%d" of 2r+1.
std::string SpatialLabel(int radius, bool circle);
// "[ %s ] [ %d inch]" of the face name and the absolute height.
std::string TitleFontLabel(const RmInfoBlock& record);
// The label of a frame cursor: " " when not in use, else "%3d".
std::string CursorLabel(std::int32_t frame);

// The record and geometry the empty page shows.
void MakeNeutralRecord(RmInfoBlock& record, RmGeometry& geometry);

// ---- the seven vertical bars -------------------------------------------------

enum class Bar { MonitorGain, Threshold, ImageGain, WaveGain, Spatial, TimeConstant, AnalogGain };
struct BarLimits {
    int lower, upper, pageUpAbove, pageDownBelow;
};
BarLimits LimitsOf(Bar bar);
// The new position of a bar of the given limits: line up/down by 1 within
// lower..upper, page up/down by 10 only above/below the page limits, the
// thumb's position for the thumb codes, else unchanged. Every bar that steps
// this way (the Control page's, the dialogs', the acquisition's) uses it;
// inline, so that the layers above use it without linking the view.
inline int ScrollWithin(const BarLimits& l, int p, ScrollCode code, int thumb)
{
    switch (code) {
    case ScrollCode::LineUp: return p > l.lower ? p - 1 : p;
    case ScrollCode::LineDown: return p < l.upper ? p + 1 : p;
    case ScrollCode::PageUp: return p > l.pageUpAbove ? p - 10 : p;
    case ScrollCode::PageDown: return p < l.pageDownBelow ? p + 10 : p;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: return thumb;
    case ScrollCode::Other: return p;
    }
    return p;
}
// The new position: line up/down by 1 within the bounds, page up/down by 10
// only above/below the page limits (so never to an end), the thumb's
// position for the thumb codes, else unchanged. Page clicks never move the
// time-constant bar.
int ScrollVertical(Bar bar, int pos, ScrollCode code, int thumb);
// Writes the bar's field for position p into the record; returns the label.
// The analog gain label is "%g" after scrolling.
std::string ApplyVertical(Bar bar, int pos, RmInfoBlock& record);

// ---- the frame group -----------------------------------------------------------

// The frame bars (cursor, Start, End) for N frames: line down stops at N - 2,
// page down below N - 11, page up above 10; the thumb reaches N - 1; the
// result is at most N - 1 (and at least 0).
int ScrollFrame(int pos, ScrollCode code, int thumb, int frameCount);
// A frame edit's text: an integer in 0..N-1, else 0.
int ParseFrameEdit(const std::string& text, int frameCount);
// The bars read their position back from their edit as an unsigned number.
int ParseUnsigned(const std::string& text);
// An offset edit's text: a signed integer, else 0 (ok = false).
int ParseOffset(const std::string& text, bool* ok = nullptr);

// Start and End: the other end follows so that start <= end. With display
// flags bit 1 (fixed time span) a new start sets end = start +
// trunc(span x 10 / sampling), at most N - 1. Return true when the end (for
// SetStart) or the start (for SetEnd) changed.
bool SetStart(RmInfoBlock& record, const RmGeometry& geometry, int start, bool fromBar);
bool SetEnd(RmInfoBlock& record, int end);

// The frame step of a combo item (10 = "x100").
int StepOfItem(int item);
// The zoom of a combo item; *warn when it had to fall back to x2 for a
// region 300 pixels wide or wider.
int ZoomOfItem(int item, int roiWidth, bool* warn);
inline constexpr const char* kZoomWarning = "WARNING : can not set more than x2";

// The next frame of "step": f + step, back to the start frame past the end.
int NextStepFrame(int f, const RmInfoBlock& record);

// The name of the stretched copy before its counter: "%s_modify".
std::string StretchedCopyBase(const std::string& displayName);

}  // namespace view::control
