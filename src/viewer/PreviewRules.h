// The rules of Glimsett's preview pane that need no window: frame stepping,
// the checks of the display-value edits and the automatic setting of the
// display values (offset, wave, monitor and image gains, and the frame of
// the highest turn of the fitted waves).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// The monitor gain the pane holds, edits and hands over (the main program
// takes ten times it).
inline constexpr int kMinMonitorGain = 1;
inline constexpr int kMaxMonitorGain = 100;

// Display values the pane shows and a drag carries, with their start values.
struct PreviewValues {
    int monitorGain = 5;
    int imageGain = 50;
    int waveGain = 50;
    int frame = 1;
    int imageOffset = 0;
    int waveOffset = 0;
};

enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Other };

// The frame after a scroll: a line steps 1 while pos > start (left) or
// pos < end - 1 (right); a page steps 10 while pos > start + 10 or
// pos < end - 10; a thumb gives `thumb`; other codes keep pos.
int StepFrame(ScrollCode code, int pos, int start, int end, int thumb);

// The value of an edit's text when it is a whole number within [lo, hi].
std::optional<int> ParseEditValue(const std::string& text, long lo, long hi);

// ---- automatic setting ----

// Minus the mean (integer division) of the frame over the central area of
// the region: rows and columns from a quarter to three quarters of the
// region's height and width (region coordinates; `width` is the full row
// length). 0 when the area is empty.
int AutoOffset(const std::int16_t* frame, int width, int roiX, int roiY, int roiWidth,
               int roiHeight);

// The wave gain a wave with minimum `minimum` proposes: 50 for 0, else
// r x r x 32 x averaging x valueScale x (-40) / (waveOffset + minimum),
// limited to 1..1000 (a zero divisor gives 1000).
int ProposedWaveGain(double minimum, int r, double averaging, int valueScale, int waveOffset);

// valueScale x 16320 / whole part of (0.8 x maxBackground - monitorOffset),
// kept to 1..100, the range of the monitor gain's edit and spin (a bright
// background gives 0 before that bound, a large value scale over a flat one
// hundreds of millions);
// 5 when maxBackground is not positive or the divisor is not positive.
int AutoMonitorGain(int valueScale, int maxBackground, int monitorOffset);

// From the smallest wave minimum b: g = r x r x averaging x 32 x valueScale x
// (250 - imageOffset - baseLevel) / b; negative g gives min(-g, 1000), else 1;
// b == 0 keeps `current`.
int AutoImageGain(int r, double averaging, int valueScale, int imageOffset, int baseLevel,
                  double b, int current);

// The turn of one wave (frame, wave value at that frame): the wave's course
// fitted by a polynomial of degree 8 (frames scaled to [-1, 1]); a turn at j
// is where the integer first differences go from >= 0 to < 0, or from > 0 to
// <= 0 with a fall later on; its value is the wave at j + 1, and the largest
// one above the wave's value at frame 0 wins (the first on ties).
// nullopt when there is no such turn; `fitFailed` set when the fit failed.
struct Turn {
    int frame = 0;
    double value = 0.0;
};
std::optional<Turn> FindHighestTurn(const std::vector<double>& wave, bool* fitFailed = nullptr);

}  // namespace viewer
