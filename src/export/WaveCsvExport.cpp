/*
 * Builds the CSV tables of a measurement's waves in memory and hands each finished text to one
 * write call. Both exports copy the parameters they need into a Settings value, make one column of
 * doubles per exported wave, collect the header lines in the same wave order and then print the
 * columns row by row. ExportWaveCsv computes its optical columns in parallel first and scales them
 * afterwards as the option bits select. ExportNormalizedWaveCsv has its own rules for border
 * pixels, truncation and scaling, so the two can give different values for the same wave. The
 * dialog functions read parameters and option bits but no frame values.
 */
#include "export/WaveCsvExport.h"

#include "export/DataCsvExport.h"
#include "export/ExportText.h"

#include "canvas/CRmWave.h"
#include "kernels/WaveFilters.h"
#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/TextFile.h"
#include "platform/RegionGuard.h"

#include <algorithm>
#include <cmath>

namespace exporting {
namespace {

using wavefilters::CellRuns;
using wavefilters::FrameSource;

// printf "%g" in the C locale; NaN prints "nan" whatever its sign bit.
std::string FormatG(double v) { return std::isnan(v) ? "nan" : text::FormatC("%g", v); }

// The parameters of one export, read once so that the helpers, including those running in
// parallel, share a constant copy.
struct Settings {
    FrameSource src;
    // Borrowed, not owned: the image must stay valid as long as the Settings value is used.
    const std::int16_t* background = nullptr;
    int n = 0;  // frames
    int r = 0;
    bool circle = false, softCubic = false, regionSet = false;
    int tcnst = 1;
    float alpha = 0;  // (Tcnst - 1) / 10
    int divisor = 1;  // point-coordinate divisor
    float dt = 1, averaging = 1;
    int t0 = 0;
};

// Brings the raw parameters into the ranges the helpers rely on: the radius ends up in
// 0..kMaxRadius, and the divisor is at least 1 so that PointText cannot divide by zero.
Settings MakeSettings(const CRmData& d)
{
    Settings s;
    s.src = FrameSource::FromGeometry(d.m_frames, d.m_geometry);
    s.background = d.m_background;
    s.n = d.m_geometry.frameCount;
    s.r = std::clamp(d.m_info.spatialRadius, 0, wavefilters::kMaxRadius);
    s.circle = d.m_info.circle != 0;
    s.softCubic = d.m_info.softCubic != 0;
    s.regionSet = d.m_info.regionFrame != -1;
    s.tcnst = d.m_info.waveFilterTime;
    // A Tcnst of 1 gives alpha 0, which makes TcnstFilter pass finite values through; a Tcnst of 3
    // gives 0.2.
    s.alpha = float(s.tcnst - 1) / 10.0f;
    s.divisor = std::max<int>(1, d.m_info.pointScale);
    s.dt = d.m_geometry.samplingTime;
    s.averaging = d.m_geometry.averaging;
    s.t0 = d.m_info.t0Frame;
    return s;
}

// Frame t0 is time zero and earlier frames are negative: with t0 = 10 and dt = 0.5, frame 4 gives
// -3. The product is formed in single precision and widened only afterwards.
double TimeOf(const Settings& s, int f) { return double(float(f - s.t0) * s.dt); }

// Whether the square of radius r around (x, y) lies inside the ROI.
bool SquareInside(const Settings& s, int x, int y)
{
    return x - s.r >= 0 && x + s.r <= s.src.roiW - 1 && y - s.r >= 0 && y + s.r <= s.src.roiH - 1;
}

// The soft-cubic cross reads one neighbour on each side, so the outermost pixel ring of the ROI is
// excluded.
bool SoftInterior(const Settings& s, int x, int y)
{
    return x >= 1 && x <= s.src.roiW - 2 && y >= 1 && y <= s.src.roiH - 2;
}

CellRuns Cells(const Settings& s) { return s.circle ? wavefilters::DiscCells(s.r) : wavefilters::SquareCells(s.r); }

// Row dy of the mask is stored at index dy + radius, and its from and to bounds are both
// inclusive. There is no bounds check here: the caller must have made sure that the whole mask
// around (x, y) lies inside the ROI.
double CellsMean(const Settings& s, const CellRuns& cells, int k, int x, int y)
{
    double sum = 0;
    for (int dy = -cells.radius; dy <= cells.radius; ++dy) {
        const auto i = std::size_t(dy + cells.radius);
        for (int dx = cells.from[i]; dx <= cells.to[i]; ++dx)
            sum += s.src.At(k, x + dx, y + dy);
    }
    return sum / cells.cells;
}

// Same mask walk and same precondition as CellsMean, applied to the background image, so that D
// and its background are averaged over the same cells.
double CellsBackgroundMean(const Settings& s, const CellRuns& cells, int x, int y)
{
    double sum = 0;
    for (int dy = -cells.radius; dy <= cells.radius; ++dy) {
        const auto i = std::size_t(dy + cells.radius);
        for (int dx = cells.from[i]; dx <= cells.to[i]; ++dx)
            sum += s.src.Background(s.background, x + dx, y + dy);
    }
    return sum / cells.cells;
}

// Integer soft-cubic cross of frame k divided by 8, truncated toward zero.
int SoftCross(const Settings& s, int k, int x, int y)
{
    // The weights 4 + 1 + 1 + 1 + 1 add up to 8. With centre 10 and neighbours 9, 9, 9, 10 the sum
    // is 77 and the result 9; a sum of -77 gives -9.
    const int sum = 4 * s.src.At(k, x, y) + s.src.At(k, x - 1, y) + s.src.At(k, x + 1, y) +
                    s.src.At(k, x, y - 1) + s.src.At(k, x, y + 1);
    return sum / 8;
}

// Soft-cubic values: spatial cross, then the temporal 1-2-1 smoothing except
// at the first and last frame.
void SoftCubicValues(const Settings& s, int x, int y, std::vector<double>& out)
{
    // The caller provides an interior pixel and an output of n entries. The frames before and
    // after enter with their raw centre pixel, not with their own cross: a cross of 9 between raw
    // values 8 and 12 gives (8 + 18 + 12) / 4 = 9.5.
    for (int f = 0; f < s.n; ++f) {
        const int cross = SoftCross(s, f, x, y);
        out[std::size_t(f)] = (f > 0 && f < s.n - 1)
                                  ? (s.src.At(f - 1, x, y) + 2.0 * cross + s.src.At(f + 1, x, y)) * 0.25
                                  : double(cross);
    }
}

// The Tcnst filter: frame 0 keeps its value; later frames D := a M + (1 - a) D.
void TcnstFilter(const Settings& s, std::vector<double>& v, bool integerMemory)
{
    // Without frames there is no v[0] to start the memory from.
    if (v.empty())
        return;
    const double a = s.alpha, b = double(1.0f - s.alpha);
    double m = v[0];
    // Recursive, so frames must be processed in ascending order. With Tcnst 3 the values 100, 200,
    // 200 become about 100, 180, 196. With integerMemory the truncated result is both stored and
    // fed into the next frame, so the dropped fraction influences all later frames.
    for (std::size_t f = 1; f < v.size(); ++f) {
        double d = a * m + b * v[f];
        if (integerMemory)
            d = std::trunc(d);
        v[f] = d;
        m = d;
    }
}

// Region pixel lists may reach beyond the ROI; dropping those pixels here lets the region sums
// read without a bounds check and keeps them out of the pixel count.
std::vector<QPoint> InsidePixels(const Settings& s, const std::vector<QPoint>& pixels)
{
    std::vector<QPoint> inside;
    for (const QPoint& p : pixels)
        if (s.src.Inside(p.x(), p.y()))
            inside.push_back(p);
    return inside;
}

// Expects a list already reduced by InsidePixels.
double RegionMean(const Settings& s, const std::vector<QPoint>& pixels, int k)
{
    double sum = 0;
    for (const QPoint& p : pixels)
        sum += s.src.At(k, p.x(), p.y());
    return sum / double(pixels.size());  // no pixels: not a number
}

enum class Kind { Count, Analog, Optical };

// The order of the tests matters: a wave that reports both a pixel count and analog is treated as
// Count.
Kind KindOf(const CRmWave& w)
{
    if (w.IsPixelCount())
        return Kind::Count;
    if (w.IsAnalog())
        return Kind::Analog;
    return Kind::Optical;
}

// A shape alone is not enough: with an empty pixel list the wave is treated as a single point.
bool IsRegionWave(const CRmWave& w) { return w.GetRoiShape() >= 0 && !w.GetRegionPixels().empty(); }

// The background value of an optical wave and how it is written.
struct BackgroundValue {
    double value = 0;
    bool fraction = false;  // ",%.2f" instead of ",%d"
};

// With the filter on, the cases follow those of OpticalBase in the same order, so the background
// is averaged over the same pixels as the wave. A change to the choice of case in one needs the
// same change in the other.
BackgroundValue OpticalBackground(const Settings& s, const CRmWave& w, bool filtered)
{
    const int x = w.GetPoint().x(), y = w.GetPoint().y();
    const bool pointInside = s.src.Inside(x, y);
    auto atPoint = [&]() {
        return BackgroundValue{pointInside ? double(s.src.Background(s.background, x, y)) : 0.0, false};
    };
    // Without the filter the background is the single point, even for a region wave, whose D is
    // still a region mean in OpticalBase.
    if (!filtered)
        return atPoint();
    if (IsRegionWave(w) || s.regionSet) {
        const auto pixels = InsidePixels(s, w.GetRegionPixels());
        double sum = 0;
        for (const QPoint& p : pixels)
            sum += std::uint16_t(s.src.Background(s.background, p.x(), p.y()));
        return {sum / double(pixels.size()), true};
    }
    if (s.softCubic && SoftInterior(s, x, y)) {
        const int sum = 4 * s.src.Background(s.background, x, y) +
                        s.src.Background(s.background, x - 1, y) +
                        s.src.Background(s.background, x + 1, y) +
                        s.src.Background(s.background, x, y - 1) +
                        s.src.Background(s.background, x, y + 1);
        // Dividing by 8.0 keeps the fraction, unlike SoftCross: a sum of 77 gives 9.625 here and 9
        // there.
        return {double(sum) / 8.0, true};
    }
    if (s.r == 0 || !SquareInside(s, x, y))
        return atPoint();
    return {CellsBackgroundMean(s, Cells(s), x, y), true};
}

// D of an optical wave for every frame.
std::vector<double> OpticalBase(const Settings& s, const CRmWave& w, bool filtered)
{
    std::vector<double> v(std::size_t(s.n), 0.0);
    const int x = w.GetPoint().x(), y = w.GetPoint().y();
    // Once a region is set for the measurement, optical waves without a shape of their own come
    // here too. The region mean is taken with or without the filter; the filter option only
    // decides whether the temporal smoothing follows.
    if (IsRegionWave(w) || s.regionSet) {
        const auto pixels = InsidePixels(s, w.GetRegionPixels());
        for (int f = 0; f < s.n; ++f)
            v[std::size_t(f)] = RegionMean(s, pixels, f);
        if (filtered)
            TcnstFilter(s, v, false);
        return v;
    }
    // A point outside the ROI keeps the zeros v was filled with.
    if (!s.src.Inside(x, y))
        return v;
    if (!filtered) {
        for (int f = 0; f < s.n; ++f)
            v[std::size_t(f)] = s.src.At(f, x, y);
        return v;
    }
    // Returns before the Tcnst filter, because SoftCubicValues already smooths in time. Pixels on
    // the outermost ring fall through to the pixel filter below.
    if (s.softCubic && SoftInterior(s, x, y)) {
        SoftCubicValues(s, x, y, v);
        return v;
    }
    // A mask that would cross the ROI border is not shrunk or shifted; the raw pixel is used
    // instead. The test uses the enclosing square for the circular mask as well. The Tcnst filter
    // still applies to either result.
    if (s.r == 0 || !SquareInside(s, x, y)) {
        for (int f = 0; f < s.n; ++f)
            v[std::size_t(f)] = s.src.At(f, x, y);
    } else {
        const CellRuns cells = Cells(s);
        for (int f = 0; f < s.n; ++f)
            v[std::size_t(f)] = CellsMean(s, cells, f, x, y);
    }
    TcnstFilter(s, v, false);
    return v;
}

// Integer division: with a divisor of 2, the point (7, 4) is written as [3][2].
std::string PointText(const Settings& s, const CRmWave& w)
{
    return text::FormatC("[%d][%d]", w.GetPoint().x() / s.divisor, w.GetPoint().y() / s.divisor);
}

}  // namespace

// The first matching case wins: a set region hides the soft-cubic filter, which in turn hides the
// circle. A radius of 2 with Tcnst 3 in the last case reads "[ Pixel-Filter= 2(5x5), Tcnst-Filter=
// 3 ]".
std::string WaveCsvFilterText(const CRmData& d)
{
    const RmInfoBlock& i = d.m_info;
    if (i.regionFrame != -1)
        return text::FormatC("[ RegionSet(Frm=%d), Tcnst-Filter= %d ]", i.regionFrame, i.waveFilterTime);
    if (i.softCubic)
        return "[ SoftCubic-Filter ]";
    if (i.circle)
        return text::FormatC("[ Pixel-Filter(Circle Radius)= %d, Tcnst-Filter= %d ]", i.spatialRadius,
                             i.waveFilterTime);
    return text::FormatC("[ Pixel-Filter= %d(%dx%d), Tcnst-Filter= %d ]", i.spatialRadius,
                         2 * i.spatialRadius + 1, 2 * i.spatialRadius + 1, i.waveFilterTime);
}

// The terms appear in the order in which ExportWaveCsv applies them. Options 13 (1 + 4 + 8) give
// "V(x,y,t) = -D'(x,y,t) / BackgroundImage(x,y) *100". The two background bits are not checked
// against each other; with both set, both terms appear.
std::string WaveCsvExpression(std::int32_t o)
{
    std::string e = "V(x,y,t) = ";
    if (o & WAVE_CSV_INVERT)
        e += "-";
    e += (o & WAVE_CSV_FILTERED) ? "D'(x,y,t)" : "D(x,y,t)";
    if (o & WAVE_CSV_DIV_AVERAGE)
        e += " / AverageNum";
    if (o & WAVE_CSV_DIV_BACKGROUND)
        e += " / BackgroundImage(x,y) *100";
    if (o & WAVE_CSV_DIV_BACKGROUND_MAX)
        e += " / BackgroundMaxValue *100";
    return e;
}

WaveCsvDialogState InitialWaveCsvDialogState(const CRmData& d)
{
    WaveCsvDialogState st;
    st.options = WAVE_CSV_FILTERED | WAVE_CSV_DIV_AVERAGE | WAVE_CSV_INVERT | WAVE_CSV_DIV_BACKGROUND;
    const RmInfoBlock& i = d.m_info;
    // Radius 0, Tcnst 1 and no soft cubic mean that filtering would not change a pixel wave, so
    // the box is cleared and disabled.
    if (i.spatialRadius == 0 && i.waveFilterTime == 1 && !i.softCubic) {
        st.filterEnabled = false;
        st.options &= ~WAVE_CSV_FILTERED;
    }
    if (d.m_geometry.averaging == 1.0f) {
        st.averageEnabled = false;
        st.options &= ~WAVE_CSV_DIV_AVERAGE;
    }
    // A non-zero fmax swaps division by the background image for division by its maximum: options
    // 15 become 23.
    if (i.fmax != 0) {
        st.options = (st.options | WAVE_CSV_DIV_BACKGROUND_MAX) & ~WAVE_CSV_DIV_BACKGROUND;
        st.divBackgroundEnabled = false;
        st.divBackgroundMaxEnabled = true;
        st.normalisedNote = true;
    }
    if (i.regionFrame != -1) {
        st.filterEnabled = false;
        st.filterForced = true;
    }
    return st;
}

bool ExportWaveCsv(const CRmData& d, const std::string& path, std::int32_t o)
{
    // Tested before anything reads frames; the user sees the same message as for a failed write.
    if (!d.HasFrameStore()) {
        msg::Report("Error[RM 0270]: CSV File can not create! " + path);
        return false;
    }
    const Settings s = MakeSettings(d);
    const bool filtered = o & WAVE_CSV_FILTERED;
    const std::int32_t bmax = BackgroundMaximum(d);
    const RmInfoBlock& info = d.m_info;

    std::string out = d.m_title + ((o & WAVE_CSV_DIV_BACKGROUND_MAX) ? " (Normalized) : V(t) = " : " : V(t) = ");
    if (o & WAVE_CSV_INVERT)
        out += "-";
    out += filtered ? "D'(t)" : "D(x y t)";
    if (o & WAVE_CSV_DIV_AVERAGE)
        out += " / AverageNum";
    if (o & WAVE_CSV_DIV_BACKGROUND)
        out += " / BackgroundImage *100";
    if (o & WAVE_CSV_DIV_BACKGROUND_MAX)
        out += " / BackgroundMaxValue *100";
    out += "\r\n";
    // Records in the file which filter produced the values; a region takes precedence and is
    // recorded even when the filter option is off.
    if (info.regionFrame >= 0)
        out += text::FormatC("D'(t) = Region Set( frm=%d  threshold =%d) Tcnst-Filter=%d\r\n",
                             info.regionFrame, info.threshold, info.waveFilterTime);
    else if (filtered && s.softCubic)
        out += "D'(t) = WaveFiltered Value( SoftCubic Filter )\r\n";
    else if (filtered && s.circle)
        out += text::FormatC("D'(t) = WaveFiltered Value( Pixel-Filter= r(%d) Tcnst-Filter=%d)\r\n",
                             info.spatialRadius, info.waveFilterTime);
    else if (filtered)
        out += text::FormatC("D'(t) = WaveFiltered Value( Pixel-Filter=(%d x %d) Tcnst-Filter=%d)\r\n",
                             2 * info.spatialRadius + 1, 2 * info.spatialRadius + 1, info.waveFilterTime);
    if (o & WAVE_CSV_DIV_BACKGROUND_MAX)
        out += text::FormatC("max bacakground = %d\r\n", bmax);
    out += text::FormatC("average, %.2f\r\n", double(s.averaging));
    out += text::FormatC("frm num, %d\r\n", s.n);

    // Columns: values per wave for every frame.
    const RmAnalogLayout& a = d.m_analogLayout;
    std::string position = "position", background = "background", pixels = "total pixel";
    std::vector<std::vector<double>> columns;
    // The filtered values of the optical waves, one wave per thread.
    std::vector<std::vector<double>> bases(d.m_waves.size());
    // An exception must not leave an OpenMP region, so the work runs through the guard and is
    // rethrown after the loop. Each iteration writes only its own element of bases, which is sized
    // beforehand, so no lock is needed. Waves of other kinds leave their element empty.
    platform::RegionGuard guard;
#pragma omp parallel for schedule(dynamic) if (platform::ParallelPays(std::int64_t(d.m_waves.size()), s.n * 25 * platform::kNsPerSampleFiltered))
    for (std::ptrdiff_t k = 0; k < std::ptrdiff_t(d.m_waves.size()); ++k)
        if (KindOf(*d.m_waves[std::size_t(k)]) == Kind::Optical)
            guard.Run([&] { bases[std::size_t(k)] = OpticalBase(s, *d.m_waves[std::size_t(k)], filtered); });
    guard.Rethrow();
    // Runs serially because it appends to the three header lines, whose entries must stay in the
    // same order as the columns.
    for (const auto& owned : d.m_waves) {
        const CRmWave& w = *owned;
        std::vector<double> v(std::size_t(s.n), 0.0);
        switch (KindOf(w)) {
        case Kind::Count: {
            position += ",over threshold";
            background += ",-";
            pixels += text::FormatC(",%d", s.src.roiW * s.src.roiH);
            // Counts are written as they are, with no sign change or division. Frames beyond the
            // stored values stay 0.
            const auto& own = w.GetValues();
            for (int f = 0; f < s.n && f < int(own.size()); ++f)
                v[std::size_t(f)] = own[std::size_t(f)];
            break;
        }
        case Kind::Analog: {
            const int c = w.GetAnalogChannel();
            position += text::FormatC(",Ana%d", c);
            background += ",-";
            pixels += ",-";
            for (int f = 0; f < s.n; ++f) {
                double x = 0;
                // Channels are numbered from 1 and stored as consecutive blocks; the first sample
                // of each frame is taken. Channel 2, frame 10, with 1000 frames of 4 samples: (1 *
                // 1000 + 10) * 4 = 4040. The index is formed in 64 bits so that long recordings do
                // not overflow it.
                if (c >= 1) {
                    // Samples beyond the analog data write 0.
                    const std::int64_t i = (std::int64_t(c - 1) * a.frameCount + f) * a.samplesPerFrame;
                    if (c <= a.channelCount && f < a.frameCount && i < std::int64_t(d.m_analogData.size()))
                        x = d.m_analogData[std::size_t(i)];
                } else if (f < int(w.GetValues().size())) {
                    x = w.GetValues()[std::size_t(f)];  // ADC and stimulus waves: their own values
                }
                // Of the options, only the inversion applies to analog values.
                v[std::size_t(f)] = (o & WAVE_CSV_INVERT) ? -x : x;
            }
            break;
        }
        case Kind::Optical: {
            position += "," + PointText(s, w) + (IsRegionWave(w) ? "ROI" : "");
            const BackgroundValue b = OpticalBackground(s, w, filtered);
            background += b.fraction ? text::FormatC(",%.2f", b.value)
                                     : text::FormatC(",%d", TruncD(b.value));
            pixels += text::FormatC(",%d", w.GetAveragedPixels());
            // Each wave adds exactly one column, so columns.size() is the index of the current
            // wave. Skipping a wave in this loop would break that match.
            v = std::move(bases[columns.size()]);
            // D = 50 with averaging 2, inversion and a background of 200 becomes 25, -25 and
            // finally -12.5. The division is in floating point, so a zero background gives inf or
            // nan in the text: an unfiltered point outside the ROI is 0 / 0 and prints "nan".
            for (double& x : v) {
                if (o & WAVE_CSV_DIV_AVERAGE)
                    x /= s.averaging;
                if (o & WAVE_CSV_INVERT)
                    x = -x;
                if (o & WAVE_CSV_DIV_BACKGROUND)
                    x = x * 100 / b.value;
                if (o & WAVE_CSV_DIV_BACKGROUND_MAX)
                    x = x * 100 / bmax;
            }
            break;
        }
        }
        columns.push_back(std::move(v));
    }
    out += position + "\r\n" + background + "\r\n" + pixels + "\r\n\r\n\r\n\r\n";
    out += "time,";
    for (std::size_t k = 1; k <= columns.size(); ++k)
        out += text::FormatC("value%zu,", k);
    out += "\r\n";
    // Every column holds exactly n values, whichever kind of wave it came from, so the frame index
    // is valid in each of them.
    for (int f = 0; f < s.n; ++f) {
        out += text::FormatC("%.2f", TimeOf(s, f));
        for (const auto& c : columns) {
            out += ',';
            out += FormatG(c[std::size_t(f)]);
        }
        out += "\r\n";
    }
    if (!WriteWholeFile(path, out)) {
        msg::Report("Error[RM 0270]: CSV File can not create! " + path);
        return false;
    }
    return true;
}

// Takes no options: the filter comes from the measurement's own settings, and the sign is inverted
// for all columns. Region pixels are not used; each non-analog wave is read at its point.
bool ExportNormalizedWaveCsv(const CRmData& d, const std::string& path)
{
    if (!d.HasFrameStore()) {
        msg::Report("Error[RM 0271]: CSV File can not create! " + path);
        return false;
    }
    const Settings s = MakeSettings(d);
    const RmInfoBlock& info = d.m_info;
    const std::int32_t bmax = BackgroundMaximum(d);
    const bool normalised = info.fmax != 0;
    std::string out =
        s.softCubic
            ? text::FormatC("%s, cnt =%d, ave = %.2f, Fmax = %d, WaveFilter = SoftCubic", d.m_title.c_str(),
                            s.n, double(s.averaging), bmax)
            : text::FormatC("%s, cnt =%d, ave = %.2f, Fmax = %d, WaveFilter:pixel = %d, WaveFilter:tcnst=%d",
                            d.m_title.c_str(), s.n, double(s.averaging), bmax, info.spatialRadius,
                            info.waveFilterTime);
    out += normalised ? ",Normalized\r\n" : "\r\n";

    std::string pointLine = "time", backLine = "back";
    std::vector<std::vector<double>> columns;
    // The mask depends only on the radius and shape, so one copy serves all waves.
    const CellRuns cells = Cells(s);
    for (const auto& owned : d.m_waves) {
        const CRmWave& w = *owned;
        if (w.IsAnalog())
            continue;
        const int px = w.GetPoint().x(), py = w.GetPoint().y();
        pointLine += "," + PointText(s, w);
        const bool inside = s.src.Inside(px, py);
        const double back = inside ? double(s.src.Background(s.background, px, py)) : 0.0;
        backLine += text::FormatC(",%d", TruncD(back));
        std::vector<double> a(std::size_t(s.n), 0.0);
        if (!inside) {
            // a point outside the frames has no values
        } else if (px == 0 || px == s.src.roiW - 1 || py == 0 || py == s.src.roiH - 1) {
            // Pixels on the ROI border stay raw, without spatial or temporal smoothing. Catching
            // them here also guarantees the interior pixel that SoftCubicValues needs.
            for (int f = 0; f < s.n; ++f)
                a[std::size_t(f)] = s.src.At(f, px, py);
        } else if (s.softCubic) {
            SoftCubicValues(s, px, py, a);
        } else {
            // Near the border the mask is shifted inwards, where OpticalBase would fall back to
            // the raw pixel. With an ROI width of 100 and radius 2, px = 98 is averaged around x =
            // 97 (95 to 99), and px = 1 around x = 2 (0 to 4).
            int x = std::min(px, s.src.roiW - s.r - 1), y = std::min(py, s.src.roiH - s.r - 1);
            if (x - s.r < 0)
                x = s.r;
            if (y - s.r < 0)
                y = s.r;
            // False when the ROI is narrower or lower than the mask, so that no shift can help:
            // width 4 with radius 2 ends at x = 2 and would need column 4. The raw pixel at the
            // unshifted point is used then.
            const bool fits = s.src.Inside(x - s.r, y - s.r) && s.src.Inside(x + s.r, y + s.r);
            for (int f = 0; f < s.n; ++f)
                a[std::size_t(f)] = (s.r == 0 || !fits) ? double(s.src.At(f, px, py)) : CellsMean(s, cells, f, x, y);
            // The square mask filters with truncated memory, the circular one keeps fractions.
            TcnstFilter(s, a, !s.circle);
        }
        // Already normalised data are divided by the background maximum, other data by the
        // background at the wave's own point.
        const float base = normalised ? float(bmax) : float(back);
        const double divisor = double(base * s.averaging);
        // A value of 50 with base 200 and averaging 2 gives 50 * -100 / 400 = -12.5 percent.
        for (double& v : a)
            v = v * -100.0 / divisor;
        columns.push_back(std::move(a));
    }
    // The line of point coordinates begins with "time" and serves as the column heading; the
    // background line stands between it and the first data row.
    out += pointLine + "\r\n" + backLine + "\r\n";
    for (int f = 0; f < s.n; ++f) {
        out += text::FormatC("%.2f", TimeOf(s, f));
        for (const auto& c : columns) {
            out += ", ";
            AppendFixed(out, c[std::size_t(f)], 4);
        }
        out += "\r\n";
    }
    if (!WriteWholeFile(path, out)) {
        msg::Report("Error[RM 0271]: CSV File can not create! " + path);
        return false;
    }
    return true;
}

}  // namespace exporting
