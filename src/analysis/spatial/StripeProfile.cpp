/*
 * Turns a stripe path into a list of ROI pixels, samples frames along that list, measures the
 * width of the peak and formats the results as CSV text. The order of the pixel list ties
 * everything together: index i means the same pixel in the values, the backgrounds, the distances
 * and the CSV rows. The single-frame CSV prints profiles that its caller has already computed,
 * while the all-frames CSV computes one profile and one width per frame itself. Text is built with
 * LF line ends and gets CR LF only when it is written.
 */
#include "analysis/spatial/StripeProfile.h"

#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "kernels/LineRasterizer.h"
#include "platform/AtomicFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

std::vector<QPoint> CollectStripePixels(int kind, const std::vector<QPoint>& path, int roiW,
                                        int roiH)
{
    // A kind other than 1, 2 or 3 gives no segments and so an empty list. N segments need N + 1
    // path points, for example 21 for kind 3; a shorter path yields only the segments it has
    // points for.
    const int segments = kind == 1 ? 1 : (kind == 3 ? 20 : (kind == 2 ? 60 : 0));
    std::vector<QPoint> px;
    if (roiW <= 0 || roiH <= 0)
        return px;
    // Adding 1 to i rather than subtracting 1 from the size keeps an empty path from wrapping
    // around in unsigned arithmetic.
    for (int i = 0; i < segments && std::size_t(i) + 1 < path.size(); ++i)
        // Pixels outside the ROI have no frame value to read: only the ROI
        // part of each line is scanned.
        RasterizeLine(path[std::size_t(i)], path[std::size_t(i) + 1],
                      LineScanOrder::AlongLongerAxis, px, QRect(0, 0, roiW, roiH));
    // Neighbouring segments share a joint and a path may cross itself; without this a pixel could
    // be sampled and listed twice.
    RemoveLaterDuplicates(px);
    return px;
}

void StripeFilterWindow(int filter, int& lo, int& hi)
{
    // A 4x4 window has no centre pixel, so it reaches one pixel further to the right and downwards
    // than to the left and upwards.
    if (filter == 6) {
        lo = -1;
        hi = 2;
        return;
    }
    // The filter number is the radius: 3 gives -3..3, a 7x7 window. Unknown numbers fall back to
    // the single pixel.
    const int r = (filter >= 1 && filter <= 5) ? filter : 0;
    lo = -r;
    hi = r;
}

void ComputeStripeProfile(const CRmData& data, const std::vector<QPoint>& pixels, int filter,
                          int frame, bool integerMean, StripeProfileValues& out)
{
    const RmGeometry& g = data.m_geometry;
    const std::size_t n = pixels.size();
    // Sized before the frame check, so a missing frame still leaves one zero per pixel and callers
    // can index both arrays by pixel.
    out.values.assign(n, 0.0);
    out.back.assign(n, 0.0);
    if (!data.m_frames || frame < 0 || frame >= data.GetFrameCount())
        return;
    const std::size_t W = std::size_t(g.width);
    // The frames lie one after another as full planes, not as ROI cut-outs. The offset is computed
    // in size_t because a long recording can exceed the range of int.
    const std::int16_t* f =
        data.m_frames + std::size_t(frame) * std::size_t(g.height) * W;
    const std::int16_t* bg = data.m_background;
    // Maps ROI coordinates to an index in the full plane without a bounds check. The unfiltered
    // branch below therefore relies on pixels inside the ROI, as CollectStripePixels delivers them
    // for the same ROI size.
    auto at = [&](int x, int y) { return std::size_t(g.roiY + y) * W + std::size_t(g.roiX + x); };
    const float A = g.averaging, Q = float(g.valueScale);
    int lo = 0, hi = 0;
    StripeFilterWindow(filter, lo, hi);
    for (std::size_t i = 0; i < n; ++i) {
        const QPoint p = pixels[i];
        // A frame value of 300 with averaging 4 and value scale 10 gives 300 / 40 = 7.5. The
        // background is passed on unscaled.
        if (filter == 0) {
            out.values[i] = double(float(f[at(p.x(), p.y())]) / (Q * A));
            out.back[i] = bg ? double(bg[at(p.x(), p.y())]) : 0.0;
            continue;
        }
        // m counts the pixels really read, so the mean stays correct at the border: a 3x3 window
        // at ROI pixel (0,0) covers x and y 0..1 and divides by 4, not 9.
        std::int64_t sum = 0, bsum = 0, m = 0;
        for (int y = p.y() + lo; y <= p.y() + hi && y < g.roiHeight; ++y) {
            if (y < 0)
                continue;
            for (int x = p.x() + lo; x <= p.x() + hi && x < g.roiWidth; ++x) {
                if (x < 0)
                    continue;
                sum += f[at(x, y)];
                bsum += bg ? bg[at(x, y)] : 0;
                ++m;
            }
        }
        // The window lies wholly outside the ROI; both results keep their zero and the divisions
        // below are avoided.
        if (m == 0)
            continue;
        // The integer division drops the fraction towards zero: a sum of -7 over 4 pixels becomes
        // -1 here, but -1.75 in the other form.
        if (integerMean)
            out.values[i] = double(float(sum / m) / A / Q);
        else
            out.values[i] = double(float(sum) / (float(m) * A * Q));
        out.back[i] = double(bsum) / double(m);
    }
}

double ComputeStripeFwhm(const std::vector<double>& v, bool invert,
                         const std::vector<QPoint>& pixels, float umPerPixel, int* left,
                         int* right)
{
    if (left)
        *left = -1;
    if (right)
        *right = -1;
    const int n = int(std::min(v.size(), pixels.size()));
    if (n == 0)
        return -1;
    // The CSVs print the values negated, so without invert the displayed peak is the smallest
    // stored value. Multiplying by s lets one search for a maximum serve both cases.
    const double s = invert ? 1.0 : -1.0;
    int p = 0;
    // The strict comparison keeps the first of several equal peaks.
    for (int i = 1; i < n; ++i)
        if (s * v[std::size_t(i)] > s * v[std::size_t(p)])
            p = i;
    // Half of the peak's height above zero, not above a baseline. With invert and values 1, 4, 8,
    // 5, 2 the peak is index 2 and half is 4, so the scans below find L = 1 and R = 3. A peak
    // below zero has its half above itself, and neither scan finds anything.
    const double half = 0.5 * s * v[std::size_t(p)];
    int L = -1, R = -1;
    // Both scans run from the ends inwards, so a dip near the peak does not narrow the width. This
    // one excludes the peak, which is why a peak at index 0 has no left crossing; the right scan
    // includes it, so a peak at the last index is its own right crossing.
    for (int i = 0; i < p; ++i)
        if (s * v[std::size_t(i)] >= half) {
            L = i;
            break;
        }
    for (int i = n - 1; i >= p; --i)
        if (s * v[std::size_t(i)] >= half) {
            R = i;
            break;
        }
    if (left)
        *left = L;
    if (right)
        *right = R;
    // The indexes are already handed out here, so one of them may be valid although the width is
    // -1.
    if (L < 0 || R < 0)
        return -1;
    // Measured straight from pixel to pixel; on a curved stripe this is shorter than the way along
    // the list.
    const double dx = pixels[std::size_t(L)].x() - pixels[std::size_t(R)].x();
    const double dy = pixels[std::size_t(L)].y() - pixels[std::size_t(R)].y();
    return std::sqrt(dx * dx + dy * dy) * double(umPerPixel);
}

// Borrows the background plane instead of copying it, so the result must not outlive that plane.
// The profile stays empty for the caller to fill.
StripeCsvSide StripeCsvSideOf(const CRmData& data)
{
    StripeCsvSide s;
    s.name = data.GetName();
    s.fmax = data.m_info.fmax;
    s.averaging = data.m_geometry.averaging;
    s.rawBack = data.m_background;
    s.frameWidth = data.m_geometry.width;
    s.roiX = data.m_geometry.roiX;
    s.roiY = data.m_geometry.roiY;
    return s;
}

namespace {

// Indexed by filter number, in the order StripeFilterWindow uses. The blank line follows even
// without a filter name.
std::string FilterLine(int filter)
{
    static const char* const names[kStripeFilters] = {
        "", "Spatial-Filter(3x3)", "Spatial-Filter(5x5)", "Spatial-Filter(7x7)",
        "Spatial-Filter(9x9)", "Spatial-Filter(11x11)", "Spatial-Filter(4x4)"};
    return std::string(filter >= 0 && filter < kStripeFilters ? names[filter] : "") + "\n\n";
}

// Has no line end, because the CSV of two measurements continues the same line with the second
// one's value.
std::string NormalizeText(std::int16_t fmax)
{
    return fmax != 0 ? text::FormatC("Normalize,MaxBack=%d", int(fmax)) : "Normalize,NONE";
}

// d(i): the distance along the list, accumulated in single precision.
std::vector<float> Distances(const std::vector<QPoint>& px)
{
    // In pixels; callers multiply by um per pixel. Pixels (0,0), (1,0), (2,1) give 0, 1 and about
    // 2.41. A gap left by a removed duplicate counts as one straight step.
    std::vector<float> d(px.size(), 0.0f);
    for (std::size_t i = 1; i < px.size(); ++i) {
        const float dx = float(px[i].x() - px[i - 1].x()), dy = float(px[i].y() - px[i - 1].y());
        d[i] = d[i - 1] + std::sqrt(dx * dx + dy * dy);
    }
    return d;
}

// Shared by the single-measurement CSV and the all-frames CSV, which differ only in the frame line
// they pass in.
std::string Header(const StripeProfileCsv& in, const std::string& frameLine)
{
    std::string t = "Data Name," + in.first.name + "\n";
    t += frameLine;
    t += text::FormatC("Point Num,%d\n", int(in.pixels.size()));
    // Uses the path length supplied by the caller, so it need not equal the last distance in the
    // table.
    t += text::FormatC("Length, %.2f um\n", double(in.umPerPixel) * in.pathLength);
    t += NormalizeText(in.first.fmax) + "\n";
    t += text::FormatC("Average, %.2f \n", double(in.first.averaging));
    t += "Val = -D(xy)/Average\n";
    if (in.fwhmOn)
        t += text::FormatC("FWHM, %.2f um \n", double(float(in.fwhm)));
    t += FilterLine(in.filter);
    return t;
}

}  // namespace

// The first side's profile must hold an entry for each pixel, since it is indexed unchecked.
// Unfiltered rows take the background as an integer straight from the raw plane, filtered rows
// from the profile's window mean.
std::string StripeProfileCsvText(const StripeProfileCsv& in)
{
    const bool filtered = in.filter != 0;
    const auto& v1 = in.first.profile;
    if (!in.second) {
        std::string t = Header(in, text::FormatC("Frame No.,%d\n", in.frame));
        t += filtered ? "Point,Distance(um),W/F-Back,W/F-Val\n" : "Point, Distance(um),Back,Val\n";
        const auto d = Distances(in.pixels);
        for (std::size_t i = 0; i < in.pixels.size(); ++i) {
            const QPoint p = in.pixels[i];
            const double dist = double(d[i] * in.umPerPixel);
            if (filtered)
                t += text::FormatC("[%d][%d],%2f, %.2f, %.2f\n", p.x(), p.y(), dist, v1.back[i],
                                   -v1.values[i]);
            else
                t += text::FormatC("[%d][%d],%.2f, %d, %.2f\n", p.x(), p.y(), dist,
                                   in.first.RawBack(p), -v1.values[i]);
        }
        return t;
    }
    const StripeCsvSide& s2 = *in.second;
    const auto& v2 = s2.profile;
    std::string t = "Data Name," + in.first.name + ",,,," + s2.name + "\n";
    t += text::FormatC("Frame No.,%d\n", in.frame);
    t += text::FormatC("Point Num,%d\n", int(in.pixels.size()));
    t += text::FormatC("Length, %.2f um\n", double(in.umPerPixel) * in.pathLength);
    t += NormalizeText(in.first.fmax);
    t += s2.fmax != 0 ? text::FormatC(",,,,,MaxBack=%d\n", int(s2.fmax)) : std::string(",,,,NONE\n");
    t += text::FormatC("Average, %.2f,,,,%.2f \n", double(in.first.averaging),
                       double(s2.averaging));
    t += "Val = -D(xy)/Average\n";
    t += FilterLine(in.filter);
    t += filtered ? "Point,W/F-Back,W/F-Val,,,W/F-Back2, W/F-Val2\n" : "Point,Back,Val,,,Back2, Val2\n";
    for (std::size_t i = 0; i < in.pixels.size(); ++i) {
        const QPoint p = in.pixels[i];
        // The second profile may be shorter than the pixel list; its missing entries print as 0.
        const double b2 = i < v2.back.size() ? v2.back[i] : 0.0;
        const double w2 = i < v2.values.size() ? v2.values[i] : 0.0;
        if (filtered)
            t += text::FormatC("[%d][%d], %.2f, %.2f,,,%.2f, %.2f \n", p.x(), p.y(), v1.back[i],
                               -v1.values[i], b2, -w2);
        else
            t += text::FormatC("[%d][%d], %d, %.2f,,,%d, %.2f \n", p.x(), p.y(),
                               in.first.RawBack(p), -v1.values[i], s2.RawBack(p), -w2);
    }
    return t;
}

// Pixels run across and frames run down. An E below S leaves just the header rows.
std::string StripeFwhmCsvText(const CRmData& data, const StripeProfileCsv& in, int S, int E,
                              bool invert)
{
    const bool filtered = in.filter != 0;
    std::string t = Header(in, text::FormatC("Frame No.,%d-%d\n", S, E));
    const std::size_t n = in.pixels.size();
    StripeProfileValues first;
    // Only the background row comes from this profile. The background does not change with the
    // frame, so the first frame stands for all.
    ComputeStripeProfile(data, in.pixels, in.filter, S, false, first);
    t += ",,,Point,";
    for (const QPoint& p : in.pixels) t += text::FormatC("[%d][%d],", p.x(), p.y());
    t += "\n,,,Distance(um),0,";
    const auto d = Distances(in.pixels);
    // Starts at 1 because the first pixel's distance is the literal 0 above.
    for (std::size_t i = 1; i < n; ++i) t += text::FormatC("%.2f,", double(d[i] * in.umPerPixel));
    t += filtered ? "\n,,,W/F-Back," : "\n,,,Back,";
    for (std::size_t i = 0; i < n; ++i) t += text::FormatC("%.2f,", first.back[i]);
    t += "\n";
    t += filtered ? "Frame,Time(msec), FWHM(um),, W/F-dF/F,\n" : "Frame,Time(msec), FWHM(um),, dF/F,\n";
    const float T = data.m_geometry.samplingTime;
    // Every profile is computed before the file is written.
    std::vector<StripeProfileValues> all(std::size_t(std::max(E - S + 1, 0)));
    // Frames outside the recording come back as zeros and so get a row with width -1.
    for (int f = S; f <= E; ++f)
        ComputeStripeProfile(data, in.pixels, in.filter, f, false, all[std::size_t(f - S)]);
    for (int f = S; f <= E; ++f) {
        const auto& v = all[std::size_t(f - S)].values;
        const double w = ComputeStripeFwhm(v, invert, in.pixels, in.umPerPixel);
        t += text::FormatC("%d, %.2f, %.2f,,", f, double(float(f) * T), w);
        for (std::size_t i = 0; i < n; ++i) t += text::FormatC("%.2f,", -v[i]);
        t += "\n";
    }
    return t;
}

// Expects bare LF; text that already holds CR LF would end up with two CRs.
bool WriteCrLfText(const std::string& path, const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    platform::AtomicFile f(path);
    // Commit is reached only after a complete write, so a failed write returns false without
    // committing.
    return f.Ok() && f.Write(out.data(), out.size()) && f.Commit();
}
