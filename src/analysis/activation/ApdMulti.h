// The multi-beat action potential duration (APD) maps of one measurement:
// per point the smoothed derivative of its signal, the beats (last frame of
// each run below a fraction of the most negative derivative), the cycle
// length, each beat's repolarisation at N % (baseline Auto, Min or Mean,
// over fractions of the cycle length or a fixed length), and the mean,
// population SD and count of the durations; global APD range, mean beat
// count, per-point histograms and colour ranges. All times are frames.
//
// Per point only the scalars and the beat and repolarisation lists are
// kept; the smoothed derivative and beat baselines of one slot are computed
// again on demand from the same wave (identical values).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRmData;
struct RmInfoBlock;

// Orders two beat intervals by value: negative, 0 or positive as a is
// smaller than, equal to or larger than b.
int CompareBeatIntervals(std::int32_t a, std::int32_t b);

struct ApdMultiSettings {
    int derivThresholdPercent = 50;  // 1 .. 100
    int repolPercent = 90;           // 1 .. 100
    bool manualBaseline = true;      // false: "Auto"
    bool baselineMean = true;        // with the manual baseline: "Mean", else "Min"
    double baselineStartFraction = 0.1, baselineEndFraction = 0.2;
    bool fixTime = false;
    int fixTimeFrames = 100;
    bool roiMode = false;
};

struct ApdMultiSlot {
    std::vector<std::int32_t> beats;   // ascending frames
    std::vector<std::int32_t> repols;  // one per beat, -1 when not found
    std::int32_t cycleLength = -1;
    double mean = -1, sd = -1;
    std::int32_t count = 0;
    double minDeriv = 2147483647.0;
};

// What one slot's computation can also give: the smoothed derivative
// (T values) and the baselines of the first 200 beats (in the wave's sign).
// Step E: the cycle length of ascending beat frames (-1 below two beats):
// one interval as it is, two by their rounded mean, more by the mean of the
// sorted intervals without the first and the last.
std::int32_t ApdCycleLength(const std::vector<std::int32_t>& beats);
// Step G: count, mean and population SD of the beats with a duration.
void ApdSlotStatistics(ApdMultiSlot& slot);

struct ApdMultiSlotDetail {
    std::vector<double> smoothedDeriv;
    std::vector<double> baselines;
};

struct ApdMultiTables {
    int W = 0, H = 0, T = 0;
    std::vector<std::int16_t> validMask;
    int validCount = 0;
    int maskFrame = 0;  // the frame (of frame cursor 1) the mask was taken from
    std::vector<ApdMultiSlot> perSlot;  // W * H points, one unused, the region slot
    std::int32_t apdMin = 2147483647, apdMax = 0;
    int meanBeatCount = 0;
    int binCount = 0;                     // apdMax - apdMin + 1, 0: no histograms
    std::vector<std::int32_t> histograms;  // binCount per slot
    double meanRangeMax = 0, meanRangeMin = 0, sdRangeMax = 0, sdRangeMin = 0;

    std::size_t Index(int x, int y) const { return std::size_t(y) * std::size_t(W) + std::size_t(x); }
    std::size_t RoiSlot() const { return std::size_t(W) * std::size_t(H) + 1; }
    // Sizes the tables for the measurement; false (and the message
    // "Error[DLG(APD2) 0642]: memory error") when they cannot be allocated.
    bool Allocate(const CRmData& data);
};

// Steps C to G of one slot on the wave values w[0 .. T - 1] with the
// window's record copy (start and end frame, invert switch); detail gets the
// derivative and baselines when given. Returns the slot.
ApdMultiSlot ComputeApdSlot(const double* w, int T, const RmInfoBlock& info, const ApdMultiSettings& s,
                            ApdMultiSlotDetail* detail = nullptr);

// Step A from the measurement's own record.
void BuildMultiValidMask(const CRmData& data, ApdMultiTables& t);
// Steps B to H over every valid point (every point in region mode), with
// the pixel waves of the record copy; false when the work memory cannot be
// allocated (message 0642; the tables are then left as they were).
bool ComputeMultiApdMaps(const CRmData& data, const RmInfoBlock& info, const ApdMultiSettings& s,
                         ApdMultiTables& t);
// Steps C to G of the region wave into the region slot, with the APD range
// and the mean beat count of the region only, and its histogram.
void ComputeRoiApd(const std::vector<double>& wave, const RmInfoBlock& info, const ApdMultiSettings& s,
                   ApdMultiTables& t);
// Step I: the colour ranges from the maps.
void UpdateMultiColorRanges(ApdMultiTables& t);

// The files: the map CSV (four blocks), the APD values of one slot, and the
// beats of a wave laid over each other.
std::vector<std::string> ApdMultiMapCsvLines(const CRmData& data, const ApdMultiTables& t,
                                             const ApdMultiSettings& s);
std::vector<std::string> ApdValuesCsvLines(const std::string& name, const ApdMultiSlot& slot, bool roi, int x,
                                           int y, int percent, float samplingTime);
// The overlap file's first line: "Back, Fmax" when the record's Fmax is not
// 0, else the background value at region point (x, y), read unsigned, and
// the filtered background f of that point's wave when f is not 0.
std::string ApdOverlapBackLine(const CRmData& data, int x, int y, double filteredBackground);
// firstLine is the "Back, ..." line; e the measurement's end frame.
std::vector<std::string> ApdOverlapCsvLines(const std::string& firstLine, const ApdMultiSlot& slot,
                                            const std::vector<double>& wave, int e);
