// The time course of one pixel or region of a measurement's frames with the
// display filters (square or disc averaging, the soft cubic cross, the
// low-pass recurrence), the background value under it and the vertical
// scale of its graph. Cores that need pixel waves (processing, analysis,
// exports) compute them here without a drawing object; the canvas wave
// (CRmWave) computes its values through the same functions.
//
// The settings come once from a display block and the measurement's
// geometry (PixelWaveSettings::From); everything else is plain pointers to
// the int16 frame store.
#pragma once

#include "kernels/WaveFilters.h"

#include <QPoint>

#include <cstdint>
#include <span>
#include <vector>

struct RmGeometry;
struct RmInfoBlock;

namespace pixelwave {

using wavefilters::FrameSource;
using wavefilters::WaveTerms;

// The display settings a pixel wave depends on.
struct PixelWaveSettings {
    std::int32_t spatialRadius = 0;  // as set; limited to the ROI by EffectiveRadius
    bool circle = false;
    bool softCubic = false;
    bool real = false;  // add the background (read unsigned) to the values
    WaveTerms terms;
    // Vertical scale: wave gain, or 80000 / (Fmax x div value) when bit 0 of
    // divFlags is set.
    std::int32_t divFlags = 0;
    std::int32_t waveGain = 0;
    std::int32_t fmax = 0;
    float divValue = 0;

    static PixelWaveSettings From(const RmInfoBlock& block, const RmGeometry& geometry);
};

// The averaging radius, limited so that the square or disc fits the ROI (a
// ROI narrower than 2r + 1 has no place for it).
int EffectiveRadius(int r, int roiW, int roiH);

// Pulls a point in so that the area of radius r around it lies in an ROI of
// roiW x roiH; the lower bound wins.
inline QPoint PullIn(QPoint p, int r, int roiW, int roiH)
{
    if (p.x() + r > roiW - 1)
        p.setX(roiW - r - 1);
    if (p.y() + r > roiH - 1)
        p.setY(roiH - r - 1);
    if (p.x() < r)
        p.setX(r);
    if (p.y() < r)
        p.setY(r);
    return p;
}

// Where a wave that moves from pixel to pixel reads when it is set to p:
// with averaging the point is first pulled in by the averaging radius, so
// border pixels take the average of the nearest full area instead of their
// raw value (the soft cubic filter leaves the point as it is).
QPoint MovedPoint(const PixelWaveSettings& s, int roiW, int roiH, QPoint p);

// What one computation found besides the values.
struct WaveInfo {
    bool inside = false;      // the point or some region pixel lies in the ROI
    QPoint point{0, 0};       // the point the values belong to (pulled in)
    int averagedPixels = 0;   // pixels averaged per value
    int radius = 0;           // averaging radius used (0 off the averaging path)
    double backgroundValue = 0;
};

// Values of a point wave at ROI pixel p into out[0 .. n); n is at most the
// frame count. A point outside the ROI gives zeros and inside = false; a
// pixel on the ROI border takes its raw value. `background` may be null.
WaveInfo ComputePoint(const FrameSource& src, const std::int16_t* background,
                      const PixelWaveSettings& s, QPoint p, double* out, int n);

// Values of a region wave (the mean over the region's pixels) into
// out[0 .. n). Pixels outside the ROI are left out; with none inside the
// values are zeros.
WaveInfo ComputeRegion(const FrameSource& src, const std::int16_t* background,
                       const PixelWaveSettings& s, std::span<const QPoint> pixels, double* out,
                       int n);

// The pixels of a region wave of one shape (0 line: the points as given;
// 1 polygon through the points; 2 rectangle and 3 oval between points[0] and
// points[2]), column by column, and the point the wave is named by (the
// first point, or the first region pixel when the region does not hold it).
// A shape that cannot be made reports RM 0398 and gives no pixels with the
// point (0, 0).
struct RegionShape {
    bool made = false;
    std::vector<QPoint> pixels;
    QPoint point{0, 0};
};
RegionShape MakeRegionShape(const std::vector<QPoint>& points, std::int32_t shape);

// The wave of a region made by MakeRegionShape: the region mean, or the
// point wave at its point when the region has no pixels.
std::vector<double> RegionWave(const std::int16_t* frames, const std::int16_t* background,
                               const RmGeometry& geometry, const PixelWaveSettings& s,
                               const RegionShape& region, WaveInfo* info = nullptr);

// The point wave of p as a vector of frameCount values.
std::vector<double> PointWave(const std::int16_t* frames, const std::int16_t* background,
                              const RmGeometry& geometry, const PixelWaveSettings& s, QPoint p,
                              WaveInfo* info = nullptr);

// The point wave at every ROI pixel, computed together and in parallel:
// out[(y x roiWidth + x) x frameCount + k]. Square averaging shares its box
// sums between the pixels; the other settings compute one wave per pixel.
void ComputeAllPixels(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& geometry, const PixelWaveSettings& s,
                      std::vector<double>& out);

// Whether ComputeAllPixels (and PixelRowWaves) can make the waves of a pixel
// row at once (square averaging or none).
bool RowWise(const PixelWaveSettings& s, int roiW, int roiH);

// The vertical scale of the wave's graph at point p: the wave gain, or
// 80000 / (F x div value) with F = Fmax, or where Fmax is 0 the background
// at p (at (0, 0) for a point with a negative coordinate).
double VerticalScale(const PixelWaveSettings& s, const std::int16_t* background,
                     const RmGeometry& geometry, QPoint p);

}  // namespace pixelwave
