#include "analysis/propagation/TimeConstants.h"

#include "analysis/activation/MapColourBar.h"
#include "canvas/DibBuffer.h"
#include "kernels/PixelRowWaves.h"
#include "kernels/PixelWave.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <memory>

void TimeConstTables::Allocate(int width, int height)
{
    W = std::max(0, width);
    H = std::max(0, height);
    const std::size_t n = std::size_t(W) * std::size_t(H);
    for (auto& t : tau) t.assign(n, -1.0);
    peak.assign(n, 0);
    max.fill(0);
    min.fill(65535);
}

namespace {

// The constants from the largest signed value m, found at frame p, and the
// values after[n - 1] = V[p + n] (read only where p + n < count).
bool ConstantsAtPeak(double m, int p, const double* after, int count, int s, std::int32_t G,
                     std::int64_t tq, int start, int end, float dt, std::array<double, 3>& tau,
                     std::int32_t& peak)
{
    tau.fill(-1.0);
    if (double(tq) >= double(G) * m / 32.0)
        return false;
    const float span = float(end - start) * dt;
    for (int n = 1; n <= 3; ++n) {
        double& t = tau[std::size_t(n - 1)];
        // A reference frame beyond the last frame has no sample: no value.
        if (p + n >= count || !(m > 0))
            continue;
        const double r = s * after[n - 1] / m;
        if (r <= 0)
            continue;
        t = double(-float(n) * dt) / std::log(r);
        if (t > double(span))
            t = -1;
    }
    peak = p;
    return true;
}

}  // namespace

bool PixelTimeConstants(const double* V, int count, int s, std::int32_t G, std::int64_t tq,
                        int start, int end, float dt, std::array<double, 3>& tau,
                        std::int32_t& peak)
{
    double m = 0;
    int p = start;
    for (int k = start; k < end && k < count; ++k) {
        const double v = s * V[std::size_t(k)];
        if (v >= m)
            m = v, p = k;
    }
    double after[3] = {};
    for (int n = 1; n <= 3; ++n)
        if (p + n < count)
            after[n - 1] = V[std::size_t(p + n)];
    return ConstantsAtPeak(m, p, after, count, s, G, tq, start, end, dt, tau, peak);
}

bool PixelTimeConstants(const std::vector<double>& V, int s, std::int32_t G, std::int64_t tq,
                        int start, int end, float dt, std::array<double, 3>& tau,
                        std::int32_t& peak)
{
    return PixelTimeConstants(V.data(), int(V.size()), s, G, tq, start, end, dt, tau, peak);
}

namespace {

// The per-pixel state of the peak search over one row's waves taken frame by
// frame: the largest signed value, its frame (the last of equal values, as
// the scan of one series finds it) and the three values after it.
struct RowPeaks {
    // The frame as a double, so that every lane of the loop below is a double.
    std::vector<double> m, p, a1, a2, a3;

    void Reset(int W, int start)
    {
        const std::size_t n = std::size_t(W);
        m.assign(n, 0.0);
        a1.assign(n, 0.0);
        a2.assign(n, 0.0);
        a3.assign(n, 0.0);
        p.assign(n, double(start));
    }

    // Frames k0 .. k1 - 1 (vals[(k - k0) W + x]); the search covers frames
    // start .. last - 1. Every lane loads, selects and stores (no branch, and
    // comparisons that raise no floating-point trap), so the loops run on
    // vector lanes; the values are those of the scalar search.
    __attribute__((optimize("no-trapping-math"))) void Take(int k0, int k1, const double* vals,
                                                            int W, int s, int start, int last)
    {
        double* __restrict M = m.data();
        double* __restrict P = p.data();
        double* __restrict A1 = a1.data();
        double* __restrict A2 = a2.data();
        double* __restrict A3 = a3.data();
        const double sign = s;
        for (int k = k0; k < k1; ++k) {
            const double* __restrict v = vals + std::size_t(k - k0) * std::size_t(W);
            const double frame = k;
            const bool searched = k >= start && k < last;
            if (searched) {
#pragma omp simd
                for (int x = 0; x < W; ++x) {
                    const double vx = v[x], mx = M[x];
                    const double sv = sign * vx;
                    const bool up = sv >= mx;
                    const double px = up ? frame : P[x];
                    const double d = frame - px;
                    const double b1 = A1[x], b2 = A2[x], b3 = A3[x];
                    M[x] = up ? sv : mx;
                    P[x] = px;
                    A1[x] = d == 1.0 ? vx : b1;
                    A2[x] = d == 2.0 ? vx : b2;
                    A3[x] = d == 3.0 ? vx : b3;
                }
            } else {
#pragma omp simd
                for (int x = 0; x < W; ++x) {
                    const double vx = v[x];
                    const double d = frame - P[x];
                    const double b1 = A1[x], b2 = A2[x], b3 = A3[x];
                    A1[x] = d == 1.0 ? vx : b1;
                    A2[x] = d == 2.0 ? vx : b2;
                    A3[x] = d == 3.0 ? vx : b3;
                }
            }
        }
    }
};

}  // namespace

void ComputeTimeConstants(const std::int16_t* frames, const std::int16_t* background,
                          const RmGeometry& g, const RmInfoBlock& display, const RmInfoBlock& live,
                          TimeConstTables& t)
{
    if (t.W != g.roiWidth || t.H != g.roiHeight)
        t.Allocate(g.roiWidth, g.roiHeight);
    const int s = live.inverse ? 1 : -1;
    const std::int32_t G = display.waveGain;
    const int start = live.startFrame;
    const int end = live.endFrame;
    const float dt = g.samplingTime;
    // Without an image gain no pixel has a valid signal (no division by zero).
    const bool anyValid = live.imageGain != 0 && frames;
    const std::int64_t tq = anyValid ? std::int64_t(display.threshold) * G / live.imageGain : 0;
    const auto store = [&](std::size_t i, const std::array<double, 3>& tau) {
        for (int n = 0; n < 3; ++n) t.tau[std::size_t(n)][i] = tau[std::size_t(n)];
    };
    const pixelwave::PixelWaveSettings settings = pixelwave::PixelWaveSettings::From(display, g);
    if (anyValid && t.W > 0 && t.H > 0 && g.frameCount > 0 &&
        pixelwave::RowWise(settings, t.W, t.H)) {
        // The waves a pixel row at a time, taken frame by frame. A pixel's
        // wave is the canvas's point wave there, its point pulled in by the
        // averaging radius (on the border too): with radius r > 0, pixel
        // (x, y) reads the wave of (x, y) held to r .. W - 1 - r, r .. H - 1 - r.
        std::vector<double> unused;
        const PixelRowWaves rows(frames, background, g, display, unused);
        const int r = rows.Radius();
        const int W = t.W, H = t.H, count = g.frameCount;
        const int last = std::min(end, count);
        const auto held = [&](int v, int n) { return r > 0 ? std::clamp(v, r, n - 1 - r) : v; };
        platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(H) * W, count * platform::kNsPerSampleFiltered))
        {
            std::unique_ptr<PixelRowWaves::Reader> reader;
            RowPeaks peaks;
            guard.Run([&] { reader = std::make_unique<PixelRowWaves::Reader>(rows); });
            int searched = -1;  // the wave row the peaks belong to
#pragma omp for schedule(dynamic, 8)
            for (int y = 0; y < H; ++y) guard.Run([&] {
                const int wy = held(y, H);
                if (wy != searched) {
                    peaks.Reset(W, start);
                    reader->Blocks(wy, [&](int k0, int k1, const double* vals) {
                        peaks.Take(k0, k1, vals, W, s, start, last);
                    });
                    searched = wy;
                }
                for (int x = 0; x < W; ++x) {
                    const std::size_t i = std::size_t(y) * std::size_t(W) + std::size_t(x);
                    const std::size_t c = std::size_t(held(x, W));
                    const double after[3] = {peaks.a1[c], peaks.a2[c], peaks.a3[c]};
                    std::array<double, 3> tau;
                    ConstantsAtPeak(peaks.m[c], int(peaks.p[c]), after, count, s, G, tq, start,
                                    end, dt, tau, t.peak[i]);
                    store(i, tau);
                }
            });
        }
        guard.Rethrow();
    } else {
        // One wave per pixel, at the pixel pulled in by the averaging radius.
        const wavefilters::FrameSource src = wavefilters::FrameSource::FromGeometry(frames, g);
        const int count = g.frameCount;
        platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(t.H) * t.W, count * platform::kNsPerSampleFiltered))
        {
            std::vector<double> V;
            guard.Run([&] { V.resize(std::size_t(std::max(count, 0))); });
#pragma omp for schedule(dynamic)
            for (int r = 0; r < t.H; ++r) guard.Run([&] {
                for (int c = 0; c < t.W; ++c) {
                    const std::size_t i = std::size_t(r) * std::size_t(t.W) + std::size_t(c);
                    std::array<double, 3> tau{-1.0, -1.0, -1.0};
                    if (anyValid) {
                        const QPoint p = pixelwave::MovedPoint(settings, t.W, t.H, QPoint(c, r));
                        pixelwave::ComputePoint(src, background, settings, p, V.data(), count);
                        PixelTimeConstants(V.data(), count, s, G, tq, start, end, dt, tau,
                                           t.peak[i]);
                    }
                    store(i, tau);
                }
            });
        }
        guard.Rethrow();
    }
    t.max.fill(0);
    t.min.fill(65535);
    for (int n = 0; n < 3; ++n)
        for (double v : t.tau[std::size_t(n)])
            if (v > 0) {
                t.max[std::size_t(n)] = std::max(t.max[std::size_t(n)], v);
                t.min[std::size_t(n)] = std::min(t.min[std::size_t(n)], v);
            }
}

int TimeConstBackgroundGrey(std::int64_t b, const RmInfoBlock& live, const RmGeometry& g)
{
    // Integer divisions truncating toward zero; a scale of 0 saturates.
    const double q =
        double((b + live.monitorOffset) * live.monitorGain) / (double(g.valueScale) * 64.0);
    const std::int32_t grey = TruncD(q) / 10;
    return grey > 254 ? 255 : (grey < 0 ? 0 : grey);
}

namespace {

// The colour index of a value (-inf counts as -1).
inline int Index(double v, double mn, double step)
{
    const int k = TruncD((v - mn) / step);
    return k < 0 ? 0 : (k > 255 ? 255 : k);
}

inline double Finite(double v)
{
    return std::isfinite(v) ? v : -1.0;
}

}  // namespace

void RenderTimeConstMap(const std::vector<double>& map, double mx, double mn,
                        const std::int16_t* background, const RmGeometry& g,
                        const RmInfoBlock& live, int zoom, bool colour, const ColorTable& palette,
                        DibBuffer& out)
{
    const int W = g.roiWidth, H = g.roiHeight;
    zoom = std::clamp(zoom, 1, 4);
    out.Resize(zoom * W, zoom * H);
    if (W <= 0 || H <= 0 || map.size() < std::size_t(W) * std::size_t(H))
        return;
    const double step = (mx - mn) * 0.00390625;
    const auto bg = [&](int r, int c) -> std::int64_t {
        return background ? background[std::size_t(g.roiY + r) * std::size_t(g.width) +
                                       std::size_t(g.roiX + c)]
                          : 0;
    };
    const auto value = [&](int r, int c) { return Finite(map[std::size_t(r) * W + c]); };
    const int PW = zoom * W, PH = zoom * H;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(PH, PW * 16 * platform::kNsPerSampleMoved))
    for (int Y = 0; Y < PH; ++Y) {
        std::uint8_t* row = out.Row(PH - 1 - Y);
        for (int X = 0; X < PW; ++X) {
            std::uint8_t* px = row + std::size_t(X) * 3;
            if (zoom == 1) {
                const double v = value(Y, X);
                if (v == 0) {
                    px[0] = px[1] = px[2] =
                        std::uint8_t(TimeConstBackgroundGrey(bg(Y, X), live, g));
                } else {
                    PutMapColour(px, Index(v, mn, step), colour, palette);
                }
                continue;
            }
            const int c0 = X / zoom, r0 = Y / zoom;
            double v, b;
            if (c0 + 1 <= W - 1 && r0 + 1 <= H - 1) {
                const double fx = double(X % zoom) / zoom, fy = double(Y % zoom) / zoom;
                const double w00 = (1 - fx) * (1 - fy), w01 = fx * (1 - fy);
                const double w10 = (1 - fx) * fy, w11 = fx * fy;
                v = w00 * value(r0, c0) + w01 * value(r0, c0 + 1) + w10 * value(r0 + 1, c0) +
                    w11 * value(r0 + 1, c0 + 1);
                b = w00 * double(bg(r0, c0)) + w01 * double(bg(r0, c0 + 1)) +
                    w10 * double(bg(r0 + 1, c0)) + w11 * double(bg(r0 + 1, c0 + 1));
            } else {
                // At the ROI's edges: the nearest pixel (position rounded half up, clamped).
                const int c = std::min(W - 1, (2 * X + zoom) / (2 * zoom));
                const int r = std::min(H - 1, (2 * Y + zoom) / (2 * zoom));
                v = value(r, c);
                b = double(bg(r, c));
            }
            if (v == 0 || v < mn)
                px[0] = px[1] = px[2] = std::uint8_t(TimeConstBackgroundGrey(TruncD(b), live, g));
            else
                PutMapColour(px, Index(v, mn, step), colour, palette);
        }
    }
}

std::vector<std::string> TimeConstMapCsvLines(const std::vector<double>& map, int W, int H)
{
    std::vector<std::string> lines;
    lines.reserve(std::size_t(std::max(0, H)));
    for (int r = 0; r < H; ++r) {
        std::string line;
        for (int c = 0; c < W; ++c)
            line += text::FormatC("%.3f,", map[std::size_t(r) * std::size_t(W) + std::size_t(c)]);
        lines.push_back(line);
    }
    return lines;
}
