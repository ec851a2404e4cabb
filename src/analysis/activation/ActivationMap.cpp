#include "analysis/activation/ActivationMap.h"

#include "canvas/ContourLines.h"
#include "canvas/RegionRasterizer.h"
#include "canvas/SmoothDirectional3x3.h"
#include "canvas/SpatialBoxMean.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int ThreadCount(int threads) { return threads > 0 ? threads : omp_get_max_threads(); }

// The display level rule of the measurement.
struct LevelRule {
    std::int64_t offset = 0;
    std::int64_t gain = 0;
    float divisor = 1;
    std::int32_t threshold = 0;
    bool Passes(std::int64_t v) const
    {
        const float q = float((offset + v) * gain) / divisor;
        return std::trunc(q) >= float(threshold);
    }
};

// One frame's ROI as rows of values.
struct RoiView {
    const std::int16_t* p = nullptr;
    std::ptrdiff_t stride = 0;
    std::int16_t at(int x, int y) const { return p[std::ptrdiff_t(y) * stride + x]; }
};

// Reads ROI frames, filtered into an own buffer when a filter is set.
class FrameSource {
public:
    FrameSource(const CRmData& d, int r)
        : m_d(d), m_r(r), m_W(d.m_geometry.roiWidth), m_H(d.m_geometry.roiHeight)
    {
        if (m_r > 0)
            m_buffer.resize(std::size_t(m_W) * std::size_t(m_H));
    }
    RoiView Frame(int t)
    {
        const RmGeometry& g = m_d.m_geometry;
        const std::int16_t* raw = m_d.m_frames +
                                  (std::ptrdiff_t(t) * g.height + g.roiY) * g.width + g.roiX;
        if (m_r <= 0)
            return {raw, g.width};
        SpatialBoxMean(raw, g.width, m_W, m_H, m_r, m_buffer.data(), m_W);
        return {m_buffer.data(), m_W};
    }

private:
    const CRmData& m_d;
    int m_r;
    int m_W, m_H;
    std::vector<std::int16_t> m_buffer;
};

// One display axis: per display coordinate the cell index (into the ROI),
// the weight, and whether it maps.
struct AxisMap {
    std::vector<std::int32_t> cell;
    std::vector<double> weight;
    std::vector<std::uint8_t> inside;
};

AxisMap MapAxis(int disp, int roi, int Z)
{
    AxisMap m;
    m.cell.assign(std::size_t(std::max(disp, 0)), 0);
    m.weight.assign(m.cell.size(), 0.0);
    m.inside.assign(m.cell.size(), 0);
    const int half = disp / 2;
    for (int x = 0; x < 2 * half; ++x) {
        const double f = double(x - half) / double(Z);
        const int i = f > 0 ? int(std::trunc(f)) : int(std::trunc(f - 1));
        m.weight[std::size_t(x)] = f - i;
        if (-(roi / 2) <= i && i < roi / 2 - 1) {
            m.inside[std::size_t(x)] = 1;
            m.cell[std::size_t(x)] = roi / 2 + i;
        }
    }
    return m;
}

template <typename T>
double Bilinear(const T* A, int W, int r, int c, double ax, double ay)
{
    const T* r0 = A + std::size_t(r) * std::size_t(W);
    const T* r1 = r0 + W;
    return (double(r1[c + 1]) * ax + double(r1[c]) * (1 - ax)) * ay +
           (double(r0[c + 1]) * ax + double(r0[c]) * (1 - ax)) * (1 - ay);
}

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

std::int32_t ActivationPictureZoom(std::int32_t displayZoom, std::int32_t windowZoom)
{
    const std::int32_t d = displayZoom >= 1 ? displayZoom : 1;
    const std::int32_t w = std::clamp(windowZoom, 1, 4);
    return d * w;
}

bool ParseActivationInterval(const std::string& text, float& intervalMs)
{
    const std::optional<double> v = text::ParseDoubleC(text);
    if (!v || !std::isfinite(*v))
        return false;
    intervalMs = float(*v);
    return true;
}

float DefaultActivationInterval(const CRmData& data)
{
    const int S = data.m_info.startFrame, E = data.m_info.endFrame;
    return float((E - S) / 5) * data.m_geometry.samplingTime;
}

std::uint8_t ActivationLevelColor(std::int32_t j, std::int32_t colorSteps, std::int32_t colorMode,
                                  const ColorTable& palette, int c)
{
    const std::int64_t div = std::max<std::int32_t>(colorSteps, 2) - 1;
    const int level = int(std::clamp<std::int64_t>(std::int64_t(j) * 255 / div, 0, 255));
    if (colorMode == 0)
        return std::uint8_t(level);
    return palette.Entry(255 - level)[c];
}

bool ComputeActivationMap(const CRmData& d, const ActivationSettings& s, ActivationResult& res,
                          int threads)
{
    const RmGeometry& g = d.m_geometry;
    const RmInfoBlock& info = d.m_info;
    const int W = g.roiWidth, H = g.roiHeight;
    const float dt = g.samplingTime;
    const float divisor = g.averaging * 32.0f * float(g.valueScale);
    const bool roiOk = W > 0 && H > 0 && g.roiX >= 0 && g.roiY >= 0 &&
                       g.roiX + W <= g.width && g.roiY + H <= g.height;
    if (!d.m_frames || g.frameCount == 0 || !roiOk || !(dt > 0) || !std::isfinite(dt) ||
        !(divisor != 0) || !std::isfinite(divisor)) {
        msg::Report("Error[DLG 0518]: sampling time, averaging or value scale Error!");
        return false;
    }
    const int nth = ThreadCount(threads);

    // Interval and steps.
    float interval = s.intervalMs;
    if (!(interval >= dt)) {
        msg::Report("Error[DLG 0517]: [interval time]is necessary to be bigger than sampling time.");
        interval = dt;
    }
    const double stepReal = std::trunc(double(interval / dt) + 0.5);
    const int n = stepReal >= 1 ? int(std::min(stepReal, 65535.0)) : 1;
    const int S = info.startFrame;
    const int E = std::min<int>(info.endFrame, int(g.frameCount) - 1);
    const int N = S > E ? 0 : (E - S) / n + 1;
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
    r.intervalMs = float(n) * dt;
    r.N = N;
    r.colorSteps = colorSteps;
    r.Z = ActivationPictureZoom(d.GetZoom(), s.windowZoom);
    const int Z = r.Z;
    const int dispW = W * Z, dispH = H * Z;
    const std::size_t roiN = std::size_t(W) * std::size_t(H);

    // Area mask.
    r.areaMask.assign(roiN, 1);
    if (s.areaMode == kAreaRectangle && !s.areaRect.IsZero()) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!(s.areaRect.left <= x && x < s.areaRect.right && s.areaRect.top <= y &&
                      y < s.areaRect.bottom))
                    r.areaMask[std::size_t(y) * W + x] = 0;
    } else if (s.areaMode == kAreaPolygon && !s.polygon.empty()) {
        RasterRegion region;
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
    const int sign = info.inverse ? 1 : -1;
    LevelRule level;
    level.offset = info.imageOffset;
    level.gain = info.inverse ? std::int64_t(info.imageGain) : -std::int64_t(info.imageGain);
    level.divisor = divisor;
    level.threshold = s.threshold;
    const bool useExtremes = s.thresholdMode == kActivationPeak || s.thresholdMode == kActivationHalf;

    // Pixel extremes over S..E of the signed values.
    r.pixelMax.assign(roiN, 0);
    r.pixelMin.assign(roiN, 32767);
    r.peakFrames.assign(roiN, E);
    if (useExtremes && S <= E) {
        std::vector<std::int32_t> peak(roiN, -1);
        FrameSource src(d, radius);
        for (int t = S; t <= E; ++t) {
            const RoiView f = src.Frame(t);
#pragma omp parallel for num_threads(nth) schedule(static)
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    const std::size_t i = std::size_t(y) * W + x;
                    const std::int32_t v = sign * std::int32_t(f.at(x, y));
                    if (v > r.pixelMax[i]) {
                        r.pixelMax[i] = v;
                        peak[i] = t;
                    }
                    if (v < r.pixelMin[i])
                        r.pixelMin[i] = v;
                }
            }
        }
        for (std::size_t i = 0; i < roiN; ++i)
            r.peakFrames[i] = peak[i] < 0 ? E : peak[i];
    }

    // Picture start.
    r.picture.Resize(dispW, dispH);
    r.picture.Fill(0);
    r.stepMask.assign(std::size_t(dispW) * std::size_t(dispH), 0);
    const AxisMap mx = MapAxis(dispW, W, Z), my = MapAxis(dispH, H, Z);
    if (s.showBackImage && d.m_background) {
        const int hw = dispW / 2, hh = dispH / 2;
        std::vector<std::int16_t> back(roiN);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                back[std::size_t(y) * W + x] =
                    d.m_background[std::ptrdiff_t(g.roiY + y) * g.width + g.roiX + x];
        const std::int64_t mOff = info.monitorOffset, mGain = info.monitorGain;
        const std::int64_t mDiv = std::int64_t(g.valueScale) * 64;
#pragma omp parallel for num_threads(nth) schedule(static)
        for (int y = 0; y < 2 * hh; ++y) {
            std::uint8_t* row = r.picture.Row(dispH - 1 - y);
            for (int x = 0; x < 2 * hw; ++x) {
                std::uint8_t* px = row + std::size_t(x) * 3;
                if (!mx.inside[x] || !my.inside[y]) {
                    px[0] = px[1] = px[2] = 255;
                    continue;
                }
                const double b = Bilinear(back.data(), W, my.cell[y], mx.cell[x], mx.weight[x],
                                          my.weight[y]);
                const std::int64_t bi = std::int16_t(TruncToInt(b));
                const std::int64_t gray = ((bi + mOff) * mGain) / mDiv / 10;
                px[0] = px[1] = px[2] = std::uint8_t(std::clamp<std::int64_t>(gray, 0, 255));
            }
        }
    }

    // Steps in processing order.
    std::vector<int> order;
    order.reserve(std::size_t(N));
    for (int k = 0; k < N; ++k)
        order.push_back(s.inverse ? S + k * n : L - k * n);
    r.stepCounts.assign(std::size_t(N), 0);

    std::vector<std::int32_t> work(roiN), smooth(roiN);
    FrameSource src(d, radius);
    const bool smoothOn = info.filterMode != 1;
    const int hw = dispW / 2, hh = dispH / 2;
    for (int k = 0; k < N; ++k) {
        const int t = order[std::size_t(k)];
        const bool exempt = k == 0;
        const int colour = (L - t) / n;
        const RoiView f = src.Frame(t);

        // Count.
        std::int64_t count = 0;
#pragma omp parallel for num_threads(nth) schedule(static) reduction(+ : count)
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const std::size_t i = std::size_t(y) * W + x;
                const std::int32_t v = f.at(x, y);
                bool pass = level.Passes(v);
                if (pass && s.thresholdMode == kActivationPeak)
                    pass = exempt || r.peakFrames[i] <= t;
                else if (pass && s.thresholdMode == kActivationHalf)
                    pass = (r.pixelMax[i] + r.pixelMin[i]) / 2 <= sign * v;
                if (pass) {
                    r.activationFrames[i] = t;
                    if (r.areaMask[i])
                        ++count;
                }
            }
        }
        r.stepCounts[std::size_t(k)] = std::int32_t(count);

        // Draw.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = std::size_t(y) * W + x;
                work[i] = r.areaMask[i] ? f.at(x, y) : 0;
            }
        smooth = work;
        if (smoothOn) {
#pragma omp parallel for num_threads(nth) schedule(static)
            for (int y = 1; y < H - 1; ++y) {
                const std::int32_t* up = work.data() + std::size_t(y - 1) * W;
                const std::int32_t* mid = up + W;
                const std::int32_t* down = mid + W;
                for (int x = 1; x < W - 1; ++x)
                    smooth[std::size_t(y) * W + x] = SmoothDirectional3x3At(up, mid, down, x);
            }
        }
        std::fill(r.stepMask.begin(), r.stepMask.end(), std::uint8_t(0));
        std::uint8_t cb = ActivationLevelColor(colour, colorSteps, s.colorMode, s.mapPalette, 0);
        std::uint8_t cg = ActivationLevelColor(colour, colorSteps, s.colorMode, s.mapPalette, 1);
        std::uint8_t cr = ActivationLevelColor(colour, colorSteps, s.colorMode, s.mapPalette, 2);
        std::int64_t drawn = 0;
#pragma omp parallel for num_threads(nth) schedule(static) reduction(+ : drawn)
        for (int y = 0; y < 2 * hh; ++y) {
            if (!my.inside[y])
                continue;
            const int rr = my.cell[y];
            const double ay = my.weight[y];
            std::uint8_t* row = r.picture.Row(dispH - 1 - y);
            std::uint8_t* mrow = r.stepMask.data() + std::size_t(y) * dispW;
            for (int x = 0; x < 2 * hw; ++x) {
                if (!mx.inside[x])
                    continue;
                const int c = mx.cell[x];
                const double ax = mx.weight[x];
                const std::int32_t u = TruncToInt(Bilinear(smooth.data(), W, rr, c, ax, ay));
                bool pass = level.Passes(u);
                if (pass && s.thresholdMode == kActivationPeak)
                    pass = exempt ||
                           TruncToInt(Bilinear(r.peakFrames.data(), W, rr, c, ax, ay)) <= t;
                else if (pass && s.thresholdMode == kActivationHalf) {
                    const std::int64_t lo = TruncToInt(Bilinear(r.pixelMin.data(), W, rr, c, ax, ay));
                    const std::int64_t hi = TruncToInt(Bilinear(r.pixelMax.data(), W, rr, c, ax, ay));
                    pass = (lo + hi) / 2 <= std::int64_t(sign) * u;
                }
                if (pass) {
                    mrow[x] = 1;
                    std::uint8_t* px = row + std::size_t(x) * 3;
                    px[0] = cb;
                    px[1] = cg;
                    px[2] = cr;
                    ++drawn;
                }
            }
        }
        if (drawn > 0 && s.contourLines) {
            DrawContourLines(r.stepMask.data(), dispW, dispH, [&](int x, int y) {
                std::uint8_t* px = r.picture.Pixel(x, dispH - 1 - y);
                px[0] = px[1] = px[2] = 10;
            });
        }
    }
    res = std::move(r);
    return true;
}
