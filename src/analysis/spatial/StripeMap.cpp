/*
 * Turns the points of a stripe into a measured path and reads frames along it. MakeStripePath
 * works out rounded piece lengths, unit steps and running positions, and the walk, the marker
 * lookup and the sampler depend on those staying consistent. SampleStripeMap converts the walk
 * into bilinear taps once, then applies the same taps to the background and to each frame, storing
 * display levels. The CSV takes another route: it reads single pixels at the list points, without
 * gain or offset. The remaining functions turn picked points into a velocity text and keep scroll
 * and spin values in range.
 */
#include "analysis/spatial/StripeMap.h"

#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/CheckedStore.h"
#include "data/RmRecords.h"
#include "processing/PointPickRules.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

// Each piece is rounded on its own, so the total is the sum of rounded lengths, not the rounded
// total. Points (0,0), (3,4), (4,5) give distances 5 and 1.41, lengths 5 and 1, cumulative 0, 5, 6
// and length 6.
StripePath MakeStripePath(int kind, std::vector<QPoint> points)
{
    StripePath p;
    p.kind = kind;
    p.points = std::move(points);
    const std::size_t P = p.points.size();
    // At least one entry, so that cumulative[0] exists even for an empty path; with fewer than two
    // points the per-piece vectors stay empty and pieces stays 0.
    p.cumulative.assign(std::max<std::size_t>(P, 1), 0);
    if (P < 2)
        return p;
    for (std::size_t i = 0; i + 1 < P; ++i) {
        const QPoint a = p.points[i], b = p.points[i + 1];
        const double dx = double(b.x()) - double(a.x()), dy = double(b.y()) - double(a.y());
        const double d = std::sqrt(dx * dx + dy * dy);
        const int l = int(std::trunc(d + 0.5));
        p.lengths.push_back(l);
        p.ux.push_back(d > 0 ? dx / d : 0.0);
        p.uy.push_back(d > 0 ? dy / d : 0.0);
        p.cumulative[i + 1] = p.cumulative[i] + l;
    }
    p.length = p.cumulative[P - 1];
    p.pieces = kind == 1 ? 1 : int(P) - 1;
    return p;
}

StripePath StripePathOf(CRmData& data, int stripe)
{
    CRmImg* img = data.GetMainImage();
    if (!img)
        return MakeStripePath(1, {});
    const int kind = img->GetStripeMode(stripe);
    for (int j = 0; j < 3; ++j) img->ComputeStripeCurve(stripe, j);
    std::vector<QPoint> pts;
    if (kind == STRIPE_MODE_LINE) {
        pts = {img->GetStripeEndPoint(stripe, 0), img->GetStripeEndPoint(stripe, 1)};
    } else if (kind == STRIPE_MODE_BEZIER1) {
        for (int i = 0; i <= 20; ++i) pts.push_back(img->GetStripeCurvePoint(stripe, 0, i));
    } else if (kind == STRIPE_MODE_BEZIER3) {
        // Point 20 of a curve is the joint where the next one starts, so only the last curve
        // contributes it: 20 + 20 + 21 = 61 points.
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < (s == 2 ? 21 : 20); ++i)
                pts.push_back(img->GetStripeCurvePoint(stripe, s, i));
    }
    return MakeStripePath(kind, std::move(pts));
}

std::vector<QPoint> StripeListPoints(const StripePath& path)
{
    if (path.kind != 1 || path.points.size() < 2)
        return path.points;
    const QPoint A = path.points[0], B = path.points[1];
    std::vector<QPoint> out;
    // Multiplying before dividing keeps the spacing even in integers: for a span of 30, j = 3
    // gives 90 / 20 = 4, whereas 30 / 20 first would give steps of 1 and stop far short of B.
    for (int j = 0; j < 20; ++j)
        out.emplace_back(A.x() + j * (B.x() - A.x()) / 20, A.y() + j * (B.y() - A.y()) / 20);
    out.push_back(B);
    return out;
}

// A piece of length l yields its start point and l - 1 unit steps; its end is left to the next
// piece, so no joint is sampled twice. A zero-length piece still yields its start, so lengths 0
// and 3 produce four positions, and the final resize cuts them back to three.
std::vector<std::pair<double, double>> StripeWalk(const StripePath& path)
{
    std::vector<std::pair<double, double>> w;
    w.reserve(std::size_t(std::max(path.length, 0)));
    for (int i = 0; i < path.pieces && int(w.size()) < path.length; ++i) {
        const QPoint a = path.points[std::size_t(i)];
        w.emplace_back(a.x(), a.y());
        const int l = path.lengths[std::size_t(i)];
        for (int j = 1; j < l; ++j)
            w.emplace_back(a.x() + j * path.ux[std::size_t(i)], a.y() + j * path.uy[std::size_t(i)]);
    }
    if (int(w.size()) > path.length)
        w.resize(std::size_t(path.length));
    return w;
}

// The gain is negated unless the data is inverse. With gain 64, offset 0, averaging 1, scale 1 and
// display base 100, a value of 10 on non-inverse data gives 100 - 640 / 32 = 80.
std::int16_t StripeFrameLevel(int value, const RmGeometry& g, const RmInfoBlock& info)
{
    const std::int64_t gain = info.inverse ? info.imageGain : -std::int64_t(info.imageGain);
    const float denom = g.averaging * 32.0f * float(g.valueScale);
    const int base = info.unsignedDisplay ? 0 : info.displayBase;
    const float q = float((std::int64_t(info.imageOffset) + value) * gain) / denom;
    // The sum in 64 bits, kept in 16 (a quotient may saturate at int32's end).
    return rm::Wrap16(std::int64_t(base) + TruncF(q));
}

int StripeBackLevel(int value, const RmGeometry& g, const RmInfoBlock& info)
{
    // Integer arithmetic throughout, with a zero scale answered by level 0 instead of a division
    // by zero. Value 100 with offset 0, gain 640 and scale 1 gives 64000 / 64 / 10 = 100.
    const std::int64_t div = std::int64_t(g.valueScale) * 64;
    if (div == 0)
        return 0;
    return int((std::int64_t(value) + info.monitorOffset) * info.monitorGain / div / 10);
}

namespace {

// One bilinear sample: the four full-frame indexes and the two fractions.
struct Tap {
    // The first digit is the column step and the second the row step: i10 is the right neighbour
    // of i00, i01 the one below.
    std::size_t i00, i10, i01, i11;
    double fx, fy;
};

// The ROI offset is already part of each index, so one list of taps serves every plane of the
// measurement.
std::vector<Tap> Taps(const RmGeometry& g, const StripePath& path)
{
    const int W = std::max<int>(g.roiWidth, 1), H = std::max<int>(g.roiHeight, 1);
    std::vector<Tap> taps;
    for (auto [x, y] : StripeWalk(path)) {
        // Clamping to zero first makes the int conversion below a true floor, so both fractions
        // lie in 0 .. 1. On the last column, x = W - 1 gives ix1 = ix and a fraction of 0.
        x = std::clamp(x, 0.0, double(W - 1));
        y = std::clamp(y, 0.0, double(H - 1));
        const int ix = int(x), iy = int(y);
        const int ix1 = std::min(ix + 1, W - 1), iy1 = std::min(iy + 1, H - 1);
        auto at = [&](int c, int r) {
            return std::size_t(g.roiY + r) * std::size_t(g.width) + std::size_t(g.roiX + c);
        };
        taps.push_back({at(ix, iy), at(ix1, iy), at(ix, iy1), at(ix1, iy1), x - ix, y - iy});
    }
    return taps;
}

// Blends along x in both rows, then along y between them. Values 10 and 20 above 30 and 40, with
// both fractions 0.5, give 15 and 35, hence 25.
inline int Bilinear(const std::int16_t* p, const Tap& t)
{
    const double s = (p[t.i10] * t.fx + p[t.i00] * (1.0 - t.fx)) * (1.0 - t.fy) +
                     (p[t.i11] * t.fx + p[t.i01] * (1.0 - t.fx)) * t.fy;
    // A mean of int16 values: the conversion truncates as trunc does.
    return int(s);
}

}  // namespace

std::string StripeMapMemoryText()
{
    return "Error[DLG 0608]: Memory Error for the stripe map!";
}

bool SampleStripeMap(const std::int16_t* frames, const std::int16_t* background,
                     const RmGeometry& g, const RmInfoBlock& info, const StripePath& path, int S,
                     int E, StripeMapSamples& out, bool parallel)
{
    const int L = std::max(path.length, 0);
    const int N = std::max(E - S, 0);
    out = StripeMapSamples{};
    // The map, its background row and the taps, against the memory limit
    // before anything is allocated.
    const double bytes = (double(N) + 1.0) * double(L) * 2.0 + double(L) * double(sizeof(Tap));
    // The estimate is made in double, so large N and L cannot overflow it. A negative limit counts
    // as 0, which only a path of length 0 can meet.
    bool fits = bytes <= double(std::max(GetMaxMemSizeMb(), 0)) * 1048576.0;
    std::vector<Tap> taps;
    if (fits) {
        try {
            out.back.assign(std::size_t(L), 0);
            out.map.assign(std::size_t(N) * std::size_t(L), 0);
            if (L > 0 && g.roiWidth > 0 && g.roiHeight > 0)
                taps = Taps(g, path);
        } catch (const std::bad_alloc&) {
            fits = false;
        }
    }
    if (!fits) {
        // Replacing the struct also releases whichever vector was allocated before the failure, so
        // the caller gets an empty result.
        out = StripeMapSamples{};
        msg::Report(StripeMapMemoryText());
        return false;
    }
    out.length = L;
    out.rows = N;
    out.start = S;
    // An empty path or ROI is a success: the vectors keep their zeros. The taps were not built in
    // this case, so the loops below must not be reached.
    if (L == 0 || g.roiWidth <= 0 || g.roiHeight <= 0)
        return true;
    if (background)
        for (int k = 0; k < L; ++k)
            out.back[std::size_t(k)] =
                std::int16_t(StripeBackLevel(Bilinear(background, taps[std::size_t(k)]), g, info));
    if (!frames || N == 0)
        return true;
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    // These terms are those of StripeFrameLevel, taken out of the loop for speed. A change to the
    // level formula has to be made in both places.
    const std::int64_t gain = info.inverse ? info.imageGain : -std::int64_t(info.imageGain);
    const float denom = g.averaging * 32.0f * float(g.valueScale);
    const int base = info.unsignedDisplay ? 0 : info.displayBase;
    const std::int64_t off = info.imageOffset;
    // The cache lines the taps read, relative to a frame's start: each frame
    // reads the same few hundred scattered lines, so those of a later frame
    // are fetched while this one is sampled.
    std::vector<std::size_t> lines;
    // 32 int16 values make 64 bytes, the usual cache line size. Neighbouring taps often share a
    // line, so duplicates are removed before the list is used for prefetching.
    for (const Tap& t : taps)
        for (const std::size_t i : {t.i00, t.i10, t.i01, t.i11}) lines.push_back(i / 32);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    constexpr int kAhead = 2;
#pragma omp parallel for schedule(static) if (parallel && platform::ParallelPays(N, double(L) * platform::kNsPerSampleFiltered))
    // Each pass writes only row k and reads shared data that no longer changes, so the frames can
    // run in any order without locking.
    for (int k = 0; k < N; ++k) {
        // The check keeps the prefetch address within the frames up to E - 1.
        if (k + kAhead < N) {
            const std::int16_t* ahead = frames + std::size_t(S + k + kAhead) * plane;
            for (const std::size_t line : lines) __builtin_prefetch(ahead + line * 32);
        }
        const std::int16_t* f = frames + std::size_t(S + k) * plane;
        std::int16_t* row = out.map.data() + std::size_t(k) * std::size_t(L);
        for (int p = 0; p < L; ++p) {
            const int r = Bilinear(f, taps[std::size_t(p)]);
            row[p] = rm::Wrap16(std::int64_t(base) + TruncF(float((off + r) * gain) / denom));
        }
    }
    return true;
}

// On the path (0,0), (3,4), (4,5), q = 3 lies on piece 0 and gives (1.8, 2.4), truncated to (1,
// 2); q = 5 starts piece 1 at (3, 4). A zero-length piece has equal bounds and is never chosen.
QPoint StripeMarkerPoint(const StripePath& path, int q)
{
    if (path.points.empty())
        return QPoint(-1, -1);
    if (q >= path.length || path.pieces == 0)
        return path.points.back();
    int i = 0;
    if (path.kind != 1)
        for (int k = 0; k < path.pieces; ++k)
            if (path.cumulative[std::size_t(k)] <= q && q < path.cumulative[std::size_t(k + 1)]) {
                i = k;
                break;
            }
    const QPoint a = path.points[std::size_t(i)];
    const double t = double(q - path.cumulative[std::size_t(i)]);
    return QPoint(int(a.x() + t * path.ux[std::size_t(i)]), int(a.y() + t * path.uy[std::size_t(i)]));
}

// Vertical distance on the map is path length, horizontal distance is time. With L = 200 over a
// height of 400, 100 pixels make 50 path pixels; with 1000 frames over a width of 500, 50 pixels
// make 100 frames. At 2 um per pixel and 1 ms this reads 1.00 um/ms. A span that truncates to zero
// frames gives the Error text, which avoids dividing by zero.
std::string StripeVelocityText(QPoint p1, QPoint p2, int L, int S, int E, const QRect& map,
                               float umPerPixel, float samplingTime)
{
    const int h = map.bottom() - map.top(), w = map.right() - map.left();
    const int dp = h != 0 ? std::abs((p2.y() - p1.y()) * L / h) : 0;
    const int df = w != 0 ? std::abs((E - S) * (p2.x() - p1.x()) / w) : 0;
    const float D = float(dp) * umPerPixel;
    if (df != 0) {
        const float Tm = float(df) * samplingTime;
        return text::FormatC("%.2f um/ms\r\n(%.2f um / %.2f ms)", double(D / Tm), double(D),
                             double(Tm));
    }
    return text::FormatC("Error\r\n(%.2f um / %.2f ms)", double(D), 0.0);
}

int StepStripeFrame(int value, view::control::ScrollCode code, int thumb, int frameCount)
{
    value = processing::StepScroll(value, code, thumb, 0, frameCount - 3, 10, frameCount - 12);
    // The lower bound is applied last, so with a single frame, where frameCount - 2 is -1, the
    // result is still 0.
    return std::max(0, std::min(value, frameCount - 2));
}

// With S = 10 and E = 20, moving the start to 25 gives S = E = 25, a range whose map has no rows.
void SetStripeRange(bool isStart, int value, int& S, int& E)
{
    if (isStart) {
        S = value;
        if (E <= S)
            E = S;
    } else {
        E = value;
        if (S >= E)
            S = E;
    }
}

// The caller must pass S and E as valid frame indexes, since they are not checked here. Without
// frames, only the four heading lines are returned.
std::vector<std::string> StripeCsvLines(const CRmData& data, const StripePath& path, int S,
                                        int E, float umPerPixel)
{
    const RmGeometry& g = data.m_geometry;
    const std::vector<QPoint> pts = StripeListPoints(path);
    const int W = std::max<int>(g.roiWidth, 1), H = std::max<int>(g.roiHeight, 1);
    std::vector<std::size_t> at;
    // Only the read position is clamped; the heading row further down prints the point as it was
    // given.
    for (const QPoint& p : pts) {
        const int x = std::clamp(p.x(), 0, W - 1), y = std::clamp(p.y(), 0, H - 1);
        at.push_back(std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX + x));
    }
    std::vector<std::string> lines;
    lines.push_back(text::FormatC("(%d x %d), samplingTime=%.2f ms, Length=%.2f um",
                                  int(g.roiWidth), int(g.roiHeight), double(g.samplingTime),
                                  double(float(path.length) * umPerPixel)));
    std::string no = "No.,", point = "point,", back = "Back,";
    for (std::size_t i = 0; i < pts.size(); ++i) {
        no += text::FormatC("%d,", int(i + 1));
        point += text::FormatC("(%d %d),", pts[i].x(), pts[i].y());
        back += text::FormatC("%d,", data.m_background ? int(data.m_background[at[i]]) : 0);
    }
    lines.push_back(no);
    lines.push_back(point);
    lines.push_back(back);
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    // The sign follows the same inverse flag as the display gain, but the cells hold the raw value
    // divided by the averaging.
    const float sign = data.m_info.inverse ? 1.0f : -1.0f;
    for (int f = S; f <= E && data.m_frames; ++f) {
        std::string row = text::FormatC("%.2f ms,", double(float(f) * g.samplingTime));
        for (std::size_t i = 0; i < pts.size(); ++i)
            row += text::FormatC(
                "%.2f,", double(float(data.m_frames[std::size_t(f) * plane + at[i]]) * sign /
                                g.averaging));
        lines.push_back(row);
    }
    return lines;
}

// A positive step lowers the angle: step 1 from 0 gives -5.
int StepMapRotation(int value, int step, int limit)
{
    return std::clamp(value - 5 * step, -limit, limit);
}

// Distances are negative, held in -50 .. -2; a positive step moves towards -2.
float StepMapDistance(float d, int step)
{
    d += 0.5f * float(step);
    if (d >= -2.0f)
        d = -2.0f;
    if (d <= -50.0f)
        d = -50.0f;
    return d;
}

float StepMapAspect(float a, int step)
{
    a += 0.1f * float(step);
    if (a >= 10.0f)
        a = 10.0f;
    if (a < 0.1f)
        a = 0.1f;
    return a;
}
