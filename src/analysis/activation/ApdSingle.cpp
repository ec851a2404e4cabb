/*
 * Computes single-beat activation, repolarisation and duration maps from the pixel waves of one
 * measurement, and the values derived from them. The tables struct carries the state between
 * steps: it is allocated first, then the valid mask is built, then the dV/dt frames and the maps
 * are filled by one shared row-wise pass, separately or together. Detection must come before the
 * maps when a dV/dt rule sets the activation. Manual corrections then overwrite the maps in place,
 * and the data and colour ranges are refreshed after either step. In the frame tables -1 means
 * that there is no value.
 */
#include "analysis/activation/ApdSingle.h"

#include "kernels/DisplayLevel.h"
#include "kernels/PixelRowWaves.h"
#include "canvas/SmoothDirectional3x3.h"
#include "data/CRmData.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A nonzero inverse flag makes the largest value the peak; otherwise the peak is the smallest
// value, and each comparison below is mirrored.
bool Upward(const RmInfoBlock& info) { return info.inverse != 0; }

// The frame range a .. e of the record, kept within the frames.
void Range(const RmInfoBlock& info, int T, int& a, int& e)
{
    a = std::clamp<int>(info.startFrame, 0, std::max(T - 1, 0));
    e = std::clamp<int>(info.endFrame, 0, std::max(T - 1, 0));
}

// Takes the data ranges over the inner area, leaving out a border of spatialRadius pixels. A pixel
// there with a negative duration also loses its activation and repolarisation, so the three maps
// agree on which pixels count.
void Ranges(const CRmData& d, ApdSingleTables& t, bool keepColour)
{
    int a = 0, e = 0;
    Range(d.m_info, t.T, a, e);
    const int r = std::max(0, d.m_info.spatialRadius);
    // The minimum starts at the end frame and the maximum at 0. If no pixel counts, the data range
    // therefore stays at min = e and max = 0.
    ApdRange apd{e, 0, 0, 0}, act{e, 0, 0, 0}, rep{e, 0, 0, 0};
    for (int y = r; y < t.H - r; ++y)
        for (int x = r; x < t.W - r; ++x) {
            const std::size_t i = t.Index(x, y);
            if (t.apd[i] < 0) {
                t.activation[i] = -1;
                t.repol[i] = -1;
                continue;
            }
            apd.dataMax = std::max(apd.dataMax, t.apd[i]);
            apd.dataMin = std::min(apd.dataMin, t.apd[i]);
            act.dataMax = std::max(act.dataMax, t.activation[i]);
            act.dataMin = std::min(act.dataMin, t.activation[i]);
            rep.dataMax = std::max(rep.dataMax, t.repol[i]);
            rep.dataMin = std::min(rep.dataMin, t.repol[i]);
        }
    auto set = [&](ApdRange& out, const ApdRange& in) {
        // Keeping the colours can only narrow them: a colour range of 20 to 80 becomes 30 to 70
        // for data of 30 to 70, but stays 20 to 80 for data of 10 to 90.
        if (keepColour) {
            out.colorMax = std::min(out.colorMax, in.dataMax);
            out.colorMin = std::max(out.colorMin, in.dataMin);
        } else {
            out.colorMax = in.dataMax;
            out.colorMin = in.dataMin;
        }
        out.dataMax = in.dataMax;
        out.dataMin = in.dataMin;
    };
    set(t.apdRange, apd);
    set(t.activationRange, act);
    set(t.repolRange, rep);
}

}  // namespace

// Must run before the other steps, which index the tables by W and H without resizing them, the
// mask excepted. Negative region sizes become 0 and give empty tables.
void ApdSingleTables::Allocate(const CRmData& d)
{
    W = std::max<int>(0, d.m_geometry.roiWidth);
    H = std::max<int>(0, d.m_geometry.roiHeight);
    T = d.m_geometry.frameCount;
    const std::size_t n = std::size_t(W) * std::size_t(H);
    validMask.assign(n, 0);
    for (auto* v : {&maxDvdtFrame, &halfDvdtFrame, &activation, &repol, &apd, &manualActivation,
                    &manualRepol})
        v->assign(n, -1);
    apdRange = activationRange = repolRange = ApdRange{};
}

// Finds the peak within a .. e, then the resting level, then the half-amplitude frame, which needs
// both. The manual baseline window may lie outside a .. e. Callers need a <= e, since otherwise
// the scan sees no frame and the start values of hi and lo remain.
PeakAndBaseline FindPeakAndBaseline(const double* v, int T, int a, int e, bool upward,
                                    const ApdSingleSettings& s)
{
    PeakAndBaseline r;
    if (T <= 0)
        return r;
    a = std::clamp(a, 0, T - 1);
    e = std::clamp(e, 0, T - 1);
    double hi = -2147483648.0, lo = 2147483647.0;
    int hiAt = a, loAt = a;
    for (int k = a; k <= e; ++k) {
        // The strict comparison keeps the earliest of several equal extremes.
        if (v[k] > hi) {
            hi = v[k];
            hiAt = k;
        }
        if (v[k] < lo) {
            lo = v[k];
            loAt = k;
        }
    }
    r.peak = upward ? hi : lo;
    r.peakFrame = upward ? hiAt : loAt;
    if (!s.manualBaseline) {
        r.rest = upward ? lo : hi;
    } else {
        int b0 = std::clamp(s.baselineStart, 0, T - 1), b1 = std::clamp(s.baselineEnd, 0, T - 1);
        if (b0 > b1)
            std::swap(b0, b1);
        if (s.baselineMean) {
            // The running sum is truncated after every addition.
            std::int64_t sum = 0;
            // Both the sum and the division drop fractions: three values of 1.5 give sums of 1, 2
            // and 3, and so a resting level of 1.
            for (int k = b0; k <= b1; ++k)
                sum = std::int64_t(std::trunc(double(sum) + v[k]));
            r.rest = double(sum / (b1 - b0 + 1));
        } else {
            // Takes the value in the window farthest from the peak's side: the smallest for an
            // upward wave, the largest for a downward one.
            double m = upward ? 2147483647.0 : -2147483648.0;
            for (int k = b0; k <= b1; ++k)
                m = upward ? std::min(m, v[k]) : std::max(m, v[k]);
            r.rest = m;
        }
    }
    // A rest of 10 and a peak of 110 give 60. The search runs backwards from the peak, so it finds
    // the crossing nearest to it; with no crossing down to frame a, halfFrame stays 0.
    const double h = (r.rest + r.peak) / 2;
    r.halfFrame = 0;
    if (r.peakFrame >= a) {
        for (int k = r.peakFrame; k >= a; --k) {
            if (upward ? v[k] <= h : v[k] >= h) {
                r.halfFrame = k;
                break;
            }
        }
    }
    return r;
}

void BuildValidMask(const CRmData& d, ApdSingleTables& t) { ApdThresholdMask(d, t.W, t.H, true, t.validMask); }

void ApdThresholdMask(const CRmData& d, int W, int H, bool negativeSide, std::vector<std::int16_t>& mask)
{
    const RmGeometry& g = d.m_geometry;
    const RmInfoBlock& info = d.m_info;
    mask.assign(std::size_t(std::max(W, 0)) * std::size_t(std::max(H, 0)), 0);
    const int T = g.frameCount;
    // The mask is already all zeros here, so a measurement without frames, or a region larger than
    // the measurement's own, leaves no pixel valid.
    if (!d.m_frames || T <= 0 || W > g.roiWidth || H > g.roiHeight)
        return;
    const int frame = std::clamp(info.frameCursors[0], 0, T - 1);
    // The frame offset is widened before multiplying, because frame times height times width can
    // exceed an int in a long recording.
    const std::int16_t* f = d.m_frames + std::ptrdiff_t(frame) * g.height * g.width;
    auto raw = [&](int x, int y) { return int(f[std::ptrdiff_t(g.roiY + y) * g.width + g.roiX + x]); };
    const DisplayLevel level = DisplayLevel::Make(info, g);
    const std::int64_t base = info.displayBase;
    // The level is the threshold plus a tenth of pseudoColor, cut to a whole number: threshold 3
    // and pseudoColor 25 give 55 / 10 = 5.
    const int m = (int(info.pseudoColor) + 10 * info.threshold) / 10;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int v = raw(x, y);
            // Smoothing needs all eight neighbours within the region, so pixels on its edge keep
            // their raw value.
            if (x > 0 && y > 0 && x < W - 1 && y < H - 1 && info.filterMode != 1)
                v = SmoothDirectional3x3(raw(x - 1, y - 1), raw(x, y - 1), raw(x + 1, y - 1),
                                         raw(x - 1, y), v, raw(x + 1, y), raw(x - 1, y + 1),
                                         raw(x, y + 1), raw(x + 1, y + 1));
            const std::int64_t disp = level.Level(v);
            const bool pass = disp >= base + m || (negativeSide && !info.eliminateNeg && disp <= base - m);
            mask[std::size_t(y) * W + x] = pass ? 1 : 0;
        }
}

namespace {

// Step C of one pixel's wave v: the frame of the largest derivative (in the
// wave's direction) and the frame where it last was below half of it. D is
// work space of T values.
void DvdtFramesOfPixel(const double* v, int T, int a, int e, bool up, std::vector<double>& D, std::int32_t& maxFrame,
                       std::int32_t& halfFrame)
{
    // Central difference over two frames. The first and last frame of the recording lack a
    // neighbour and get 0; at a and e the neighbour outside the range is still read.
    for (int k = a; k <= e; ++k)
        D[std::size_t(k)] = (k == 0 || k == T - 1) ? 0.0 : (v[k + 1] - v[k - 1]) * 0.5;
    int k0 = -1;
    // An upward wave must beat 0, so one that never rises in the range keeps -1 for both frames.
    double best = up ? 0.0 : 2147483647.0;
    for (int k = a; k <= e; ++k)
        if (up ? D[std::size_t(k)] > best : D[std::size_t(k)] < best) {
            best = D[std::size_t(k)];
            k0 = k;
        }
    int half = -1;
    // With a = 0 and derivatives 0, 1, 2, 5, 8 the largest is at frame 4 and half of it is 4;
    // going back, 5 is not below 4 but 2 is, so the half frame is 2. If none is below, the half
    // frame is a. A maximum at a itself has no earlier frame and leaves -1.
    if (k0 != -1 && k0 != a) {
        half = a;
        const double h = D[std::size_t(k0)] / 2;
        for (int k = k0 - 1; k >= a; --k)
            if (up ? D[std::size_t(k)] < h : D[std::size_t(k)] > h) {
                half = k;
                break;
            }
    }
    maxFrame = k0;
    halfFrame = half;
}

// Steps D and F of pixel i from its wave v.
void MapsOfPixel(const double* v, std::size_t i, int T, int a, int e, int sa, int se, bool up, int N,
                 const ApdSingleSettings& s, ApdSingleTables& t)
{
    const PeakAndBaseline pb = FindPeakAndBaseline(v, T, a, e, up, s);
    // The level left after N percent of the way back to rest: with N = 90, peak 110 and rest 10 it
    // is 20.
    const double L = (100 - N) * (pb.peak - pb.rest) / 100 + pb.rest;
    int q = -1;
    // Starts at the peak, so the upstroke cannot match. The search ends at the snapshot's end
    // frame, not the live one; a wave that has not recovered by then, or peaks after it, leaves
    // all three maps at -1.
    for (int k = pb.peakFrame; k <= se; ++k)
        if (up ? v[k] <= L : v[k] >= L) {
            q = k;
            break;
        }
    if (q < 0)
        return;
    t.repol[i] = q;
    int act = -1;
    switch (s.activationMode) {
        case kApdMaxDvdt:
        case kApdHalfDvdt: {
            const int u = s.activationMode == kApdMaxDvdt ? t.maxDvdtFrame[i] : t.halfDvdtFrame[i];
            // This also catches the -1 of a pixel without a dV/dt frame, as sa is at least 0. The
            // repolarisation written above is then taken back by Ranges, because the duration
            // stays -1.
            if (u < sa || u > se)
                return;
            // Activation may not come after the peak, which keeps the duration from becoming
            // negative.
            act = std::min(u, pb.peakFrame);
            break;
        }
        case kApdHalfAmplitude: act = pb.halfFrame; break;
        default: act = pb.peakFrame; break;
    }
    t.activation[i] = act;
    t.apd[i] = q - act >= 0 ? q - act : -1;
}

// One pass over the pixel waves, made a region row at a time and used while
// they are in the cache (settings without row sums compute them all first):
// step C at every valid pixel (detect), then steps D and F at the valid
// pixels of the inner area (maps). Each pixel reads only its own wave and
// its own dV/dt frames, so the pass gives what the two steps give apart.
void ApdPass(const CRmData& d, const RmInfoBlock& snapshot, const ApdSingleSettings& s, ApdSingleTables& t,
             bool detect, bool maps)
{
    // maps is switched off below when the frame range is empty, but the ranges must still be
    // refreshed for the cleared tables, so the request is remembered here.
    const bool wantMaps = maps;
    // Tables are cleared before the check for frames, so a measurement without data does not keep
    // results from an earlier run.
    if (detect) {
        std::fill(t.maxDvdtFrame.begin(), t.maxDvdtFrame.end(), -1);
        std::fill(t.halfDvdtFrame.begin(), t.halfDvdtFrame.end(), -1);
    }
    if (maps)
        for (auto* v : {&t.activation, &t.repol, &t.apd, &t.manualActivation, &t.manualRepol})
            std::fill(v->begin(), v->end(), -1);
    if (d.m_frames && t.T > 0) {
        int a = 0, e = 0;
        Range(d.m_info, t.T, a, e);
        int sa = 0, se = 0;
        Range(snapshot, t.T, sa, se);
        const bool up = Upward(d.m_info);
        const int r = std::max(0, d.m_info.spatialRadius);
        const int N = std::clamp(s.repolPercent, 1, 100);
        maps = maps && a <= e;
        if (detect || maps) {
            std::vector<double> store;
            const PixelRowWaves rows(d.m_frames, d.m_background, d.m_geometry, d.m_info, store);
            const int T = t.T, W = t.W, H = t.H;
            platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(H) * W, T * platform::kNsPerSampleFiltered))
            {
                // The reader and the derivative work space belong to one thread each, as both are
                // reused from row to row.
                std::unique_ptr<PixelRowWaves::Reader> reader;
                std::vector<double> D;
                // An exception may not leave an OpenMP region, so the allocations and the row work
                // run through the guard, and Rethrow is called once the threads have joined.
                guard.Run([&] {
                    reader = std::make_unique<PixelRowWaves::Reader>(rows);
                    D.assign(std::size_t(T), 0.0);
                });
#pragma omp for schedule(dynamic, 2)
                // Each row writes only its own pixels of the tables, so the threads need no lock.
                for (int y = 0; y < H; ++y) guard.Run([&] {
                    const bool innerRow = y >= r && y < H - r;
                    if (!detect && !innerRow)
                        return;
                    const double* row = nullptr;
                    for (int x = 0; x < W; ++x) {
                        const std::size_t i = t.Index(x, y);
                        const bool inner = innerRow && x >= r && x < W - r;
                        if (!t.validMask[i] || (!detect && !inner))
                            continue;
                        // The row is fetched at its first needed pixel, so a row without valid
                        // pixels costs no wave computation.
                        if (!row)
                            row = reader->Row(y);
                        const double* v = row + std::size_t(x) * std::size_t(T);
                        // Detection must come first for each pixel, because the dV/dt rules in
                        // MapsOfPixel read the frames stored here.
                        if (detect)
                            DvdtFramesOfPixel(v, T, a, e, up, D, t.maxDvdtFrame[i], t.halfDvdtFrame[i]);
                        if (maps && inner)
                            MapsOfPixel(v, i, T, a, e, sa, se, up, N, s, t);
                    }
                });
            }
            guard.Rethrow();
        }
    }
    // Fresh maps reset the colour ranges to the data ranges, dropping earlier colour adjustments.
    if (wantMaps)
        Ranges(d, t, false);
}

}  // namespace

// Needs the valid mask. The default settings and the live record only fill parameters that
// detection does not use; maps and ranges stay untouched.
void DetectDvdtFrames(const CRmData& d, ApdSingleTables& t) { ApdPass(d, d.m_info, ApdSingleSettings{}, t, true, false); }

// With a dV/dt rule the frames must already be in the tables; where they are -1 the pixel gets no
// activation.
void ComputeApdMaps(const CRmData& d, const RmInfoBlock& snapshot, const ApdSingleSettings& s,
                    ApdSingleTables& t)
{
    ApdPass(d, snapshot, s, t, false, true);
}

void DetectDvdtAndComputeApdMaps(const CRmData& d, const RmInfoBlock& snapshot, const ApdSingleSettings& s,
                                 ApdSingleTables& t)
{
    ApdPass(d, snapshot, s, t, true, true);
}

// Overwrites the computed maps, so going back needs ComputeApdMaps, which also clears the manual
// tables. A manual activation of 50 with a repolarisation of 40 gives -10, and Ranges then clears
// that pixel if it lies in the inner area.
void ApplyManualCorrections(const CRmData& d, ApdSingleTables& t)
{
    for (std::size_t i = 0; i < t.apd.size(); ++i) {
        const bool ma = t.manualActivation[i] != -1, mr = t.manualRepol[i] != -1;
        if (ma)
            t.activation[i] = t.manualActivation[i];
        if (mr)
            t.repol[i] = t.manualRepol[i];
        if (ma || mr)
            t.apd[i] = t.repol[i] - t.activation[i];
    }
    Ranges(d, t, true);
}

void AdjustApdColorRange(ApdSingleTables& t, ApdRangeEnd which, int d)
{
    switch (which) {
        case ApdRangeEnd::ActivationMax:
        case ApdRangeEnd::RepolMax: {
            ApdRange& r = which == ApdRangeEnd::ActivationMax ? t.activationRange : t.repolRange;
            // The outer max wins, so the ends cannot cross: with colours 20 to 80 and dataMax 85,
            // a step of +10 stops at 85 and a step of -100 stops at 20.
            r.colorMax = std::max(std::min(r.colorMax + d, r.dataMax), r.colorMin);
            break;
        }
        case ApdRangeEnd::ActivationMin:
        case ApdRangeEnd::RepolMin: {
            ApdRange& r = which == ApdRangeEnd::ActivationMin ? t.activationRange : t.repolRange;
            r.colorMin = std::min(std::max(r.colorMin + d, r.dataMin), r.colorMax);
            break;
        }
        case ApdRangeEnd::ApdMax:
            // The duration colours are held only by their other end, not by the data: 80 moved by
            // +10 becomes 90 even if the data ends at 85.
            t.apdRange.colorMax = std::max(t.apdRange.colorMax + d, t.apdRange.colorMin);
            break;
        case ApdRangeEnd::ApdMin:
            t.apdRange.colorMin = std::min(t.apdRange.colorMin + d, t.apdRange.colorMax);
            break;
    }
}

ConductionVelocity ComputeConductionVelocity(const ApdSingleTables& t, int x0, int y0, int x1,
                                             int y1, float fovX, float fovY, float samplingTime)
{
    ConductionVelocity cv;
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < t.W && y < t.H; };
    // Pixel steps are scaled by field of view per pixel: 30 pixels with fovX 10 and W 100 are 3
    // mm. With a delay of 5 frames at 0.5 ms each, that gives 1.20 mm/ms.
    const float dx = float(x1 - x0) * fovX / float(t.W);
    const float dy = float(y1 - y0) * fovY / float(t.H);
    const float dist = std::sqrt(dx * dx + dy * dy);
    const int a0 = inside(x0, y0) ? t.activation[t.Index(x0, y0)] : -1;
    const int a1 = inside(x1, y1) ? t.activation[t.Index(x1, y1)] : -1;
    // A point outside the region counts as having no activation. This also covers W or H of 0,
    // where the scaled distance is meaningless but never used.
    if (a0 < 0 || a1 < 0) {
        cv.velocity = "ERR: Invalid value";
        return cv;
    }
    // The sign is kept: if the second point activates first, both velocity and time are negative.
    // Equal frames give the error text for the velocity, but still a time of 0.00 ms.
    const int dt = a1 - a0;
    if (dt == 0)
        cv.velocity = "ERR: divided by zero";
    else
        cv.velocity = text::FormatC("= %.2fmm/ms", double(dist / (float(dt) * samplingTime)));
    cv.time = text::FormatC("time = %.2f ms", double(float(dt) * samplingTime));
    return cv;
}
