/*
 * Derives a conduction velocity map from the frame at which each ROI pixel activates.
 * FindActivationFrames sizes the tables and finds peak and half-amplitude frames; ComputeVectors
 * then drops weak pixels, picks one of the two frames as the activation and calls
 * ComputeVelocityVectors, which turns frame differences between neighbours into speed and angle.
 * All steps share one CvTables, so they must run in that order. An activation of -1 marks a
 * dropped pixel throughout, also in the CSV lines.
 */
#include "analysis/propagation/ConductionVelocity.h"

#include "data/CheckedStore.h"
#include "data/RmRecords.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

void CvTables::Allocate(int width, int height)
{
    W = std::max(0, width);
    H = std::max(0, height);
    // assign overwrites every element, so nothing of an earlier run survives; the later steps rely
    // on these zeros for border pixels and empty frame ranges.
    const std::size_t n = std::size_t(W) * std::size_t(H);
    peak.assign(n, 0);
    half.assign(n, 0);
    activation.assign(n, 0);
    speed.assign(n, 0.0);
    angle.assign(n, 0.0);
    maxSpeed = 0;
}

namespace {

// Peak and half-amplitude frames of a band of `rows` ROI rows (pixel i of
// the band is row i / W, column i % W), walking the frames in order so that
// every read is a run of one frame row and the per-pixel state stays in the
// cache. The same comparisons in the same frame order as a scan of each
// pixel's series: the first maximum, the first frame above the level.
template <bool Negate>
void ActivationBand(const std::int16_t* first, std::size_t plane, std::size_t stride, int W,
                    int rows, int start, int end, std::int16_t* mx, std::int16_t* mn,
                    std::uint16_t* peak, std::uint16_t* half, std::int16_t* level)
{
    // The sign is applied in 16 bits: -32768 stays -32768.
    const auto value = [](std::int16_t p) {
        return Negate ? std::int16_t(std::uint16_t(0) - std::uint16_t(p)) : p;
    };
    // k is an absolute frame number, while first already points into frame start at the band's
    // first ROI pixel, hence k - start.
    const auto rowAt = [&](int k, int j) {
        return first + std::size_t(k - start) * plane + std::size_t(j) * stride;
    };
    // Frames read a few ahead: each frame row lies in another page.
    const auto prefetch = [&](int k) {
        if (k > end)
            return;
        // 32 samples of 16 bits are 64 bytes, the usual cache line, so each line is requested
        // once.
        for (int j = 0; j < rows; ++j)
            for (int c = 0; c < W; c += 32) __builtin_prefetch(rowAt(k, j) + c);
    };
    constexpr int kAhead = 6;
    // The start frame seeds both extremes and the peak, so the scan below begins one frame later.
    for (int j = 0; j < rows; ++j) {
        const std::int16_t* p = rowAt(start, j);
        std::int16_t* a = mx + std::size_t(j) * W;
        std::int16_t* b = mn + std::size_t(j) * W;
        std::uint16_t* q = peak + std::size_t(j) * W;
        for (int c = 0; c < W; ++c) {
            a[c] = b[c] = value(p[c]);
            q[c] = std::uint16_t(start);
        }
    }
    for (int k = start + 1; k <= end; ++k) {
        prefetch(k + kAhead);
        const std::uint16_t kk = std::uint16_t(k);
        for (int j = 0; j < rows; ++j) {
            const std::int16_t* p = rowAt(k, j);
            std::int16_t* a = mx + std::size_t(j) * W;
            std::int16_t* b = mn + std::size_t(j) * W;
            std::uint16_t* q = peak + std::size_t(j) * W;
#pragma omp simd
            // Selections instead of branches let the loop run on vectors. The strict comparison
            // keeps the earliest frame when the maximum occurs more than once.
            for (int c = 0; c < W; ++c) {
                const std::int16_t x = value(p[c]);
                const bool above = x > a[c];
                a[c] = above ? x : a[c];
                q[c] = above ? kk : q[c];
                b[c] = x < b[c] ? x : b[c];
            }
        }
    }
    const int n = rows * W;
    // Halfway between the extremes, worked out in int because the difference can reach 65535. With
    // a minimum of -100 and a maximum of 201, 301 / 2 gives 150 and the level is 50.
    for (int i = 0; i < n; ++i)
        level[i] = std::int16_t(int(mn[i]) + (int(mx[i]) - int(mn[i])) / 2);
    // Frame numbers fit 16 bits (at most 65535 frames): 65535 marks "not yet".
    constexpr std::uint16_t kNone = 65535;
    std::fill(half, half + n, kNone);
    // Counts the pixels still without a half frame, so the walk stops as soon as the whole band is
    // settled.
    int left = n;
    for (int k = start; k <= end && left > 0; ++k) {
        prefetch(k + kAhead);
        const std::uint16_t kk = std::uint16_t(k);
        for (int j = 0; j < rows; ++j) {
            const std::int16_t* p = rowAt(k, j);
            const std::int16_t* l = level + std::size_t(j) * W;
            std::uint16_t* h = half + std::size_t(j) * W;
            int found = 0;
#pragma omp simd reduction(+ : found)
            for (int c = 0; c < W; ++c) {
                // The search begins at the start frame, so a pixel already above its level there
                // gets that frame, even if its peak comes much later.
                const bool hit = h[c] == kNone && value(p[c]) > l[c];
                h[c] = hit ? kk : h[c];
                found += hit ? 1 : 0;
            }
            left -= found;
        }
    }
    // Only a pixel that is constant over the range never exceeds its level; its half frame becomes
    // 0.
    for (int i = 0; i < n; ++i)
        if (half[i] == kNone)
            half[i] = 0;
}

}  // namespace

void FindActivationFrames(const std::int16_t* frames, const RmGeometry& g,
                          const RmInfoBlock& display, CvTables& t)
{
    t.Allocate(g.roiWidth, g.roiHeight);
    const int start = display.startFrame;
    const int end = std::min<int>(display.endFrame, int(g.frameCount) - 1);
    if (!frames || start > end || t.W <= 0 || t.H <= 0)
        return;  // empty range: peak and half frames stay 0
    // Without the inverse flag the samples are negated, so a downward deflection is searched as a
    // maximum. ComputeVectors flips the gain by the same flag; the two must agree.
    const bool negate = !display.inverse;
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    const std::size_t stride = std::size_t(g.width);
    const int W = t.W;
    // Bands of a few rows: a band's state stays in the first-level cache.
    constexpr int kBand = 4;
    // An exception must not leave an OpenMP region, so the guard holds a failed allocation until
    // Rethrow after the region.
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(t.H) * W, double(end - start + 1) * platform::kNsPerSampleFiltered))
    {
        // Each thread has its own buffers, sized for a full band. The last band may be shorter: 10
        // rows give bands of 4, 4 and 2.
        const std::size_t n = std::size_t(kBand) * std::size_t(W);
        std::vector<std::int16_t> mx, mn, level;
        std::vector<std::uint16_t> peak, half;
        guard.Run([&] {
            mx.resize(n), mn.resize(n), level.resize(n);
            peak.resize(n), half.resize(n);
        });
#pragma omp for schedule(dynamic)
        for (int r0 = 0; r0 < t.H; r0 += kBand) {
            // An OpenMP loop cannot be left early, so after a failure the remaining bands are
            // skipped one by one.
            if (guard.Failed())
                continue;
            const int rows = std::min(kBand, t.H - r0);
            const std::int16_t* first = frames + std::size_t(start) * plane +
                                        std::size_t(g.roiY + r0) * stride + std::size_t(g.roiX);
            if (negate)
                ActivationBand<true>(first, plane, stride, W, rows, start, end, mx.data(),
                                     mn.data(), peak.data(), half.data(), level.data());
            else
                ActivationBand<false>(first, plane, stride, W, rows, start, end, mx.data(),
                                      mn.data(), peak.data(), half.data(), level.data());
            // Each band writes only its own rows of the shared tables, so no locking is needed.
            for (int i = 0; i < rows * W; ++i) {
                t.peak[t.Index(r0, 0) + std::size_t(i)] = peak[std::size_t(i)];
                t.half[t.Index(r0, 0) + std::size_t(i)] = half[std::size_t(i)];
            }
        }
    }
    guard.Rethrow();
}

namespace {

// A component speed: distance / difference, truncated; 0 for no difference.
inline double Component(double distance, int diff)
{
    // Truncation leaves whole numbers: 2.828 over 1 frame gives 2, over 2 frames 1 and over 3
    // frames 0. The sign of the difference is kept.
    return diff == 0 ? 0.0 : double(TruncD(distance / double(diff)));
}

}  // namespace

// Needs the peak and half frames of the same frames and geometry, because the peak is used
// directly as a frame index. Frames must not be null unless the tables are empty.
void ComputeVectors(const std::int16_t* frames, const RmGeometry& g, const RmInfoBlock& live,
                    const CvParams& params, CvTables& t)
{
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    const std::int64_t gain = live.inverse ? live.imageGain : -std::int64_t(live.imageGain);
    const float divisor = g.averaging * 32.0f * float(g.valueScale);
    const int base = live.displayBase;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(t.H, t.W * 16 * platform::kNsPerSampleMoved))
    for (int r = 0; r < t.H; ++r) {
        for (int c = 0; c < t.W; ++c) {
            const std::size_t i = t.Index(r, c);
            const std::int64_t a =
                frames[std::size_t(t.peak[i]) * plane +
                       std::size_t(g.roiY + r) * std::size_t(g.width) + std::size_t(g.roiX + c)];
            const float q = float((a + live.imageOffset) * gain) / divisor;
            // The sum in 64 bits, kept in 16: a quotient saturated at the
            // end of int32 (a tiny averaging, a value scale of 0) plus the
            // base wraps as the exact sum does.
            const std::int16_t d = rm::Wrap16(std::int64_t(TruncF(q)) + base);
            // The base is part of both sides. With a threshold of 50, a pixel 48 above the base is
            // dropped and one at 49 is kept.
            t.activation[i] =
                (d < params.threshold + base - 1) ? -1 : (params.mode == 1 ? t.half[i] : t.peak[i]);
        }
    }
    ComputeVelocityVectors(params.limit, t);
}

// Reads only the activation table, so it can be repeated with another limit. Border pixels lack a
// neighbour on some side and are not written.
void ComputeVelocityVectors(int limit, CvTables& t)
{
    const double root2 = std::sqrt(2.0);
    const double diag = 2.0 * root2;
    // A dropped neighbour or a difference beyond the limit yields 0, just as simultaneous
    // activation does, so that direction adds nothing. A difference equal to the limit still
    // counts.
    const auto diff = [&](int r1, int c1, int r0, int c0) {
        const int a = t.activation[t.Index(r1, c1)];
        const int b = t.activation[t.Index(r0, c0)];
        if (a < 0 || b < 0)
            return 0;
        const int d = a - b;
        return (d < -limit || d > limit) ? 0 : d;
    };
#pragma omp parallel for schedule(static) if (platform::ParallelPays(t.H, t.W * 16 * platform::kNsPerSampleMoved))
    for (int i = 1; i < t.H - 1; ++i) {
        for (int j = 1; j < t.W - 1; ++j) {
            const std::size_t k = t.Index(i, j);
            if (t.activation[k] == -1) {
                t.speed[k] = 0;
                t.angle[k] = 999;
                continue;
            }
            const double vx = Component(2.0, diff(i, j + 1, i, j - 1));
            const double vy = Component(2.0, diff(i - 1, j, i + 1, j));
            const double vr = Component(diag, diff(i - 1, j + 1, i + 1, j - 1));
            const double vf = Component(diag, diff(i + 1, j + 1, i - 1, j - 1));
            // Adds the four directions, with each diagonal projected on both axes. For a front
            // moving one column per frame, vx, vr and vf are 1 and vy is 0, so X is 1 + 0.707 +
            // 0.707 = 2.414, Y is 0 and the angle is 0. Positive Y points to lower row numbers.
            const double X = vx + vr / root2 + vf / root2;
            const double Y = vy + vr / root2 - vf / root2;
            const double speed = std::sqrt(X * X + Y * Y);
            double angle = 999;
            // Skips the division at zero speed; 999 then stands for no direction.
            if (speed != 0) {
                angle = std::asin(Y / speed) * 180.0 / 3.1415926535;
                // asin covers only -90 to 90 degrees, so the left half is mirrored: X = -1, Y = 1
                // turns 45 into 135, and Y = -1 turns -45 into -135.
                if (X < 0)
                    angle = Y >= 0 ? 180.0 - angle : -180.0 - angle;
            }
            t.speed[k] = speed;
            t.angle[k] = angle;
        }
    }
    // The maximum afterwards, in row order, so the result never depends on threads.
    t.maxSpeed = 0;
    for (int i = 1; i < t.H - 1; ++i)
        for (int j = 1; j < t.W - 1; ++j) {
            const std::size_t k = t.Index(i, j);
            if (t.activation[k] != -1 && t.speed[k] > t.maxSpeed)
                t.maxSpeed = t.speed[k];
        }
}

std::vector<std::string> ConductionVelocityCsvLines(const CvTables& t, float samplingTimeMs)
{
    std::vector<std::string> lines;
    lines.push_back(
        text::FormatC("(%d x %d), samplingTime=%.2f ms", t.W, t.H, double(samplingTimeMs)));
    lines.push_back("Frame No.");
    for (int r = 0; r < t.H; ++r) {
        std::string line;
        for (int c = 0; c < t.W; ++c) {
            const std::size_t k = t.Index(r, c);
            line += text::FormatC(c ? ",%d" : "%d", t.activation[k] == -1 ? -1 : t.peak[k]);
        }
        lines.push_back(line);
    }
    // With two rows or columns or fewer there are no inner pixels, and only the two titles are
    // written.
    const bool inner = t.W > 2 && t.H > 2;
    for (int block = 0; block < 2; ++block) {
        lines.push_back(block == 0 ? "magnitude of the vector" : "sense of the vector");
        if (!inner)
            continue;
        const auto& values = block == 0 ? t.speed : t.angle;
        for (int r = 1; r < t.H - 1; ++r) {
            std::string line;
            for (int c = 1; c < t.W - 1; ++c) {
                const std::size_t k = t.Index(r, c);
                // The leading comma leaves an empty first field for the skipped border column, so
                // inner values stay under their own column of the frame table.
                line += text::FormatC(",%.2f", t.activation[k] == -1 ? -1.0 : values[k]);
            }
            lines.push_back(line);
        }
    }
    return lines;
}
