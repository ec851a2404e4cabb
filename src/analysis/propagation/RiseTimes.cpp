/*
 * Turns a recording into 10 % - 90 % rise times per pixel, and those into pictures, CSV lines and
 * histogram bars. A RiseTimeState carries the data between the steps: Allocate sizes it,
 * MakeRisePixelMask sets its valid flags, and ComputeRiseTimes then works on the flagged pixels.
 * There RiseSmoothedDerivative supplies the slope whose minimum sets the beat threshold, and
 * RisePixelBeats places the beats and their level frames. Window-wide extremes, histogram and
 * colour limits follow once the parallel part has ended.
 */
#include "analysis/propagation/RiseTimes.h"

#include "analysis/propagation/CentredMapPicture.h"
#include "analysis/propagation/MapSampling.h"
#include "canvas/DibBuffer.h"
#include "data/ColorTable.h"
#include "data/RmRecords.h"
#include "kernels/ContourLines.h"
#include "kernels/DisplayLevel.h"
#include "kernels/PixelRowWaves.h"
#include "kernels/PixelWave.h"
#include "kernels/SmoothDirectional3x3.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"
#include "processing/WaveChartInfo.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <memory>

void RiseTimeState::Allocate(int width, int height, int frames)
{
    W = std::max(0, width);
    H = std::max(0, height);
    N = std::max(0, frames);
    const std::size_t n = std::size_t(W) * std::size_t(H);
    valid.assign(n, 0);
    validCount = 0;
    derivMin.assign(n, 0.0);
    beats.assign(n, {});
    frame10.assign(n, {});
    frame90.assign(n, {});
    cycle.assign(n, 0);
    count.assign(n, 0);
    // -1 marks a pixel without a rise time; 0 would not do for the SD, since a single counted beat
    // has an SD of 0.
    mean.assign(n, -1.0);
    sd.assign(n, -1.0);
    histogram.clear();
    histBins = 0;
    smallest = 2147483647;
    largest = 0;
    averageBeats = 0;
}

RmInfoBlock RiseDisplayCopy(const RmInfoBlock& info)
{
    return processing::PlainWaveChartInfo(info);
}

void MakeRisePixelMask(const std::int16_t* frames, const RmGeometry& g, const RmInfoBlock& info,
                       RiseTimeState& st)
{
    // Clearing before the checks means that missing frames or a state sized for another ROI leave
    // no pixel valid.
    std::fill(st.valid.begin(), st.valid.end(), std::int16_t(0));
    st.validCount = 0;
    if (!frames || g.frameCount <= 0 || st.W != g.roiWidth || st.H != g.roiHeight)
        return;
    const int frame = std::clamp(info.frameCursors[0], 0, g.frameCount - 1);
    st.maskFrame = frame;
    const std::int16_t* f = frames + std::ptrdiff_t(frame) * g.height * g.width;
    const auto raw = [&](int x, int y) {
        return int(f[std::ptrdiff_t(g.roiY + y) * g.width + g.roiX + x]);
    };
    const DisplayLevel level = DisplayLevel::Make(info, g);
    const int base = info.displayBase;
    // Worked in tenths with one whole-number division: threshold 25 with pseudoColor 12 gives 262
    // / 10 = 26, with pseudoColor 7 it gives 257 / 10 = 25.
    const int m = (10 * info.threshold + int(info.pseudoColor)) / 10;
    for (int y = 0; y < st.H; ++y)
        for (int x = 0; x < st.W; ++x) {
            int v = raw(x, y);
            // The outermost ROI pixels keep their raw value, as their 3 x 3 neighbourhood would
            // reach outside the ROI.
            if (x > 0 && y > 0 && x < st.W - 1 && y < st.H - 1 && info.filterMode != 1)
                v = SmoothDirectional3x3(raw(x - 1, y - 1), raw(x, y - 1), raw(x + 1, y - 1),
                                         raw(x - 1, y), v, raw(x + 1, y), raw(x - 1, y + 1),
                                         raw(x, y + 1), raw(x + 1, y + 1));
            const bool pass = std::int64_t(level.Level(v)) >= std::int64_t(m) + base;
            st.valid[st.Index(y, x)] = pass ? 1 : 0;
            // validCount has to equal the number of set flags: ComputeRiseTimes divides the beat
            // sum by it and stops early when it is 0.
            st.validCount += pass;
        }
}

// Takes central differences and then a five-point mean. The sign is chosen so that the upstroke is
// negative: a fall in w without invert, a rise in w with it.
double RiseSmoothedDerivative(const double* w, int N, bool invert, double* s)
{
    if (N < 5) {
        std::fill(s, s + std::max(N, 0), 0.0);
        return 0.0;
    }
    const double d = invert ? -1.0 : 1.0;
    std::vector<double> e(std::size_t(N), 0.0);
    // Example without invert: w = 100, 100, 90, 70, 60, 60, 60 gives e = -5, -5, -15, -15, -5, 0,
    // 0, then s[2 .. 4] = -9, -8, -7 and the minimum -9.
    for (int m = 1; m <= N - 2; ++m) e[std::size_t(m)] = (d * w[m + 1] - d * w[m - 1]) * 0.5;
    e[0] = e[1];
    e[std::size_t(N - 1)] = e[std::size_t(N - 2)];
    double mn = 2147483647.0;
    for (int m = 2; m <= N - 3; ++m) {
        s[m] = (e[std::size_t(m - 2)] + e[std::size_t(m - 1)] + e[std::size_t(m)] +
                e[std::size_t(m + 1)] + e[std::size_t(m + 2)]) /
               5;
        mn = std::min(mn, s[m]);
    }
    // The two frames at each end have no full five-point window, so they copy the nearest computed
    // value and cannot change the minimum.
    s[N - 2] = s[N - 1] = s[N - 3];
    s[0] = s[1] = s[2];
    return mn;
}

// Places a beat at the last frame of each run below T, then looks for its levels between the foot
// before it and the peak after it. start is used as an index without a check and must not be
// negative; end is cut to the last frame. out is reused from pixel to pixel, so its fields are set
// anew.
void RisePixelBeats(const double* w, const double* s, int N, double T, int start, int end,
                    bool invert, RiseBeats& out)
{
    out.beats.clear();
    end = std::min(end, N - 1);
    if (N >= 5) {
        bool open = false;
        int lastLow = 0;
        for (int m = start + 1; m <= end; ++m) {
            if (s[m] < T) {
                lastLow = m;
                open = true;
            } else if (open) {
                // A run is recorded only when a later frame leaves it, so one still open at end
                // gives no beat.
                out.beats.push_back(lastLow);
                open = false;
            }
        }
    }
    const std::size_t n = out.beats.size();
    // Without beats the cycle is the whole range, as with one or two.
    if (n <= 2) {
        out.cycle = end - start;
    } else if (n == 3) {
        out.cycle = TruncD((double(out.beats[1] - out.beats[0]) +
                            double(out.beats[2] - out.beats[1]) + 0.5) *
                           0.5);
    } else {
        // The shortest and the longest interval are dropped, so one missed beat does not stretch
        // the cycle: intervals 50, 48, 52 and 100 leave 50 + 52, and (102 + 0.5) / 2 = 51.25 goes
        // to TruncD.
        std::vector<std::int32_t> iv(n - 1);
        for (std::size_t k = 0; k + 1 < n; ++k) iv[k] = out.beats[k + 1] - out.beats[k];
        std::sort(iv.begin(), iv.end());
        double sum = 0;
        for (std::size_t k = 1; k + 1 < iv.size(); ++k) sum += iv[k];
        out.cycle = TruncD((sum + 0.5) / double(n - 3));
    }
    // -1 stands for a level that was not reached. Both lists stay as long as beats, so index k
    // means the same beat in all three.
    out.frame10.assign(n, -1);
    out.frame90.assign(n, -1);
    const int half = TruncD(double(out.cycle) * 0.5);
    const double L = invert ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        const int b = out.beats[k];
        const int a = std::max(b - half, start);
        const int z = std::min(b + half, end);
        // The peak is the first frame from the beat on where the slope is no longer negative.
        // Without one the window edge z serves as the peak, while a turn found exactly at z drops
        // the beat.
        int j = z;
        bool found = false;
        for (int f = b; f <= z; ++f)
            if (s[f] >= 0) {
                j = f, found = true;
                break;
            }
        if (found && j == z)
            continue;
        // The foot is sought the same way backwards, with the edge a in the place of z.
        int i = a;
        found = false;
        for (int f = b - 1; f >= a; --f)
            if (s[f] >= 0) {
                i = f, found = true;
                break;
            }
        if (found && i == a)
            continue;
        const double foot = w[i], peak = w[j];
        // A foot of 1000 and a peak of 900 give the levels 990 and 910. L = -1 then turns the
        // tests below into w <= level, so one comparison serves both signs.
        const double level10 = foot + 0.1 * (peak - foot);
        const double level90 = foot + 0.9 * (peak - foot);
        // The 10 % frame is sought up to the beat and the 90 % frame from the beat on, so their
        // difference is never negative. It is 0 when both fall on the beat.
        for (int f = i; f <= b; ++f)
            if (L * w[f] >= L * level10) {
                out.frame10[k] = f;
                break;
            }
        for (int f = b; f <= j; ++f)
            if (L * w[f] >= L * level90) {
                out.frame90[k] = f;
                break;
            }
    }
}

// st must be allocated and flagged beforehand. Inside the parallel region a thread writes only the
// entries of its own pixels, so no lock is needed.
void ComputeRiseTimes(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& g, const RmInfoBlock& display, int percent,
                      RiseTimeState& st)
{
    const std::size_t n = std::size_t(st.W) * std::size_t(st.H);
    std::fill(st.mean.begin(), st.mean.end(), -1.0);
    std::fill(st.sd.begin(), st.sd.end(), -1.0);
    std::fill(st.count.begin(), st.count.end(), 0);
    st.smallest = 2147483647;
    st.largest = 0;
    st.averageBeats = 0;
    if (st.validCount == 0 || !frames || st.N <= 0) {
        st.meanUpper = st.meanLower = st.sdUpper = st.sdLower = 0;
        st.histogram.clear();
        st.histBins = 0;
        return;
    }
    const bool invert = display.inverse != 0;
    const int N = st.N;
    const int start = display.startFrame, end = display.endFrame;
    // Per pixel the smallest and largest counted rise (reduced afterwards).
    std::vector<std::int32_t> lo(n, 2147483647), hi(n, 0);
    const pixelwave::PixelWaveSettings ws = pixelwave::PixelWaveSettings::From(display, g);
    const wavefilters::FrameSource src = wavefilters::FrameSource::FromGeometry(frames, g);
    // Where the waves are made a pixel row at a time, every thread reads its
    // rows' waves together: pixel (c, r) takes the wave at the point pulled
    // in by the averaging radius rad, that is at (c, r) held to
    // rad .. W - 1 - rad and rad .. H - 1 - rad.
    const bool rowWise = st.W > 0 && st.H > 0 && src.frameCount > 0 &&
                         st.W == g.roiWidth && st.H == g.roiHeight &&
                         pixelwave::RowWise(ws, st.W, st.H);
    std::vector<double> unused;
    std::unique_ptr<PixelRowWaves> rows;
    if (rowWise)
        rows = std::make_unique<PixelRowWaves>(frames, background, g, ws, unused);
    const int rad = rows ? rows->Radius() : 0;
    // With rad = 2 and a count of 64, rows 0 and 1 take row 2, and rows 62 and 63 take row 61.
    const auto held = [&](int v, int count) {
        return rad > 0 ? std::clamp(v, rad, count - 1 - rad) : v;
    };
    const int F = src.frameCount;
    // An exception must not leave an OpenMP region, so the bodies run through the guard and
    // Rethrow follows once the threads have joined.
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(std::int64_t(n), F * platform::kNsPerSampleFiltered))
    {
        std::vector<double> w, s;
        RiseBeats b;
        std::unique_ptr<PixelRowWaves::Reader> reader;
        guard.Run([&] {
            w.assign(std::size_t(N), 0.0);
            s.assign(std::size_t(N), 0.0);
            if (rows)
                reader = std::make_unique<PixelRowWaves::Reader>(*rows);
        });
        // -1 matches no row, so the first valid pixel fetches one. Later reads happen only when
        // the held row changes, and a row without valid pixels causes none.
        int rowRead = -1;
        const double* rowWaves = nullptr;
#pragma omp for schedule(dynamic, 8)
        for (int r = 0; r < st.H; ++r) guard.Run([&] {
            for (int c = 0; c < st.W; ++c) {
                const std::size_t i = st.Index(r, c);
                if (!st.valid[i])
                    continue;
                const double* wave = w.data();
                if (reader) {
                    const int wr = held(r, st.H);
                    if (wr != rowRead) {
                        rowWaves = reader->Row(wr);
                        rowRead = wr;
                    }
                    const double* p = rowWaves + std::size_t(held(c, st.W)) * std::size_t(F);
                    // A wave shorter than N ends in zeros.
                    if (N <= F)
                        wave = p;
                    else
                        std::copy_n(p, F, w.data());
                } else {
                    // Border pixels take the nearest full averaging area.
                    pixelwave::ComputePoint(
                        src, background, ws,
                        pixelwave::MovedPoint(ws, g.roiWidth, g.roiHeight, QPoint(c, r)),
                        w.data(), std::min(N, src.frameCount));
                }
                st.derivMin[i] = RiseSmoothedDerivative(wave, N, invert, s.data());
                // A percentage of 50 and a minimum of -8 give the threshold -4. A flat wave has
                // minimum 0 and threshold 0, and no frame lies below that.
                RisePixelBeats(wave, s.data(), N, percent * st.derivMin[i] / 100, start, end,
                               invert, b);
                st.beats[i] = b.beats;
                st.frame10[i] = b.frame10;
                st.frame90[i] = b.frame90;
                st.cycle[i] = b.cycle;
                std::int64_t sum = 0;
                int cnt = 0;
                for (std::size_t k = 0; k < b.beats.size(); ++k) {
                    if (b.frame10[k] < 0 || b.frame90[k] < 0)
                        continue;
                    const std::int32_t rise = b.frame90[k] - b.frame10[k];
                    // A rise of 0 frames is left out like a missing level, so a stored mean is at
                    // least 1 and cannot be taken for the -1 marker.
                    if (rise <= 0)
                        continue;
                    lo[i] = std::min(lo[i], rise);
                    hi[i] = std::max(hi[i], rise);
                    sum += rise;
                    ++cnt;
                }
                st.count[i] = cnt;
                if (cnt > 0) {
                    const double mean = double(sum) / cnt;
                    double ss = 0;
                    for (std::size_t k = 0; k < b.beats.size(); ++k) {
                        if (b.frame10[k] < 0 || b.frame90[k] < 0)
                            continue;
                        const std::int32_t rise = b.frame90[k] - b.frame10[k];
                        if (rise > 0)
                            ss += (rise - mean) * (rise - mean);
                    }
                    st.mean[i] = mean;
                    // The divisor is the full count, not one less: rises of 4 and 6 frames give
                    // mean 5 and SD 1.
                    st.sd[i] = std::sqrt(ss / cnt);
                }
            }
        });
    }
    guard.Rethrow();
    std::int64_t beatSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!st.valid[i])
            continue;
        beatSum += std::int64_t(st.beats[i].size());
        st.smallest = std::min(st.smallest, lo[i]);
        st.largest = std::max(st.largest, hi[i]);
    }
    st.averageBeats =
        (beatSum == 0 || st.validCount < 2) ? 1 : std::int32_t(beatSum / st.validCount);
    st.histogram.clear();
    st.histBins = 0;
    if (st.largest == 0 || st.smallest == 2147483647)
        return;
    // One bin per whole frame: extremes 3 and 8 make 6 bins, and a rise of 5 goes to bin 2. The
    // bins of pixel i start at i x histBins, as HistogramOf expects.
    st.histBins = st.largest - st.smallest + 1;
    st.histogram.assign(n * std::size_t(st.histBins), 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!st.valid[i])
            continue;
        std::int32_t* h = st.histogram.data() + i * std::size_t(st.histBins);
        for (std::size_t k = 0; k < st.beats[i].size(); ++k) {
            const std::int32_t f10 = st.frame10[i][k], f90 = st.frame90[i][k];
            if (f10 <= 0 || f90 <= 0)
                continue;
            const std::int32_t rise = f90 - f10;
            if (rise > 0 && rise <= st.largest && rise >= st.smallest)
                ++h[rise - st.smallest];
        }
    }
    AutoRiseLimits(st);
}

// The -1 of pixels without a rise cannot lift an upper limit that starts at 0, and the lower
// limits skip it. An SD of 0 does count, so one pixel with a single beat brings sdLower to 0.
void AutoRiseLimits(RiseTimeState& st)
{
    st.meanUpper = 0;
    st.meanLower = 2147483647.0;
    st.sdUpper = 0;
    st.sdLower = 2147483647.0;
    for (std::size_t i = 0; i < st.mean.size(); ++i) {
        st.meanUpper = std::max(st.meanUpper, st.mean[i]);
        if (st.mean[i] > 0)
            st.meanLower = std::min(st.meanLower, st.mean[i]);
        st.sdUpper = std::max(st.sdUpper, st.sd[i]);
        if (st.sd[i] >= 0)
            st.sdLower = std::min(st.sdLower, st.sd[i]);
    }
}

void RenderRiseMap(const std::vector<double>& values, int W, int H, double upper, double lower,
                   const RiseRenderInput& in, DibBuffer& out, std::vector<std::int32_t>& level)
{
    // With radius 2 and W = 100, columns 2 .. 97 count as inside.
    const int radius = in.info->spatialRadius;
    // At zoom 1 a pixel inside the spatial radius's margin with a valid flag
    // and a rise time (not -1) has a colour; a sampled value one of at least
    // 0 and the lower limit.
    RenderCentredMap(
        W, H, values.size(), [&](int r, int c) { return values[std::size_t(r) * W + c]; }, upper, lower, in,
        [&](int r, int c, double v) {
            const bool inside = r >= radius && r <= H - radius - 1 && c >= radius && c <= W - radius - 1;
            return inside && (!in.valid || in.valid[std::size_t(r) * W + c]) && v != -1.0;
        },
        [&](double v) { return !(v < 0 || v < lower); }, out, level);
}

std::vector<std::string> RiseTimeCsvLines(const RiseTimeState& st, const std::string& name,
                                          float dt, int startFrame, int endFrame)
{
    std::vector<std::string> lines;
    lines.push_back(name);
    lines.push_back(text::FormatC("sampling time, %.2f(msec)", double(dt)));
    lines.push_back(
        text::FormatC("start frm, %d, %.2f(msec) ", startFrame, double(float(startFrame) * dt)));
    lines.push_back(
        text::FormatC("end frm, %d, %.2f(msec) ", endFrame, double(float(endFrame) * dt)));
    // The -1 marker is tested before scaling, so it stays -1 in the millisecond tables instead of
    // becoming a negative time.
    const auto table = [&](const char* title, const std::vector<double>& v, double scale) {
        lines.push_back(title);
        for (int r = 0; r < st.H; ++r) {
            std::string line;
            for (int c = 0; c < st.W; ++c) {
                const double x = v[st.Index(r, c)];
                line += x == -1.0 ? std::string("-1,") : text::FormatC("%.2f,", x * scale);
            }
            lines.push_back(std::move(line));
        }
    };
    table("TRise Mean(frm)", st.mean, 1.0);
    table("TRise Standard Deviation(frm)", st.sd, 1.0);
    table("TRise Mean(msec)", st.mean, double(dt));
    table("TRise Standard Deviation(msec)", st.sd, double(dt));
    return lines;
}

RiseHistogramLayout RiseHistogramBars(const std::int32_t* counts, int smallest, int largest,
                                      int averageBeats)
{
    RiseHistogramLayout l;
    const int R = largest - smallest;
    if (!counts || R < 0 || averageBeats <= 0)
        return l;
    // Values 3 .. 12 give R = 9, step 25 and width 250, and value 5 spans x = 120 .. 145. A
    // thousand values give step 1, bin 4 and again width 250.
    l.step = R < 250 ? 250 / (R + 1) : 1;
    l.bin = R < 250 ? 1 : (R + 1) / 250;
    l.width = l.step * (R + 1) / l.bin;
    for (int v = smallest; v <= largest; v += l.bin) {
        int c = 0;
        // The test against largest keeps the last bar, which may cover fewer values, inside
        // counts.
        for (int k = v; k < v + l.bin && k <= largest; ++k) c = std::max(c, counts[k - smallest]);
        if (c <= 0)
            continue;
        const int p = c * 100 / averageBeats;
        RiseHistogramBar b;
        b.x1 = l.step * (v - smallest) / l.bin + 70;
        b.x2 = l.step * (v - smallest + l.bin) / l.bin + 70;
        // With averageBeats 6 a count of 3 gives p = 50, so the top is 730 at one value per bar;
        // with bin 4 a p of 25 already reaches 680.
        b.top = p < 1 ? 779 : (l.bin * p >= 100 ? 680 : 780 - p);
        l.bars.push_back(b);
    }
    return l;
}
