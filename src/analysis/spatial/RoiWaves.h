// Region waves: the pixel set of a drawn region (line, polygon, rectangle,
// oval), its summed wave and background average, the first-order "Tcnst"
// smoothing, the comparison of two regions (correlation and overlaps), the
// outline file of 64 regions and the two wave CSV files. Widget-free.
#pragma once

#include <QPoint>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CRmData;

inline constexpr int kRoiCount = 64;

// One drawn region in ROI pixel coordinates. A rectangle or oval holds four
// vertices V0, (V0.x, V2.y), V2, (V2.x, V0.y).
struct RoiOutline {
    std::int16_t kind = 0;  // ROI_SHAPE_LINE .. ROI_SHAPE_OVAL
    std::vector<QPoint> vertices;
};

// A region's computed data: pixel set (in set order), the wave sum per frame
// (not yet divided by the pixel count) and the truncated background average.
struct RoiData {
    std::vector<QPoint> pixels;
    std::vector<double> sum;
    std::int16_t backAverage = 0;
};

// The pixels a region covers inside a ROI of roiW x roiH. Lines: one pixel
// per step of the longer axis of each segment, x outer, each pixel once;
// areas: the region's pixels column by column. Points outside the ROI are
// removed. A polygon of fewer than two vertices reports
// "Error[DLG 0602]: can not create polygon", a rectangle or oval without its
// corners "Error[DLG 0602]: can not create region"; both give nullopt.
std::optional<std::vector<QPoint>> RoiPixelSet(const RoiOutline& roi, int roiW, int roiH);

// S[i] = (sum of frame i over the pixels) / (valueScale x averaging, single
// precision) for every frame, parallel over frames; B = trunc(mean of the
// background over the pixels). The pixels must lie inside the ROI.
void ComputeRoiWave(const CRmData& data, std::span<const QPoint> pixels, std::vector<double>& sum,
                    std::int16_t& backAverage);

// y[first] = x[first], y[i] = (1 - g) x[i] + g y[i-1] for i up to last, with
// g = (tcnst - 1) / 10 in single precision; y elsewhere is left as it is.
void TcnstFilter(std::span<const double> x, int first, int last, int tcnst, std::span<double> y);

// Correlation coefficient of a = f1/n1 and b = fk/nk over frames start..end;
// nullopt when a denominator is 0 or the range is empty.
std::optional<double> RoiCorrelation(std::span<const double> f1, int n1, std::span<const double> fk,
                                     int nk, int start, int end);
// Part of |alpha| = |fa/na| shared with |beta| = |fb/nb| at frames of the same
// sign; nullopt when sum |alpha| is 0 or the range is empty.
std::optional<double> RoiOverlap(std::span<const double> fa, int na, std::span<const double> fb,
                                 int nb, int start, int end);

// The outline file: per region "k, kind, count", "x,y" per vertex, two
// empty lines.
std::vector<std::string> RoiOutlineLines(const std::array<RoiOutline, kRoiCount>& rois);
// Reads the outline file's lines into `rois`, clamping every point into the
// ROI; returns the indices of the records with vertices in file order (the
// caller computes them). "Error[DLG 0606]: File can not normal! " for a bad
// header (or a kind outside 0..3) ends the reading; "Error[DLG 0607]: File
// can not normal! " for a bad vertex line ends that record's vertices.
std::vector<int> ReadRoiOutline(const std::vector<std::string>& lines, int roiW, int roiH,
                                std::array<RoiOutline, kRoiCount>& rois);

// What the two wave files need of the measurement.
struct RoiFileInfo {
    std::string title;
    int frameCount = 0;
    float averaging = 1;
    float samplingTime = 1;
    int t0Frame = 0;
    int tcnst = 1;
    bool diff = true;  // false: "Intensity" (values plus the background)
};
RoiFileInfo RoiFileInfoOf(const CRmData& data, int tcnst, bool diff);

// The average wave file (RegionWaveFile) of the regions with pixels.
std::vector<std::string> RoiAverageCsvLines(const RoiFileInfo& info,
                                            std::span<const RoiData> regions);
// The per-pixel wave file (RegionPixelWaveFile).
std::vector<std::string> RoiEachCsvLines(const RoiFileInfo& info, const CRmData& data,
                                         std::span<const RoiData> regions);
