// Drift, bleaching, vibration and pixel-ratio removal: the in-place
// operations of the Calculation page's Remove group, widget-free. The dialogs
// (processing/gui) compute the parameters; these functions change the frames
// of the region of interest, take the undo copy and report refusals.
//
// Every operation checks its input first and refuses (a message, 0, nothing
// changed) before SaveUndoCopy; all arithmetic on the frames wraps at 16 bits.
// GUI thread only; the per-pixel loops run their rows in parallel and give
// the same bytes as a serial run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRmData;
class QPoint;

namespace processing {

class OperationRegistry;

// ---- drift line ----------------------------------------------------------

// Fits a polynomial of `degree` to in[0..count-1] (x = 0, 1, ...) and writes
// the truncated polynomial to out (in and out may be the same array). false
// after "Error[RM 0293]:Drift Line no calculation!" with out unchanged; with
// report false the message is left to the caller.
bool ComputeDriftLine(int degree, int count, const std::int32_t* in, std::int32_t* out,
                      bool report = true);

// c[0] x^d + c[1] x^(d-1) + ... + c[d] (degree at most 9), added from the
// highest power.
double DriftPolynomial(const std::vector<double>& c, int degree, int x);

// r(L): a display value of the drift dialogs in frame units, for the wave
// gain g with sign s (+1 with the inverse switch on, -1 off), in single
// precision.
std::int32_t DisplayToRaw(const CRmData& d, std::int32_t value, int sign, int gain);

// The window start of the per-pixel modes for n frames: the stored start,
// moved to n - 11 when its ten frames would pass the last frame.
int DriftWindowStart(int stored, int n);

// Why a drift removal cannot run on the measurement ("" when it can): with
// the per-pixel window (baseline != 0) it needs 11 frames and a start >= 0.
std::string DriftWindowRefusal(const CRmData& d, int baseline);

// Subtracts a raw drift line L (one value per frame) from the region: the
// same line everywhere with m_baselineFrame 0, else scaled per pixel by the
// pixel's change between frames 0..9 and the ten-frame window (refitted with
// m_driftDegree from a factor of 1.3 up). Takes the undo copy. 1 done, 0
// refused.
std::int32_t ApplyDriftLine(CRmData& d, const std::vector<std::int32_t>& line);

// Replay of a polynomial run: the stored coefficients (display units) at the
// degree, converted with the measurement's gain and inverse switch.
std::int32_t RemoveDriftStored(CRmData& d, int degree);

// The exponential line (1 - 1/e^(kA)) scaled by the pixel's window mean, or
// without the window by its background times ratio.
std::int32_t RemoveDriftExp(CRmData& d, double rate, double ratio);

// K (1 - 1/e^(k/tau))^D scaled by the pixel's window mean over K (fitting on)
// or its background over the mean reference background (fitting off).
// Why RemoveDrift2 refuses these settings on the measurement ("" when it runs).
std::string Drift2Refusal(const CRmData& d, int tau, double K, double D, int fitting, int meanBackground);
std::int32_t RemoveDrift2(CRmData& d, int tau, double K, double D, int fitting, int meanBackground);
// "%d, %f, %f, %d, %d" (K and D as 32-bit floats); 0 without change when the
// text does not hold five values.
std::int32_t RemoveDrift2FromText(CRmData& d, const std::string& text);
std::string Drift2Text(int tau, double K, double D, int fitting, int meanBackground);

// ---- bleaching -------------------------------------------------------------

// Subtracts k * slope, the slope from the means of the windows start +- h and
// end +- h.
std::int32_t RemoveBleaching(CRmData& d, int start, int end, int halfWidth);
std::int32_t RemoveBleachingFromText(CRmData& d, const std::string& text);
std::string BleachingRefusal(const CRmData& d, int start, int end, int halfWidth);

// ---- vibration -------------------------------------------------------------

double VibrationFitError(int n, const std::int32_t* reference, const std::int32_t* target, double scale,
                         int shift);
double SearchVibrationScale(int n, const std::int32_t* reference, const std::int32_t* target, double scale,
                            double step, double bestError, double& bestErrorOut, int shift);
int SearchVibrationShift(int n, const std::int32_t* reference, const std::int32_t* target, int shift,
                         int step, double bestError, double& bestErrorOut, double scale);
struct VibrationFit {
    int shift = 0;
    double scale = 0;
};
// The scale and frame shift of reference that fit target best (n values each).
VibrationFit FitVibration(int n, const std::int32_t* reference, const std::int32_t* target);
// The reference value subtracted at frame k: reference[k + shift] clamped to
// the wave's ends.
inline std::int32_t ShiftedReference(int n, const std::int32_t* reference, int k, int shift)
{
    int j = k + shift;
    j = j < 0 ? 0 : (j > n - 1 ? n - 1 : j);
    return reference[j];
}

// More frames than the stored wave keeps: refused (a reload would replay a
// different wave).
std::string VibrationRefusal(const CRmData& d);
// Fits and subtracts the raw vibration wave (one value per frame) at every
// region pixel; on success the wave becomes the stored one.
std::int32_t RemoveVibration(CRmData& d, const std::vector<std::int32_t>& reference);
// Replay: the stored wave, padded with zeros to the frame count.
std::int32_t RemoveVibrationStored(CRmData& d);

// ---- pixel ratio -----------------------------------------------------------

// The refusal of a reference pixel (region coordinates) outside the region,
// as a history text or a stored canvas may name one: "Error[RM 0294]:
// PixelRatio Remove Parameter Error!"; empty when the pixel lies inside.
std::string PixelRatioRefusal(const CRmData& d, int x, int y);
// R(t) of the reference pixel (region coordinates) with the spatial radius;
// all zeros for a pixel outside the region.
std::vector<std::int32_t> PixelRatioReference(const CRmData& d, int x, int y, int radius);
// The background at a region pixel (clamped into the region), unsigned.
std::int32_t PixelRatioBackground(const CRmData& d, int x, int y);
// F := low16(trunc(((F + B) / R(t) - 1) * 500)) where R(t) != 0, B the
// background at the reference pixel read unsigned. A pixel outside the
// region is refused with PixelRatioRefusal's message (result 0).
std::int32_t RemovePixelRatio(CRmData& d, int x, int y, int radius);
// "(%d,%d),%d".
std::int32_t RemovePixelRatioFromText(CRmData& d, const std::string& text);
std::string PixelRatioText(int x, int y, int radius);

// ---- registration ----------------------------------------------------------

// Small scanf-like reader of the history texts, independent of the locale:
// %d and %f (read as float) fields, blanks in the pattern skip blanks, other
// characters must match. The number of fields read.
int ScanHistoryText(const std::string& text, const char* pattern, std::vector<double>& fields);

// rmcalc operations that set the measurement's drift or vibration settings
// before they run the step of the same name.
void RegisterRemovalOperations(OperationRegistry& registry);

}  // namespace processing
