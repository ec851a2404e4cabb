// The single-beat action potential duration (APD) maps of one measurement:
// valid mask, dV/dt frames, peak and resting level per pixel wave,
// activation by one of four rules, repolarisation at N % and their
// difference, manual corrections, value and colour ranges, and the
// conduction velocity between two points. All times are whole frames.
//
// Pixel waves are the point waves of the pixel-wave kernel at each region
// pixel (pixelwave::ComputeAllPixels), with the measurement's record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRmData;
struct RmInfoBlock;

enum ApdActivationRule : std::int32_t {
    kApdMaxDvdt = 1,
    kApdHalfAmplitude = 2,
    kApdMaxAmplitude = 3,
    kApdHalfDvdt = 4,
};

struct ApdSingleSettings {
    std::int32_t activationMode = kApdMaxAmplitude;
    std::int32_t repolPercent = 90;       // 1 .. 100
    bool manualBaseline = false;          // false: "Auto"
    bool baselineMean = false;            // with the manual baseline: "Mean", else "Min"
    std::int32_t baselineStart = 100;     // kept within 0 .. T - 1
    std::int32_t baselineEnd = 150;
};

struct ApdRange {
    std::int32_t dataMin = 0, dataMax = 0;
    std::int32_t colorMin = 0, colorMax = 0;
    bool operator==(const ApdRange&) const = default;
};

struct ApdSingleTables {
    std::int32_t W = 0, H = 0, T = 0;
    std::vector<std::int16_t> validMask;
    std::vector<std::int32_t> maxDvdtFrame, halfDvdtFrame;
    std::vector<std::int32_t> activation, repol, apd;
    std::vector<std::int32_t> manualActivation, manualRepol;
    ApdRange apdRange, activationRange, repolRange;

    // Sizes every table for the measurement's region and frame count
    // (mask 0, frames -1).
    void Allocate(const CRmData& data);
    std::size_t Index(int x, int y) const { return std::size_t(y) * std::size_t(W) + std::size_t(x); }
};

struct PeakAndBaseline {
    double peak = 0, rest = 0;
    std::int32_t peakFrame = 0, halfFrame = 0;
};

// Step B on the values v[0 .. T - 1] over frames a .. e (upward: peak = the
// largest value).
PeakAndBaseline FindPeakAndBaseline(const double* v, int T, int a, int e, bool upward,
                                    const ApdSingleSettings& s);

// The display-threshold rule at the first frame cursor over the W x H
// region: 1 where the display value is at least base + level, or (with
// negativeSide, while the remove-negative switch is clear) at most base - level.
void ApdThresholdMask(const CRmData& data, int W, int H, bool negativeSide, std::vector<std::int16_t>& mask);
// Step A: the display-threshold rule at the first frame cursor.
void BuildValidMask(const CRmData& data, ApdSingleTables& t);
// Step C over every region pixel.
void DetectDvdtFrames(const CRmData& data, ApdSingleTables& t);
// Steps D and F: the maps from the live record of the measurement and the
// window's snapshot (whose start and end bound the repolarisation search and
// the dV/dt rules); clears the manual tables.
void ComputeApdMaps(const CRmData& data, const RmInfoBlock& snapshot, const ApdSingleSettings& s,
                    ApdSingleTables& t);
// DetectDvdtFrames then ComputeApdMaps (the same tables) in one pass over
// the pixel waves.
void DetectDvdtAndComputeApdMaps(const CRmData& data, const RmInfoBlock& snapshot, const ApdSingleSettings& s,
                                 ApdSingleTables& t);
// Step E, then the ranges with the colour ranges pulled into the new data ranges.
void ApplyManualCorrections(const CRmData& data, ApdSingleTables& t);

// Step G: one end of a colour range moved by d.
enum class ApdRangeEnd { ActivationMax, ActivationMin, RepolMax, RepolMin, ApdMax, ApdMin };
void AdjustApdColorRange(ApdSingleTables& t, ApdRangeEnd which, int d);

// Step H: the conduction velocity text between the points p0 and p1 ("= %.2fmm/ms",
// "ERR: Invalid value" or "ERR: divided by zero"), and the time text
// ("time = %.2f ms", empty for an invalid value).
struct ConductionVelocity {
    std::string velocity, time;
};
ConductionVelocity ComputeConductionVelocity(const ApdSingleTables& t, int x0, int y0, int x1,
                                             int y1, float fovX, float fovY, float samplingTime);
