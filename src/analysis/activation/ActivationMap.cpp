/*
 * Computes the activation map of a measurement: the frame in which each ROI pixel is activated,
 * the number of passing pixels per time step and a coloured picture of the steps. The order is
 * fixed: check geometry and interval, build the area mask, find the pixel extremes if the
 * threshold mode needs them, draw the background, then take the steps chunk by chunk through
 * filtering, counting, pass masks and colouring. The threads share the chunk buffers, and the
 * barrier at the end of each parallel loop lets the next loop read what the last one wrote. The
 * caller's result is assigned only when everything has succeeded.
 */
#include "analysis/activation/ActivationMap.h"

#include "kernels/ContourLines.h"
#include "kernels/RegionRasterizer.h"
#include "kernels/SmoothDirectional3x3.h"
#include "kernels/SpatialBoxMean.h"
#include "data/CRmData.h"
#include "data/FrameCopy.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

int ThreadCount(int threads) { return threads > 0 ? threads : omp_get_max_threads(); }

// A buffer whose new elements are left unset.
template <typename T>
using WorkBuffer = std::vector<T, rm::DefaultInitAllocator<T>>;

// The display level rule of the measurement.
struct LevelRule {
    // The defaults let v itself be tested, but with a gain of 0; the computation sets all four
    // fields before the rule is used.
    std::int64_t offset = 0;
    std::int64_t gain = 0;
    float divisor = 1;
    std::int32_t threshold = 0;
    bool Passes(std::int64_t v) const
    {
        // The quotient is truncated toward zero before the comparison. With offset 10, gain -2,
        // divisor 32 and threshold 10, v = -170 gives 320 / 32 = 10 and passes, while v = -169
        // gives 318 / 32 = 9.9, cut to 9, and fails. A quotient of -0.5 becomes 0 and passes a
        // threshold of 0.
        const float q = float((offset + v) * gain) / divisor;
        return std::trunc(q) >= float(threshold);
    }
};

// LevelRule::Passes as a table over the values a frame, its smoothed image
// and their interpolations hold (16-bit values, and a margin for the
// rounding of an interpolation); any other value asks the rule itself.
class PassLookup {
public:
    // The rule is copied and tabulated once, so later changes to the caller's LevelRule have no
    // effect here. The table holds 65552 entries, for v from -32776 to 32775.
    explicit PassLookup(const LevelRule& rule) : m_rule(rule), m_table(std::size_t(2 * kSpan))
    {
        for (int i = 0; i < 2 * kSpan; ++i)
            m_table[std::size_t(i)] = rule.Passes(i - kSpan) ? 1 : 0;
    }
    bool operator()(std::int64_t v) const
    {
        // A v below -kSpan wraps to a huge unsigned index, so the single comparison below rejects
        // values off either end of the table.
        const std::uint64_t i = std::uint64_t(v + kSpan);
        return i < std::uint64_t(2 * kSpan) ? m_table[i] != 0 : m_rule.Passes(v);
    }

private:
    static constexpr int kSpan = 32768 + 8;
    LevelRule m_rule;
    std::vector<std::uint8_t> m_table;
};

// One frame's ROI as rows of values.
struct RoiView {
    // Points at the ROI's top-left value. The stride is separate from the ROI width because an
    // unfiltered view looks into the full frame, whose rows are wider.
    const std::int16_t* p = nullptr;
    std::ptrdiff_t stride = 0;
    std::int16_t at(int x, int y) const { return p[std::ptrdiff_t(y) * stride + x]; }
};

// One display axis: per display coordinate the cell index (into the ROI),
// the weight, and whether it maps.
struct AxisMap {
    std::vector<std::int32_t> cell;
    std::vector<double> weight;
    std::vector<std::uint8_t> inside;
};

// Centres the ROI on the display and finds, for each coordinate, the cell to its left and the
// share of the cell to its right. With disp 8, roi 4 and Z 2, x = 5 gives f = 0.5, so cell 2 with
// weight 0.5. Coordinates 1 to 5 are inside and 0, 6 and 7 are not. An odd disp leaves its last
// coordinate outside.
AxisMap MapAxis(int disp, int roi, int Z)
{
    AxisMap m;
    m.cell.assign(std::size_t(std::max(disp, 0)), 0);
    m.weight.assign(m.cell.size(), 0.0);
    m.inside.assign(m.cell.size(), 0);
    const int half = disp / 2;
    for (int x = 0; x < 2 * half; ++x) {
        const double f = double(x - half) / double(Z);
        // Zero and negative whole numbers go one cell further down and get weight 1, which samples
        // the same cell: f = 0 gives i = -1 and weight 1.
        const int i = f > 0 ? int(std::trunc(f)) : int(std::trunc(f - 1));
        m.weight[std::size_t(x)] = f - i;
        // The upper bound stops one cell early because Bilinear also reads cell + 1, even when its
        // weight is 0.
        if (-(roi / 2) <= i && i < roi / 2 - 1) {
            m.inside[std::size_t(x)] = 1;
            m.cell[std::size_t(x)] = roi / 2 + i;
        }
    }
    return m;
}

// Blends four neighbours, with ax as the share of column c + 1 and ay as the share of row r + 1.
// Both must exist in A, so callers test AxisMap::inside for both axes first.
template <typename T>
double Bilinear(const T* A, int W, int r, int c, double ax, double ay)
{
    const T* r0 = A + std::size_t(r) * std::size_t(W);
    const T* r1 = r0 + W;
    return (double(r1[c + 1]) * ax + double(r1[c]) * (1 - ax)) * ay +
           (double(r0[c + 1]) * ax + double(r0[c]) * (1 - ax)) * (1 - ay);
}

// Converting an out-of-range double to an integer is undefined in C++, so NaN becomes 0 and large
// values stop at the 32-bit limits.
std::int32_t TruncToInt(double v)
{
    if (!(v == v))
        return 0;
    v = std::trunc(v);
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

}  // namespace

// A display zoom below 1 counts as 1 and the window zoom is held to 1..4, so the product is at
// least 1: zooms of 0 and 7 give 4. MapAxis divides by it.
std::int32_t ActivationPictureZoom(std::int32_t displayZoom, std::int32_t windowZoom)
{
    const std::int32_t d = displayZoom >= 1 ? displayZoom : 1;
    const std::int32_t w = std::clamp(windowZoom, 1, 4);
    return d * w;
}

// On failure intervalMs keeps its value. Zero and negative numbers are accepted here;
// ComputeActivationMap replaces an interval shorter than the sampling time.
bool ParseActivationInterval(const std::string& text, float& intervalMs)
{
    const std::optional<double> v = text::ParseDoubleC(text);
    if (!v || !std::isfinite(*v))
        return false;
    intervalMs = float(*v);
    return true;
}

// The frame count is divided as integers: frames 0 to 99 give 19 sampling times. A range shorter
// than five frames gives 0, which ComputeActivationMap raises to one sampling time with a message.
float DefaultActivationInterval(const CRmData& data)
{
    const int S = data.m_info.startFrame, E = data.m_info.endFrame;
    return float((E - S) / 5) * data.m_geometry.samplingTime;
}

// Gives one byte c of the colour for step j, where j counts back from the latest step. With 6
// colour steps, j = 2 gives level 2 * 255 / 5 = 102: grey 102 in mono, palette entry 153 in
// colour. At least two steps are assumed so that the divisor is never 0.
std::uint8_t ActivationLevelColor(std::int32_t j, std::int32_t colorSteps, std::int32_t colorMode,
                                  const ColorTable& palette, int c)
{
    const std::int64_t div = std::max<std::int32_t>(colorSteps, 2) - 1;
    const int level = int(std::clamp<std::int64_t>(std::int64_t(j) * 255 / div, 0, 255));
    if (colorMode == 0)
        return std::uint8_t(level);
    return palette.Entry(255 - level)[c];
}

namespace {

bool ComputeActivationMapUnchecked(const CRmData& d, const ActivationSettings& s,
                                   ActivationResult& res, int threads);

}  // namespace

// A failed allocation becomes a message and false. The result is moved into res as the last
// action, so res keeps its old contents on every false return.
bool ComputeActivationMap(const CRmData& d, const ActivationSettings& s, ActivationResult& res,
                          int threads)
{
    try {
        return ComputeActivationMapUnchecked(d, s, res, threads);
    } catch (const std::bad_alloc&) {
        // The picture and the work buffers grow with the zoom squared.
        msg::Report("Error[DLG 0510]: memory error");
        return false;
    }
}

namespace {

bool ComputeActivationMapUnchecked(const CRmData& d, const ActivationSettings& s,
                                   ActivationResult& res, int threads)
{
    const RmGeometry& g = d.m_geometry;
    const RmInfoBlock& info = d.m_info;
    const int W = g.roiWidth, H = g.roiHeight;
    const float dt = g.samplingTime;
    const float divisor = g.averaging * 32.0f * float(g.valueScale);
    // The frame pointers below are offset by the ROI without further checks, so the ROI must lie
    // wholly inside the frame.
    const bool roiOk = W > 0 && H > 0 && g.roiX >= 0 && g.roiY >= 0 &&
                       g.roiX + W <= g.width && g.roiY + H <= g.height;
    // The negated comparison !(dt > 0) also refuses a NaN, which a plain dt <= 0 would let
    // through.
    if (!d.m_frames || g.frameCount == 0 || !roiOk || !(dt > 0) || !std::isfinite(dt) ||
        !(divisor != 0) || !std::isfinite(divisor)) {
        msg::Report("Error[DLG 0518]: sampling time, averaging or value scale Error!");
        return false;
    }
    const int nth = ThreadCount(threads);

    // Interval and steps.
    float interval = s.intervalMs;
    // Also true for a NaN interval. This is not fatal: the message is shown and the map is
    // computed with one frame per step.
    if (!(interval >= dt)) {
        msg::Report("Error[DLG 0517]: [interval time]is necessary to be bigger than sampling time.");
        interval = dt;
    }
    // The interval is rounded to whole frames: 10 ms at 3 ms sampling gives n = 3. The cap at
    // 65535 is applied before the conversion to int.
    const double stepReal = std::trunc(double(interval / dt) + 0.5);
    const int n = stepReal >= 1 ? int(std::min(stepReal, 65535.0)) : 1;
    const int S = info.startFrame;
    // The stored end frame may lie past the recorded frames, so it is limited to the last one
    // present.
    const int E = std::min<int>(info.endFrame, int(g.frameCount) - 1);
    const int N = S > E ? 0 : (E - S) / n + 1;
    // L is the last frame that falls on a step: S = 0, E = 10 and n = 3 give N = 4 and L = 9.
    // Frame 10 is then no step, though the extremes below still include it. With S > E there are
    // no steps.
    const int L = S + (N - 1) * n;
    const int colorSteps = std::max(N, 2);

    ActivationResult r;
    r.name = d.GetName();
    r.W = W;
    r.H = H;
    r.S = S;
    r.L = L;
    r.step = n;
    r.mode = s.thresholdMode;
    r.inverse = s.inverse;
    r.dt = dt;
    // The interval really used, which after rounding to whole frames can differ from the requested
    // one.
    r.intervalMs = float(n) * dt;
    r.N = N;
    r.colorSteps = colorSteps;
    r.Z = ActivationPictureZoom(d.GetZoom(), s.windowZoom);
    const int Z = r.Z;
    const int dispW = W * Z, dispH = H * Z;
    const std::size_t roiN = std::size_t(W) * std::size_t(H);

    // Area mask.
    r.areaMask.assign(roiN, 1);
    // The rectangle excludes its right and bottom edges: left 2 and right 5 keep columns 2, 3 and
    // 4. A zero rectangle, like an empty polygon, leaves the whole ROI selected.
    if (s.areaMode == kAreaRectangle && !s.areaRect.IsZero()) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!(s.areaRect.left <= x && x < s.areaRect.right && s.areaRect.top <= y &&
                      y < s.areaRect.bottom))
                    r.areaMask[std::size_t(y) * W + x] = 0;
    } else if (s.areaMode == kAreaPolygon && !s.polygon.empty()) {
        RasterRegion region;
        // If the region cannot be built, the computation goes on with every pixel masked out, so
        // the step counts become 0.
        const bool built = region.SetPolygon(s.polygon, QRect(0, 0, W, H));
        if (!built)
            msg::Report("Error[DLG 0515]:Rgn Creat Error!");
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!built || !region.Contains(QPoint(x, y)))
                    r.areaMask[std::size_t(y) * W + x] = 0;
    }
    r.activationFrames.assign(roiN, -1);

    const int radius = s.filterSize > 1 ? SpatialFilterHalfWidth(s.filterSize) : 0;
    // Signals that go downward are negated so that a peak is a maximum in either case. The gain of
    // the level rule carries the same sign, so the rule takes unsigned-flipped raw values while
    // comparisons with the extremes need sign * v.
    const int sign = info.inverse ? 1 : -1;
    LevelRule level;
    level.offset = info.imageOffset;
    level.gain = info.inverse ? std::int64_t(info.imageGain) : -std::int64_t(info.imageGain);
    level.divisor = divisor;
    level.threshold = s.threshold;
    const bool useExtremes = s.thresholdMode == kActivationPeak || s.thresholdMode == kActivationHalf;

    // Pixel extremes over S..E of the signed values.
    r.pixelMax.assign(roiN, 0);
    // The maximum starts at 0, so a pixel whose signed values never exceed 0 keeps 0 and gets E as
    // its peak frame. Modes other than peak and half keep these start values.
    r.pixelMin.assign(roiN, 32767);
    r.peakFrames.assign(roiN, E);
    if (useExtremes && S <= E) {
        // One team for all frames: each thread keeps a band of rows and
        // reads the band of every frame in turn (one stretch of memory per
        // frame), so every pixel meets its frames in order. With the filter
        // the frames are filtered a chunk at a time, side by side, first.
        const RmGeometry& gg = g;
        // Filtered frames need a buffer, so they are taken 256 at a time to bound its size.
        // Unfiltered frames are read in place, in a single pass.
        const int chunk = radius > 0 ? 256 : E - S + 1;
        WorkBuffer<std::int16_t> filtered;
        if (radius > 0) {
            filtered.resize(std::size_t(chunk) * roiN);
            platform::AdviseHugePages(filtered.data(), filtered.size() * sizeof(std::int16_t));
        }
        std::vector<std::int32_t> peak(roiN, -1);
        // The box mean makes its column sums per call: a failure is thrown
        // after the region (every thread still meets each barrier).
        platform::RegionGuard guard;
#pragma omp parallel num_threads(nth) if (threads > 0 || platform::ParallelPays(roiN, (E - S + 1) * platform::kNsPerSampleMoved + 4.0 * N * (1.0 + double(dispW) * dispH / double(roiN)) * platform::kNsPerSampleFiltered))
        {
            const int team = omp_get_num_threads(), self = omp_get_thread_num();
            // The bands meet without overlap, so the threads write the shared arrays without
            // locks: 10 rows on 4 threads start at 0, 2, 5 and 7. The product is 64-bit to avoid
            // overflow.
            const int y0 = int(std::int64_t(H) * self / team);
            const int y1 = int(std::int64_t(H) * (self + 1) / team);
            for (int t0 = S; t0 <= E; t0 += chunk) {
                const int t1 = std::min(E + 1, t0 + chunk);
                if (radius > 0) {
#pragma omp for schedule(static)
                    // The loop's closing barrier makes sure all frames of the chunk are filtered
                    // before any thread reads its band from them. An exception may not leave an
                    // OpenMP region, so the guard takes it.
                    for (int t = t0; t < t1; ++t)
                        guard.Run([&] {
                            SpatialBoxMean(d.m_frames + (std::ptrdiff_t(t) * gg.height + gg.roiY) * gg.width + gg.roiX,
                                           gg.width, W, H, radius, filtered.data() + std::size_t(t - t0) * roiN, W);
                        });
                }
                for (int t = t0; t < t1; ++t) {
                    const RoiView f =
                        radius > 0
                            ? RoiView{filtered.data() + std::size_t(t - t0) * roiN, W}
                            : RoiView{d.m_frames + (std::ptrdiff_t(t) * gg.height + gg.roiY) * gg.width + gg.roiX,
                                      gg.width};
                    for (int y = y0; y < y1; ++y) {
                        std::int32_t* mx = r.pixelMax.data() + std::size_t(y) * W;
                        std::int32_t* mn = r.pixelMin.data() + std::size_t(y) * W;
                        std::int32_t* pk = peak.data() + std::size_t(y) * W;
                        const std::int16_t* row = f.p + std::ptrdiff_t(y) * f.stride;
#pragma omp simd
                        for (int x = 0; x < W; ++x) {
                            // Widened before the sign is applied, since -(-32768) does not fit in
                            // 16 bits.
                            const std::int32_t v = sign * std::int32_t(row[x]);
                            // The strict comparison keeps the first frame of a maximum that is
                            // reached more than once.
                            const bool up = v > mx[x];
                            mx[x] = up ? v : mx[x];
                            pk[x] = up ? t : pk[x];
                            mn[x] = v < mn[x] ? v : mn[x];
                        }
                    }
                }
                // The next chunk's frames are filtered into the same buffer.
                if (radius > 0) {
#pragma omp barrier
                }
            }
        }
        // Thrown before the peaks are copied, so extremes from a partly filtered chunk are never
        // used.
        guard.Rethrow();
        for (std::size_t i = 0; i < roiN; ++i)
            r.peakFrames[i] = peak[i] < 0 ? E : peak[i];
    }

    // Picture start.
    r.picture.Resize(dispW, dispH);
    // Starts black. The background below replaces this, and without it the pixels that pass in no
    // step stay black.
    r.picture.Fill(0);
    r.stepMask.assign(std::size_t(dispW) * std::size_t(dispH), 0);
    const AxisMap mx = MapAxis(dispW, W, Z), my = MapAxis(dispH, H, Z);
    if (s.showBackImage && d.m_background) {
        const int hw = dispW / 2, hh = dispH / 2;
        // The ROI is copied to a tight W-wide array because Bilinear uses the width as its row
        // stride.
        std::vector<std::int16_t> back(roiN);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                back[std::size_t(y) * W + x] =
                    d.m_background[std::ptrdiff_t(g.roiY + y) * g.width + g.roiX + x];
        const std::int64_t mOff = info.monitorOffset, mGain = info.monitorGain;
        const std::int64_t mDiv = std::int64_t(g.valueScale) * 64;
#pragma omp parallel for num_threads(nth) schedule(static) if (threads > 0 || platform::ParallelPays(roiN, (E - S + 1) * platform::kNsPerSampleMoved + 4.0 * N * (1.0 + double(dispW) * dispH / double(roiN)) * platform::kNsPerSampleFiltered))
        for (int y = 0; y < 2 * hh; ++y) {
            // Display rows count from the top and the picture's rows from the bottom, so y is
            // mirrored here and again when the steps are coloured.
            std::uint8_t* row = r.picture.Row(dispH - 1 - y);
            for (int x = 0; x < 2 * hw; ++x) {
                std::uint8_t* px = row + std::size_t(x) * 3;
                // The rim has no full set of four neighbours to blend and is drawn white.
                if (!mx.inside[x] || !my.inside[y]) {
                    px[0] = px[1] = px[2] = 255;
                    continue;
                }
                const double b = Bilinear(back.data(), W, my.cell[y], mx.cell[x], mx.weight[x],
                                          my.weight[y]);
                const std::int64_t bi = std::int16_t(TruncToInt(b));
                // Both divisions cut to integers before the clamp. With bi + mOff = 100, mGain =
                // 1280 and mDiv = 64, the grey is 128000 / 64 / 10 = 200.
                const std::int64_t gray = ((bi + mOff) * mGain) / mDiv / 10;
                px[0] = px[1] = px[2] = std::uint8_t(std::clamp<std::int64_t>(gray, 0, 255));
            }
        }
    }

    // Steps in processing order. Every step overwrites what earlier steps
    // wrote, so a pixel's result is that of the last step processed that
    // writes it: the steps are run in chunks, each pixel going through the
    // chunk's steps in order, which gives the same bytes as step after step.
    std::vector<int> order;
    order.reserve(std::size_t(N));
    // The direction decides which frame survives the overwriting: going from L back to S leaves
    // the earliest passing frame, and the inverse order leaves the latest.
    for (int k = 0; k < N; ++k)
        order.push_back(s.inverse ? S + k * n : L - k * n);
    r.stepCounts.assign(std::size_t(N), 0);

    const bool smoothOn = info.filterMode != 1;
    const int hw = dispW / 2, hh = dispH / 2;
    const std::size_t dispN = std::size_t(dispW) * std::size_t(dispH);
    const bool peakMode = s.thresholdMode == kActivationPeak;
    const bool halfMode = s.thresholdMode == kActivationHalf;
    const PassLookup passes(level);
    // Steps per chunk: the chunk's pass masks stay below about 64 MB; up to
    // 128 steps in one chunk (each chunk costs the team a few waits).
    const int K = int(std::clamp<std::size_t>((std::size_t(64) << 20) / std::max<std::size_t>(dispN, 1),
                                              1, 128));
    // Work buffers written whole before they are read: sized without
    // zeroing, on huge pages where they are large.
    const auto work = [](auto& buffer, std::size_t count) {
        buffer.resize(count);
        platform::AdviseHugePages(buffer.data(), count * sizeof(buffer[0]));
    };
    WorkBuffer<std::int16_t> frameBuf;
    WorkBuffer<std::int32_t> smoothBuf;
    WorkBuffer<std::uint8_t> passBuf;
    // Each buffer holds K images, one per step of a chunk, and is reused by the next chunk. The
    // display size sets K: 512 x 512 pixels allow the full 128 steps, 2048 x 2048 only 16.
    work(frameBuf, std::size_t(K) * roiN);
    work(smoothBuf, std::size_t(K) * roiN);
    work(passBuf, std::size_t(K) * dispN);
    std::vector<std::uint8_t> colours(std::size_t(K) * 3);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(K), 0);
    // Chunks must run one after another in this order, because later steps overwrite the picture
    // and the activation frames. The last chunk may be shorter than K.
    for (int k0 = 0; k0 < N; k0 += K) {
        const int kc = std::min(K, N - k0);
        for (int q = 0; q < kc; ++q) {
            const int t = order[std::size_t(k0 + q)];
            // The colour depends on time and not on the processing order: the latest step L gets 0
            // and S gets N - 1.
            const int colour = (L - t) / n;
            for (int c = 0; c < 3; ++c)
                colours[std::size_t(q) * 3 + c] =
                    ActivationLevelColor(colour, colorSteps, s.colorMode, s.mapPalette, c);
        }
        std::fill(counts.begin(), counts.end(), 0);
        std::int64_t* cnt = counts.data();
        // Each thread's buffers are made first: a thread that cannot have
        // them skips its share, and the failure is thrown after the region.
        platform::RegionGuard guard;
#pragma omp parallel num_threads(nth) if (threads > 0 || platform::ParallelPays(roiN, (E - S + 1) * platform::kNsPerSampleMoved + 4.0 * N * (1.0 + double(dispW) * dispH / double(roiN)) * platform::kNsPerSampleFiltered))
        {
            // These are private to a thread. The row buffers are refilled for each display row,
            // and masked for each frame.
            std::vector<std::int16_t> masked;
            std::vector<std::int64_t> local;
            std::vector<std::int32_t> rowPeak, last;
            std::vector<std::int64_t> rowHalf;
            guard.Run([&] {
                masked.resize(roiN);
                local.assign(std::size_t(kc), 0);
                rowPeak.assign(std::size_t(dispW), 0);
                rowHalf.assign(std::size_t(dispW), 0);
                last.resize(static_cast<std::size_t>(dispW));
            });
            // The chunk's frames (filtered) and their smoothed, area-masked images.
#pragma omp for schedule(static)
            for (int q = 0; q < kc; ++q) {
                // A break out of an OpenMP loop is not allowed, and every thread must still reach
                // each loop's barrier, so after a failure the iterations run empty.
                if (guard.Failed())
                    continue;
                const int t = order[std::size_t(k0 + q)];
                const std::int16_t* raw =
                    d.m_frames + (std::ptrdiff_t(t) * g.height + g.roiY) * g.width + g.roiX;
                std::int16_t* f = frameBuf.data() + std::size_t(q) * roiN;
                if (radius > 0) {
                    guard.Run([&] { SpatialBoxMean(raw, g.width, W, H, radius, f, W); });
                } else {
                    for (int y = 0; y < H; ++y)
                        std::copy_n(raw + std::ptrdiff_t(y) * g.width, W, f + std::size_t(y) * W);
                }
                // Masking comes before smoothing, so pixels near the area's edge are smoothed with
                // zeros from outside. The frame buffer itself stays unmasked for the counting
                // below.
                for (std::size_t i = 0; i < roiN; ++i)
                    masked[i] = r.areaMask[i] ? f[i] : std::int16_t(0);
                std::int32_t* sm = smoothBuf.data() + std::size_t(q) * roiN;
                // The 3x3 kernel needs a row above and below, so the first and last rows, and
                // images smaller than 3 in either direction, are copied unsmoothed.
                const bool smoothing = smoothOn && W >= 3 && H >= 3;
                for (int y = 0; y < H; ++y) {
                    const std::int16_t* mid = masked.data() + std::size_t(y) * W;
                    std::int32_t* out = sm + std::size_t(y) * W;
                    // The inner rows smoothed from the unsmoothed neighbours
                    // (the 16-bit row form gives SmoothDirectional3x3's values).
                    if (smoothing && y >= 1 && y <= H - 2)
                        SmoothDirectional3x3Row(mid - W, mid, mid + W, W, out);
                    else
                        std::copy_n(mid, W, out);
                }
            }

            // Counting and activation frames, a row through the chunk's steps
            // in order: the last passing step of a pixel is its frame.
#pragma omp for schedule(static)
            for (int y = 0; y < H; ++y) {
                if (guard.Failed())
                    continue;
                const std::size_t i0 = std::size_t(y) * W;
                std::int32_t* af = r.activationFrames.data() + i0;
                const std::uint8_t* area = r.areaMask.data() + i0;
                const std::int32_t* pkRow = r.peakFrames.data() + i0;
                const std::int32_t* hiRow = r.pixelMax.data() + i0;
                const std::int32_t* loRow = r.pixelMin.data() + i0;
                for (int q = 0; q < kc; ++q) {
                    const int t = order[std::size_t(k0 + q)];
                    // True for the first step of the whole run, not of each chunk. In peak mode
                    // that step is tested by level alone, which gives pixels that pass there a
                    // frame to start from.
                    const bool first = k0 + q == 0;
                    const std::int16_t* fr = frameBuf.data() + std::size_t(q) * roiN + i0;
                    std::int64_t passed = 0;
                    for (int x = 0; x < W; ++x) {
                        const std::int32_t v = fr[x];
                        bool pass = passes(v);
                        // Peak mode refuses frames before the pixel's peak. Half mode asks for at
                        // least the middle of the extremes: with 300 and 100 the limit is 200, so
                        // with sign -1 a value of -220 counts as 220 and passes.
                        if (pass && peakMode)
                            pass = first || pkRow[x] <= t;
                        else if (pass && halfMode)
                            pass = (hiRow[x] + loRow[x]) / 2 <= sign * v;
                        if (pass) {
                            // The frame is recorded outside the area too; only the count is
                            // limited, by adding the mask's 0 or 1.
                            af[x] = t;
                            passed += area[x];
                        }
                    }
                    local[std::size_t(q)] += passed;
                }
            }
#pragma omp critical
            // A thread whose buffer could not be made has an empty local, hence the size test. The
            // totals are read only after the region has ended.
            for (int q = 0; q < kc && std::size_t(q) < local.size(); ++q)
                cnt[q] += local[std::size_t(q)];

            // Pass masks of the display pixels, a display row through the
            // chunk's steps: the row's peak frames (or half levels) are
            // sampled once, and a step that the peak rule refuses at a pixel
            // needs no sample of the frame there.
#pragma omp for schedule(static)
            for (int y = 0; y < dispH; ++y) {
                if (guard.Failed())
                    continue;
                // The pass masks are neither zeroed at the start nor between chunks, so rows
                // outside the mapping must be cleared here.
                if (y >= 2 * hh || !my.inside[y]) {
                    for (int q = 0; q < kc; ++q)
                        std::fill_n(passBuf.data() + std::size_t(q) * dispN + std::size_t(y) * dispW,
                                    dispW, std::uint8_t(0));
                    continue;
                }
                const int rr = my.cell[y];
                const double ay = my.weight[y];
                for (int x = 0; x < 2 * hw; ++x) {
                    if (!mx.inside[x])
                        continue;
                    const int c = mx.cell[x];
                    const double ax = mx.weight[x];
                    if (peakMode) {
                        // Peak frames are blended like image values: neighbours with frames 10 and
                        // 20 and weight 0.5 give 15, a frame that need not be a step.
                        rowPeak[std::size_t(x)] = TruncToInt(Bilinear(r.peakFrames.data(), W, rr, c, ax, ay));
                    } else if (halfMode) {
                        const std::int64_t lo = TruncToInt(Bilinear(r.pixelMin.data(), W, rr, c, ax, ay));
                        const std::int64_t hi = TruncToInt(Bilinear(r.pixelMax.data(), W, rr, c, ax, ay));
                        // The extremes are sampled and cut to integers separately, then halved, so
                        // the limit belongs to the display pixel and not to one ROI cell.
                        rowHalf[std::size_t(x)] = (lo + hi) / 2;
                    }
                }
                for (int q = 0; q < kc; ++q) {
                    const int t = order[std::size_t(k0 + q)];
                    const bool first = k0 + q == 0;
                    const std::int32_t* sm = smoothBuf.data() + std::size_t(q) * roiN;
                    std::uint8_t* out = passBuf.data() + std::size_t(q) * dispN + std::size_t(y) * dispW;
                    for (int x = 0; x < 2 * hw; ++x) {
                        out[x] = 0;
                        // The inside test must come first: rowPeak is not filled for columns
                        // outside the mapping.
                        if (!mx.inside[x] || (peakMode && !first && rowPeak[std::size_t(x)] > t))
                            continue;
                        // The picture uses the smoothed, masked image while the counts use the
                        // unsmoothed one, so the coloured area and the step count can differ.
                        const std::int32_t u =
                            TruncToInt(Bilinear(sm, W, rr, mx.cell[x], mx.weight[x], ay));
                        bool pass = passes(u);
                        if (pass && halfMode)
                            pass = rowHalf[std::size_t(x)] <= std::int64_t(sign) * u;
                        out[x] = pass;
                    }
                    // With an odd width the last column has no mapping and would otherwise keep an
                    // old value.
                    std::fill(out + 2 * hw, out + dispW, std::uint8_t(0));
                }
            }

            // Colours, then the step's contour marks, step after step: each
            // writes all three bytes of a pixel, so a pixel ends with the
            // last of them, found first and written once.
            const bool contours = s.contourLines && dispW >= 3;
#pragma omp for schedule(static)
            for (int y = 0; y < dispH; ++y) {
                if (guard.Failed())
                    continue;
                // Holds one code per pixel: -1 for untouched, 2q for the fill of step q and 2q + 1
                // for its contour. A code of 5 is the contour of step 2 and 4 is its fill.
                std::int32_t* ev = last.data();
                std::fill_n(ev, dispW, -1);
                // The contour test is given this row and the one below it, so the bottom row is
                // left out, as are the top row and the side columns.
                const bool marks = contours && y >= 1 && y <= dispH - 2;
                for (int q = 0; q < kc; ++q) {
                    const std::uint8_t* pr = passBuf.data() + std::size_t(q) * dispN + std::size_t(y) * dispW;
                    const std::int32_t fill = 2 * q, mark = 2 * q + 1;
#pragma omp simd
                    for (int x = 0; x < dispW; ++x)
                        ev[x] = pr[x] ? fill : ev[x];
                    // A boundary needs a passing pixel beside it, so a step
                    // without any passing pixel marks nothing.
                    if (!marks)
                        continue;
                    // This row may have been written by another thread; the barrier after the mask
                    // loop guarantees it is finished.
                    const std::uint8_t* below = pr + dispW;
#pragma omp simd
                    for (int x = 1; x <= dispW - 2; ++x)
                        ev[x] = IsContourPixel(pr, below, x) ? mark : ev[x];
                }
                std::uint8_t* row = r.picture.Row(dispH - 1 - y);
                for (int x = 0; x < dispW; ++x) {
                    const std::int32_t e = ev[x];
                    // Pixels that no step of this chunk touched keep the background or the colour
                    // of an earlier chunk.
                    if (e < 0)
                        continue;
                    std::uint8_t* px = row + std::size_t(x) * 3;
                    if (e & 1) {
                        px[0] = px[1] = px[2] = 10;
                    } else {
                        const std::uint8_t* col = colours.data() + std::size_t(e / 2) * 3;
                        px[0] = col[0];
                        px[1] = col[1];
                        px[2] = col[2];
                    }
                }
            }
        }
        // A failure is rethrown before this chunk's counts are stored and ends the computation,
        // with the partial result dropped.
        guard.Rethrow();
        // The counts stay in processing order; MakePixelCountGraph needs the inverse flag to put
        // them in time order.
        for (int q = 0; q < kc; ++q)
            r.stepCounts[std::size_t(k0 + q)] = std::int32_t(counts[std::size_t(q)]);
        // Keeps the pass mask of the very last step processed, with rows from the top, unlike the
        // picture. With no steps the mask stays all 0.
        if (k0 + kc == N)
            std::copy_n(passBuf.data() + std::size_t(kc - 1) * dispN, dispN, r.stepMask.begin());
    }
    res = std::move(r);
    return true;
}

}  // namespace
