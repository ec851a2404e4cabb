#include "analysis/propagation/ConductionVelocity.h"

#include "data/RmRecords.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

void CvTables::Allocate(int width, int height)
{
    W = std::max(0, width);
    H = std::max(0, height);
    const std::size_t n = std::size_t(W) * std::size_t(H);
    peak.assign(n, 0);
    half.assign(n, 0);
    activation.assign(n, 0);
    speed.assign(n, 0.0);
    angle.assign(n, 0.0);
    maxSpeed = 0;
}

void FindActivationFrames(const std::int16_t* frames, const RmGeometry& g,
                          const RmInfoBlock& display, CvTables& t)
{
    t.Allocate(g.roiWidth, g.roiHeight);
    const int start = display.startFrame;
    const int end = std::min<int>(display.endFrame, int(g.frameCount) - 1);
    if (!frames || start > end)
        return;  // empty range: peak and half frames stay 0
    const int s = display.inverse ? 1 : -1;
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
#pragma omp parallel for schedule(dynamic)
    for (int r = 0; r < t.H; ++r) {
        for (int c = 0; c < t.W; ++c) {
            const std::int16_t* p =
                frames + std::size_t(g.roiY + r) * std::size_t(g.width) + std::size_t(g.roiX + c);
            // The sign is applied in 16 bits: -32768 stays -32768.
            auto v = [&](int k) { return std::int16_t(s * p[std::size_t(k) * plane]); };
            int mx = v(start), mn = mx, peak = start;
            for (int k = start + 1; k <= end; ++k) {
                const int x = v(k);
                if (x > mx)
                    mx = x, peak = k;
                if (x < mn)
                    mn = x;
            }
            const int level = mn + (mx - mn) / 2;
            int half = 0;
            for (int k = start; k <= end; ++k) {
                if (v(k) > level) {
                    half = k;
                    break;
                }
            }
            t.peak[t.Index(r, c)] = peak;
            t.half[t.Index(r, c)] = half;
        }
    }
}

namespace {

// A component speed: distance / difference, truncated; 0 for no difference.
inline double Component(double distance, int diff)
{
    return diff == 0 ? 0.0 : double(TruncD(distance / double(diff)));
}

}  // namespace

void ComputeVectors(const std::int16_t* frames, const RmGeometry& g, const RmInfoBlock& live,
                    const CvParams& params, CvTables& t)
{
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    const std::int64_t gain = live.inverse ? live.imageGain : -std::int64_t(live.imageGain);
    const float divisor = g.averaging * 32.0f * float(g.valueScale);
    const int base = live.displayBase;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < t.H; ++r) {
        for (int c = 0; c < t.W; ++c) {
            const std::size_t i = t.Index(r, c);
            const std::int64_t a =
                frames[std::size_t(t.peak[i]) * plane +
                       std::size_t(g.roiY + r) * std::size_t(g.width) + std::size_t(g.roiX + c)];
            const float q = float((a + live.imageOffset) * gain) / divisor;
            const std::int16_t d = std::int16_t(TruncF(q) + base);
            t.activation[i] =
                (d < params.threshold + base - 1) ? -1 : (params.mode == 1 ? t.half[i] : t.peak[i]);
        }
    }
    ComputeVelocityVectors(params.limit, t);
}

void ComputeVelocityVectors(int limit, CvTables& t)
{
    const double root2 = std::sqrt(2.0);
    const double diag = 2.0 * root2;
    const auto diff = [&](int r1, int c1, int r0, int c0) {
        const int a = t.activation[t.Index(r1, c1)];
        const int b = t.activation[t.Index(r0, c0)];
        if (a < 0 || b < 0)
            return 0;
        const int d = a - b;
        return (d < -limit || d > limit) ? 0 : d;
    };
#pragma omp parallel for schedule(static)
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
            const double X = vx + vr / root2 + vf / root2;
            const double Y = vy + vr / root2 - vf / root2;
            const double speed = std::sqrt(X * X + Y * Y);
            double angle = 999;
            if (speed != 0) {
                angle = std::asin(Y / speed) * 180.0 / 3.1415926535;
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
                line += text::FormatC(",%.2f", t.activation[k] == -1 ? -1.0 : values[k]);
            }
            lines.push_back(line);
        }
    }
    return lines;
}
