// The display filters of a pixel time course: square and disc averaging
// (DISC_MASKS), the "soft cubic" cross and 3-frame smoothing, the low-pass
// recurrence, region means, the count of pixels beyond the display
// threshold and the threshold-region growth. CRmWave::Compute and its
// relatives are built from these kernels; they work directly on the int16
// frame store and allocate nothing.
//
// Arithmetic follows the display code exactly: c = value scale x averaging in
// single precision (a count of cells times value scale times averaging where
// a count is involved), every division in double precision, truncations
// toward zero where noted.
#pragma once

#include "kernels/DisplayLevel.h"
#include "kernels/DisplayThreshold.h"
#include "kernels/RegionMarks.h"
#include "platform/NumericCast.h"

#include <QPoint>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct RmGeometry;
struct RmInfoBlock;

// One mask per radius r = 1 .. 25 (index r - 1), 51 x 51 cells, the centre at
// cell (25, 25), row-major (row = dy + 25, column = dx + 25); 1 = set.
using DiscMask = std::array<std::uint8_t, 51 * 51>;
extern const std::array<DiscMask, 25> DISC_MASKS;

namespace wavefilters {

// The suite's one checked float-to-int conversion (platform/NumericCast.h),
// also reachable under this namespace.
using ::TruncD;
using ::TruncF;


constexpr int kMaxRadius = 25;

// The averaging area around a point: for each row dy = -r .. r the run of
// cells from[dy + r] .. to[dy + r] (dx, inclusive; empty when from > to).
struct CellRuns {
    int radius = 0;
    int cells = 0;
    std::array<std::int8_t, 2 * kMaxRadius + 1> from{};
    std::array<std::int8_t, 2 * kMaxRadius + 1> to{};
};
// (2r + 1)^2 cells.
CellRuns SquareCells(int r);
// The cells of DISC_MASKS for radius r (r = 0: the centre only).
CellRuns DiscCells(int r);
// Cells of the disc of radius r: 1, 5, 13, 29, 51, 79, ... 1977.
int DiscCellCount(int r);

// The frames of a measurement as the kernels read them: pixel (x, y) of the
// ROI in frame k is the int16 at (k H + roiY + y) W + roiX + x.
struct FrameSource {
    const std::int16_t* frames = nullptr;
    int width = 0, height = 0;
    int roiX = 0, roiY = 0, roiW = 0, roiH = 0;
    int frameCount = 0;

    static FrameSource FromGeometry(const std::int16_t* frames, const RmGeometry& geometry);
    std::size_t FrameWords() const { return std::size_t(width) * std::size_t(height); }
    std::ptrdiff_t Index(int k, int x, int y) const
    {
        return (std::ptrdiff_t(k) * height + roiY + y) * width + roiX + x;
    }
    std::int16_t At(int k, int x, int y) const { return frames[Index(k, x, y)]; }
    // Background (one frame) at ROI pixel (x, y).
    std::int16_t Background(const std::int16_t* background, int x, int y) const
    {
        return background[std::ptrdiff_t(roiY + y) * width + roiX + x];
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < roiW && y < roiH; }
    // Strictly inside: not on the ROI border.
    bool Interior(int x, int y) const { return x > 0 && y > 0 && x < roiW - 1 && y < roiH - 1; }
};

// The constant terms of one computation.
struct WaveTerms {
    std::int16_t valueScale = 1;  // s
    float averaging = 1;          // a
    float c = 1;                  // s x a
    float offC = 0;               // image offset x c, not truncated
    std::int32_t offCTrunc = 0;   // trunc(image offset x c)
    float alpha = 0;              // (n - 1) / 10 of the wave low-pass setting n

    static WaveTerms Make(const RmInfoBlock& block, const RmGeometry& geometry);
    static WaveTerms Make(std::int32_t imageOffset, std::int32_t lowPass, std::int16_t valueScale,
                          float averaging);
    // cells x s x a in single precision.
    float CellsC(int cells) const { return float(cells * std::int32_t(valueScale)) * averaging; }
};

// v[k] = (1 - alpha) v[k] + alpha v[k - 1] for k >= 1, in frame order.
void LowPass(double* values, int n, float alpha);

// Averaging path at an interior point (x, y) whose area lies inside the ROI:
// r = 0: trunc(offC + p) / c; otherwise the sum over the cells of
// trunc(p + offC) / (cells x c). `realAdd` (the centre background read
// unsigned, or 0) is added before the low-pass filter.
void AveragePath(const FrameSource& src, int x, int y, const CellRuns& cells,
                 const WaveTerms& t, double realAdd, double* out, int n);
// Soft path: S = 4p + the four cross neighbours, v = S / 8 truncated;
// frames 1 .. n - 3 also get (p[k-1] + 2v + p[k+1]) x 0.25; the value is
// (trunc(offC) + v) / c + realAdd. No low-pass filter.
void SoftCubicPath(const FrameSource& src, int x, int y, const WaveTerms& t, double realAdd,
                   double* out, int n);
// Raw path: (trunc(offC) + p) / c + realAdd. No low-pass filter.
void RawPath(const FrameSource& src, int x, int y, const WaveTerms& t, double realAdd,
             double* out, int n);
// Region path: (sum / P + offC) / c with the low-pass filter; the pixels
// must lie inside the ROI.
void RegionPath(const FrameSource& src, std::span<const QPoint> pixels, const WaveTerms& t,
                double* out, int n);

// Mean of the background (signed) over the cells around (x, y).
double CellsBackground(const FrameSource& src, const std::int16_t* background, int x, int y,
                       const CellRuns& cells);
// (4 b + the four cross neighbours) x 0.125.
double SoftBackground(const FrameSource& src, const std::int16_t* background, int x, int y);
double RegionBackground(const FrameSource& src, const std::int16_t* background,
                        std::span<const QPoint> pixels);

// The threshold rule of the display (canvas/DisplayThreshold.h).
using ::IsBeyondThreshold;

// The display level (kernels/DisplayLevel.h) and the threshold of the pixel
// count.
struct LevelTerms : DisplayLevel {
    std::int32_t threshold = 0;
    bool upperOnly = false;  // "Eliminate neg"

    static LevelTerms Make(const RmInfoBlock& block, const RmGeometry& geometry);
};
// Number of ROI pixels of frame k beyond the threshold.
std::int32_t CountOverThreshold(const FrameSource& src, int k, const LevelTerms& t);

// Square averaging (or radius 0) of every ROI pixel at once: exactly the
// values of AveragePath / RawPath for a point wave at each pixel (the point
// pulled in by the radius, border pixels raw), written pixel-major to
// out[(y roiW + x) n + k]. Box sums are kept as running column sums, so the
// cost does not grow with the radius. `realFromBackground`: add the
// background (unsigned) at the pulled-in point. Parallel over pixel rows.
void SquareAverageAllPixels(const FrameSource& src, const std::int16_t* background, int radius,
                            const WaveTerms& t, bool realFromBackground, double* out, int n);

// SquareAverageAllPixels one ROI row at a time, for callers that use each
// row's waves at once instead of keeping every pixel's wave: Row(y) writes
// the values of row y (pixel-major, out[x n + k], n = frameCount) exactly
// as SquareAverageAllPixels gives them. One object per thread; rows asked
// for in order (y, y + 1, ...) share their column sums.
class SquareAverageRows {
public:
    SquareAverageRows(const FrameSource& src, const std::int16_t* background, int radius,
                      const WaveTerms& t, bool realFromBackground);
    void Row(int y, double* out);
    // The same values of row y frame-major, a block of frames at a time:
    // use(k0, k1, vals) gets frames k0 .. k1 - 1 with pixel x of frame k at
    // vals[(k - k0) roiW + x], blocks in frame order, valid during the call.
    using BlockConsumer = std::function<void(int k0, int k1, const double* vals)>;
    void RowBlocks(int y, const BlockConsumer& use);
    // The same values of pixels x0 .. x1 - 1 of row y only, pixel-major:
    // out[(x - x0) n + k]. A row's parts asked for one after another share
    // its column sums; a few pixels at a time keep the waves in the cache.
    void Pixels(int y, int x0, int x1, double* out);

private:
    // The row's added background; returns the centre row whose column sums
    // must be made for it, or -1 when those held serve (or none are needed).
    int PrepareRow(int y);
    // Column sums of centre row cy for frames k0 .. k1 - 1.
    void Sums(int cy, int k0, int k1);
    // Pixels xa .. xb - 1 of the prepared row y, frames k0 .. k1 - 1, low-pass
    // filtered, into vals[(k - k0) ld + x - xa].
    void Part(int y, int xa, int xb, int k0, int k1, double* vals, int ld);

    FrameSource m_src;
    const std::int16_t* m_background;
    int m_r;
    WaveTerms m_t;
    bool m_real, m_exact;
    std::int32_t m_offInt;
    double m_div;
    int m_centreRow = -1;
    int m_preparedRow = -1;  // the row m_realRow belongs to
    std::vector<double> m_vals, m_boxes, m_realRow, m_last;
    std::vector<std::int64_t> m_boxSums;
    std::vector<std::int32_t> m_colsum;  // every frame's column sums of the centre row
};

// Threshold-region growth on a roiW x roiH mask (1 = over the threshold):
// the seed cell becomes WAVE_REGION_SEED (50) and passes over the interior
// rows and columns spread it to 8-neighbours that hold 1 until a pass marks
// nothing. Cells on the border are reached but never expanded.
void GrowRegionMask(std::vector<std::uint8_t>& mask, int roiW, int roiH, QPoint seed);

}  // namespace wavefilters
