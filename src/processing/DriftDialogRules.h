// Widget-free rules of the "Drift Remove" dialog: the average of the
// reference waves in display units, the polynomial and exponential drift
// lines, the mean reference background and the preview on the preview wave.
#pragma once

#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

class CRmData;

namespace processing {

// average[j] := (sum over the waves of DisplayValue(v[j])) / 4, each term
// truncated, the sum divided as integers.
std::vector<std::int32_t> DriftAverage(const std::vector<const std::vector<double>*>& waves, int frames,
                                       bool inverse, int gain);

// The least-squares polynomial of `degree` through values (x = 0, 1, ...),
// truncated per frame into line. false after "Error[DLG 0569]: no
// calculation!" with line unchanged; with `keep` the degree + 1 coefficients
// go to its first slots.
bool FitDriftPolynomialLine(int degree, const std::vector<std::int32_t>& values, std::vector<std::int32_t>& line,
                            std::array<double, 10>* keep);

// The exponential estimate of at least 6 values: amplitude a (largest
// 5-point moving average), tau (first frame from 3 where 0.63 a <= the
// average, else 1) and A = 1/tau.
struct DriftExpEstimate {
    std::int32_t amplitude = 0;
    int tau = 1;
    double rate = 1.0;
};
DriftExpEstimate EstimateDriftExp(const std::vector<std::int32_t>& values);
// line[j] := trunc((1 - 1/e^(jA)) a).
std::vector<std::int32_t> DriftExpLine(int frames, std::int32_t amplitude, double rate);

// The mean background (integer division) over the (2R+1) x (2R+1) squares
// around the points, inside the region; 0 without background.
std::int32_t MeanReferenceBackground(const CRmData& d, const std::vector<QPoint>& points, int radius);

// The preview of the removal on the preview wave's display values.
struct DriftPreviewInput {
    std::vector<std::int32_t> values;  // d(v) of the preview wave
    std::vector<std::int32_t> line;    // the drift line
    bool exponential = false;
    bool fitting = false;
    int degree = 2;
    int window = 0;                     // V, clamped as the removal clamps it
    double rate = 1.0;                  // A
    std::int32_t amplitude = 0;         // a
    std::int32_t background = 0;        // at the preview point
    std::int32_t meanBackground = 0;
};
struct DriftPreviewResult {
    std::vector<std::int32_t> values;  // the preview result
    std::vector<std::int32_t> scaled;  // the per-pixel line (polynomial with fitting)
    std::int32_t amplitude = 0;        // of the exponential curve drawn for the preview
    double factor = 1.0;               // Y of the polynomial fitting preview
};
DriftPreviewResult DriftPreview(const DriftPreviewInput& in);

}  // namespace processing
