// Widget-free core of the stripe profile window: the pixels of a stripe path,
// the profile of one frame along them (optionally averaged over a square
// window clipped to the ROI), the full width at half maximum, and the profile
// and all-frames CSV files.
#pragma once

#include <QPoint>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CRmData;

inline constexpr int kStripeFilters = 7;

// The distinct pixels of the path's segments (kind 1 one, kind 3 twenty, kind
// 2 sixty), each in scan order, later copies removed, pixels outside the ROI
// left out.
std::vector<QPoint> CollectStripePixels(int kind, const std::vector<QPoint>& path, int roiW,
                                        int roiH);

// The square window of filter 0..6 around a pixel: dx/dy from lo to hi.
void StripeFilterWindow(int filter, int& lo, int& hi);

// values[i]: the frame value (filter 0) or the mean over the window's pixels
// inside the ROI, divided by averaging x value scale in single precision;
// back[i]: the background value (filter 0) or its mean over the same pixels.
// `integerMean`: the summed frame values are first divided by the count in
// integers (the second measurement's form).
struct StripeProfileValues {
    std::vector<double> values, back;
};
void ComputeStripeProfile(const CRmData& data, const std::vector<QPoint>& pixels, int filter,
                          int frame, bool integerMean, StripeProfileValues& out);

// The width at half maximum of the profile as displayed (sign +1 with the
// invert switch, else -1): the distance between the outermost list pixels at
// or above half the peak, times um per pixel; -1 when the peak is the first
// value or there is none. left/right receive the crossing indexes (-1 none).
double ComputeStripeFwhm(const std::vector<double>& v, bool invert,
                         const std::vector<QPoint>& pixels, float umPerPixel, int* left = nullptr,
                         int* right = nullptr);

// What the profile CSVs need besides the pixels.
struct StripeCsvSide {
    std::string name;
    std::int16_t fmax = 0;
    float averaging = 1;
    const std::int16_t* rawBack = nullptr;  // the measurement's background plane (full frame)
    int frameWidth = 0, roiX = 0, roiY = 0;
    StripeProfileValues profile;
    int RawBack(QPoint p) const
    {
        return rawBack ? rawBack[std::size_t(roiY + p.y()) * std::size_t(frameWidth) +
                                 std::size_t(roiX + p.x())]
                       : 0;
    }
};
StripeCsvSide StripeCsvSideOf(const CRmData& data);

struct StripeProfileCsv {
    std::vector<QPoint> pixels;
    int frame = 0;
    double pathLength = 0;
    float umPerPixel = 1;
    int filter = 0;
    bool fwhmOn = false;
    double fwhm = -1;
    StripeCsvSide first;
    std::optional<StripeCsvSide> second;
};
// The profile CSV text (LF line ends; written with CR LF).
std::string StripeProfileCsvText(const StripeProfileCsv& in);

// The all-frames CSV: rows for frames S .. E of the first measurement.
std::string StripeFwhmCsvText(const CRmData& data, const StripeProfileCsv& in, int S, int E,
                              bool invert);

// Writes LF text with CR LF line ends (atomically).
bool WriteCrLfText(const std::string& path, const std::string& text);
