/*
 * Finds the steepest upstroke of each ROI pixel within the chosen frames, and from it the speed,
 * the values on either side and the 10 % - 90 % rise time. ComputeSlopeMaps gets the waves a pixel
 * row at a time where the settings allow it, otherwise one by one, passes them to PixelSlope and
 * stores the results in a SlopeMaps. The CSV, range and rendering functions read those maps and
 * share their markers: a negative frame or a speed of 0 means no value.
 */
#include "analysis/propagation/SlopeMaps.h"

#include "analysis/propagation/CentredMapPicture.h"
#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"
#include "kernels/PixelRowWaves.h"
#include "kernels/PixelWave.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <QPoint>

#include <algorithm>
#include <memory>

void SlopeMaps::Allocate(int width, int height)
{
    W = std::max(0, width);
    H = std::max(0, height);
    const std::size_t n = std::size_t(W) * std::size_t(H);
    timeAtMax.assign(n, -1);
    maxSpeed.assign(n, 0.0f);
    valueAfter.assign(n, 0.0f);
    valueBefore.assign(n, 0.0f);
    frame10.assign(n, -1);
    frame90.assign(n, -1);
    riseTime.assign(n, -1);
}

// s is 1 or -1 and makes an upstroke positive in D, whichever way the wave runs. D is scratch
// space for N values, of which only start .. end - 1 are written. When the result is false, out
// holds its defaults.
bool PixelSlope(const double* V, int N, int s, std::int64_t level, std::int32_t waveGain,
                int start, int end, float dt, double* D, SlopePixel& out)
{
    out = SlopePixel{};
    // The range stays inside the recording: every derivative reads V[t + 1].
    end = std::min(end, N - 1);
    if (start < 0)
        start = 0;
    int t = -1;
    double m = 0;
    for (int k = start; k < end; ++k) {
        D[k] = (k == 0 || k == N - 1) ? 0.0 : s * (V[k + 1] - V[k - 1]) * 0.5;
        // With >= the last of several equal maxima wins, and a slope of 0 is accepted. t stays -1
        // only if the range is empty or its slopes are all negative.
        if (D[k] >= m)
            m = D[k], t = k;
    }
    // A negative level has to be refused here, since the two-sided test below would let any value
    // pass.
    if (t < 0 || level < 0)
        return false;
    bool pass = false;
    const double d = double(level);
    for (int k = start; k <= end && !pass; ++k) {
        // One frame at or beyond the level on either side is enough. Wave gain 16, threshold 100
        // and image gain 8 make the level 200, which a value of 400 just reaches: 16 x 400 / 32 =
        // 200.
        const double w = double(s) * double(waveGain) * V[k] / 32.0;
        pass = w >= d || w <= -d;
    }
    if (!pass)
        return false;
    out.timeAtMax = t;
    // D is a change per frame, so a D of 12 at a sampling time of 2 gives a speed of 6.
    out.maxSpeed = float(D[t] / double(dt));
    // t is at most end - 1, so t + 1 is still in the recording. At t = 0 there is no earlier
    // frame, and frame 0 itself is used below.
    out.valueAfter = float(V[t + 1]);
    out.valueBefore = float(V[t > 0 ? t - 1 : 0]);
    // Example with s = -1, start 0, end 6 and V = 100, 100, 90, 70, 60, 60, 60: D is 0, 5, 15, 15,
    // 5, 0, so t = 3, P = 5 and F = 0. The levels are 96 and 64, met at frames 1 and 4, and the
    // rise time is 3.
    int P = end - 1;
    for (int k = t + 1; k <= end - 1; ++k)
        if (D[k] <= 0) {
            P = k;
            break;
        }
    int F = start;
    for (int k = t - 1; k >= start; --k)
        if (D[k] <= 0) {
            F = k;
            break;
        }
    const double A = V[F], B = V[P];
    const double level10 = A + 0.1 * (B - A);
    const double level90 = A + 0.9 * (B - A);
    // Both searches start next to t and move away from it, so a rise time that is found is at
    // least 2 frames.
    for (int k = t + 1; k <= end - 1; ++k)
        if (s * V[k] >= s * level90) {
            out.frame90 = k;
            break;
        }
    for (int k = t - 1; k >= start; --k)
        if (s * V[k] <= s * level10) {
            out.frame10 = k;
            break;
        }
    if (out.frame10 >= 0 && out.frame90 >= 0)
        out.riseTime = out.frame90 - out.frame10;
    return true;
}

void ComputeSlopeMaps(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& g, const RmInfoBlock& info, int threshold, SlopeMaps& maps)
{
    if (maps.W != g.roiWidth || maps.H != g.roiHeight)
        maps.Allocate(g.roiWidth, g.roiHeight);
    const int s = info.inverse ? 1 : -1;
    // Without an image gain no pixel passes the threshold (no division by zero).
    const std::int64_t level =
        info.imageGain != 0 ? std::int64_t(info.waveGain) * threshold / info.imageGain : -1;
    const int N = g.frameCount;
    const int start = info.startFrame, end = info.endFrame;
    // valueAfter and valueBefore keep their former content for a pixel without a slope, so a
    // reader must check timeAtMax first, as SlopeCsvLines does. Threads handle different pixels
    // and so can store without a lock.
    const auto store = [&](std::size_t i, const SlopePixel& p) {
        maps.timeAtMax[i] = p.timeAtMax;
        maps.frame10[i] = p.frame10;
        maps.frame90[i] = p.frame90;
        maps.maxSpeed[i] = p.timeAtMax >= 0 ? p.maxSpeed : 0.0f;
        maps.riseTime[i] = p.timeAtMax >= 0 ? p.riseTime : -1;
        if (p.timeAtMax >= 0) {
            maps.valueAfter[i] = p.valueAfter;
            maps.valueBefore[i] = p.valueBefore;
        }
    };
    const pixelwave::PixelWaveSettings settings = pixelwave::PixelWaveSettings::From(info, g);
    if (frames && N > 0 && maps.W > 0 && maps.H > 0 &&
        pixelwave::RowWise(settings, maps.W, maps.H)) {
        // Each pixel's wave (the canvas's point wave there) made a pixel row
        // at a time and used while it is in the cache.
        std::vector<double> unused;
        const PixelRowWaves rows(frames, background, g, info, unused);
        platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(maps.H) * maps.W, N * platform::kNsPerSampleFiltered))
        {
            // The reader and D are working storage, so each thread has its own; rows is shared.
            std::unique_ptr<PixelRowWaves::Reader> reader;
            std::vector<double> D;
            guard.Run([&] {
                reader = std::make_unique<PixelRowWaves::Reader>(rows);
                D.assign(std::size_t(N), 0.0);
            });
            // Rows in runs share their averaging sums.
#pragma omp for schedule(dynamic, 8)
            for (int r = 0; r < maps.H; ++r) guard.Run([&] {
                const double* waves = reader->Row(r);
                for (int c = 0; c < maps.W; ++c) {
                    SlopePixel p;
                    // The row holds N values per pixel, so the wave of column c starts at c x N.
                    PixelSlope(waves + std::size_t(c) * std::size_t(N), N, s, level,
                               info.waveGain, start, end, g.samplingTime, D.data(), p);
                    store(maps.Index(r, c), p);
                }
            });
        }
        guard.Rethrow();
        return;
    }
    // One wave per pixel (the canvas's point wave there).
    const wavefilters::FrameSource src = wavefilters::FrameSource::FromGeometry(frames, g);
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(maps.H) * maps.W, N * platform::kNsPerSampleFiltered))
    {
        std::vector<double> D, V;
        guard.Run([&] {
            D.assign(std::size_t(std::max(N, 1)), 0.0);
            V.assign(std::size_t(std::max(N, 1)), 0.0);
        });
#pragma omp for schedule(dynamic)
        for (int r = 0; r < maps.H; ++r) guard.Run([&] {
            for (int c = 0; c < maps.W; ++c) {
                SlopePixel p;
                // Without frames the default SlopePixel is still stored, so the time, speed and
                // rise maps do not keep results of an earlier run.
                if (frames && N > 0) {
                    pixelwave::ComputePoint(src, background, settings, QPoint(c, r), V.data(), N);
                    PixelSlope(V.data(), N, s, level, info.waveGain, start, end, g.samplingTime,
                               D.data(), p);
                }
                store(maps.Index(r, c), p);
            }
        });
    }
    guard.Rethrow();
}

std::vector<std::string> SlopeCsvLines(const SlopeMaps& m, const std::string& name,
                                       int startFrame, int endFrame, float dt, int threshold)
{
    std::vector<std::string> lines;
    lines.push_back(name);
    lines.push_back(
        text::FormatC("start frm, %d, %.2f(msec) ", startFrame, double(float(startFrame) * dt)));
    lines.push_back(
        text::FormatC("end frm, %d, %.2f(msec) ", endFrame, double(float(endFrame) * dt)));
    lines.push_back(text::FormatC("sampling time, %.2f", double(dt)));
    lines.push_back(text::FormatC("threshold, %d", threshold));
    const auto table = [&](const char* title, auto field) {
        lines.push_back(title);
        for (int r = 0; r < m.H; ++r) {
            std::string line;
            for (int c = 0; c < m.W; ++c) line += field(m.Index(r, c));
            lines.push_back(std::move(line));
        }
    };
    table("dF/dtMax", [&](std::size_t i) { return text::FormatC("%.3f,", double(m.maxSpeed[i])); });
    table("(dF/dTmax) frm", [&](std::size_t i) { return text::FormatC("%d,", m.timeAtMax[i]); });
    table("[Fluorescence at (dF/dTmax+1)frm]", [&](std::size_t i) {
        // A marker outside the numbers is needed here, as 0 and -1 can be real fluorescence
        // values.
        return m.timeAtMax[i] == -1 ? std::string("##,")
                                    : text::FormatC("%.3f,", double(m.valueAfter[i]));
    });
    table("[Fluorescence at (dF/dTmax-1)frm]", [&](std::size_t i) {
        return m.timeAtMax[i] == -1 ? std::string("##,")
                                    : text::FormatC("%.3f,", double(m.valueBefore[i]));
    });
    return lines;
}

SlopeRanges FindSlopeRanges(const SlopeMaps& m, int frameCount)
{
    SlopeRanges r;
    // Starts above the last frame number, so the first frame found replaces it; with none found it
    // stays at frameCount.
    r.timeMin = frameCount;
    const std::size_t n = m.timeAtMax.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t t = m.timeAtMax[i];
        if (t >= 0) {
            r.timeMin = std::min(r.timeMin, t);
            r.timeMax = std::max(r.timeMax, t);
            if (m.riseTime[i] >= 1) {
                r.riseMin = std::min(r.riseMin, m.riseTime[i]);
                r.riseMax = std::max(r.riseMax, m.riseTime[i]);
            }
        }
        const double v = m.maxSpeed[i];
        // A speed of 0 marks a pixel without a slope and would otherwise pull the minimum down to
        // 0.
        if (v != 0) {
            r.speedMin = std::min(r.speedMin, v);
            r.speedMax = std::max(r.speedMax, v);
        }
    }
    return r;
}

namespace {

// A map pixel has a colour where `hasValue`; a sampled value where it also
// reaches the lower limit.
template <typename T, typename HasValue>
void RenderSlopeMap(const std::vector<T>& map, int W, int H, double hi, double lo,
                    const SlopeRenderInput& in, DibBuffer& out, std::vector<std::int32_t>& level,
                    HasValue hasValue)
{
    // The pixel test ignores row and column, so no margin is left out, unlike in RenderRiseMap.
    RenderCentredMap(
        W, H, map.size(), [&](int r, int c) { return double(map[std::size_t(r) * W + c]); }, hi, lo, in,
        [&](int, int, double v) { return hasValue(v); }, [&](double v) { return hasValue(v) && v >= lo; }, out,
        level);
}

}  // namespace

void RenderSlopeSpeedMap(const std::vector<float>& map, int W, int H, double hi, double lo,
                         const SlopeRenderInput& in, DibBuffer& out,
                         std::vector<std::int32_t>& level)
{
    RenderSlopeMap(map, W, H, hi, lo, in, out, level, [](double v) { return v != 0; });
}

void RenderSlopeFrameMap(const std::vector<std::int32_t>& map, int W, int H, double hi, double lo,
                         const SlopeRenderInput& in, DibBuffer& out,
                         std::vector<std::int32_t>& level)
{
    // Frame 0 is a real result, so the test is v >= 0 and not v != 0 as for speeds.
    RenderSlopeMap(map, W, H, hi, lo, in, out, level, [](double v) { return v >= 0; });
}

