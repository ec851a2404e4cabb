// The median and cubic filters in space and the user function filter in time:
// in-place steps of the Calculation page, widget-free (the spatial box filter
// is CRmData::SpatialFilter). Each checks its input and allocates its work
// memory first, then takes the undo copy, then changes the region of
// interest; a refused or failed step changes nothing. GUI thread only; the
// per-pixel loops run in parallel and give the same bytes as a serial run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CRmData;

namespace processing {

// Why a kernel size from the page or a replayed entry is refused ("" when it
// is one the filter takes): a size not above 0 for every filter, and for the
// spatial and median filters any but 3, 5, 7 or 9. The cubic filter takes
// every positive size; only 3 changes the frames.
std::string KernelSizeRefusal(std::int32_t historyType, float kernelSize);

// Every region pixel of frames 0 .. n-2 becomes the value at index c / 2 of
// its c sorted neighbours inside the region (the pixel itself left out); a
// pixel without neighbours keeps its value. 1 done, 0 refused or out of memory.
std::int32_t MedianFilter(CRmData& d, float kernelSize);

// Frames 2 .. n-3: S = (4c + the direct neighbours in the region) / (4 + their
// number), then (p + 2S + q) / 4 with the pixel's values in the frames
// before and after (integer divisions truncating toward zero, all from the
// values before the step). Fewer than 5 frames, or a size other
// than 3: nothing changes (the undo copy is taken).
std::int32_t CubicFilter(CRmData& d, float kernelSize);

// The eight coefficients a, b, c, d, e, g, h, k of the user function.
using UserCoefficients = std::array<double, 8>;

// Reads "%f %f %f %f %f %f %f %f " (C locale); false unless eight numbers.
bool ParseUserFunction(const std::string& text, UserCoefficients& out);
// The history text: each coefficient written "%.2f ".
std::string UserFunctionText(const UserCoefficients& c);
// Why the text is refused ("" when it runs): not eight numbers, or k = 0.
std::string UserFunctionRefusal(const std::string& text);
// The formula the user function window shows for the coefficients, such as
// " F(t) =  ( F(t-3) +F(t-2) +F(t-1) +F(t) +F(t+1) +F(t+2) +F(t+3) ) / 7".
std::string UserFunctionFormula(const UserCoefficients& c);
// One output of the filter: (a x(t-3) + ... + h x(t+3)) / k over the series
// x[0..n-1], indices clamped to its ends, in double precision.
double UserFunctionValue(const UserCoefficients& c, const std::int32_t* x, int n, int t);
// F(t) := the filter of every region pixel's series, rounded half away from
// zero, low 16 bits. 1 done; 0 refused (message shown, nothing changed).
std::int32_t ApplyUserFunction(CRmData& d, const std::string& text);

}  // namespace processing
