/*
 * Computes drift lines from reference waves and previews their removal from one wave, in whole
 * 32-bit display units. The averaged curve of DriftAverage is the kind of input that
 * FitDriftPolynomialLine and EstimateDriftExp take; DriftExpLine draws the curve from an estimate.
 * DriftPreview takes a finished line or the exponential's parameters and subtracts the result from
 * a copy of the wave. The functions share no state, so each depends only on its arguments.
 */
#include "processing/DriftDialogRules.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "processing/PolynomialFit.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"

#include <algorithm>
#include <cmath>

namespace processing {

namespace {

std::int32_t Trunc32(double v)
{
    if (!std::isfinite(v))
        return 0;
    // Clamping comes before the cast because converting a double outside the 32-bit range is
    // undefined behaviour.
    return std::int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Sums ten values from `from` without a bounds check: from + 10 must not exceed v.size().
std::int64_t WindowSum(const std::vector<std::int32_t>& v, int from)
{
    std::int64_t s = 0;
    for (int k = 0; k < 10; ++k) s += v[std::size_t(from + k)];
    return s;
}

}  // namespace

std::vector<std::int32_t> DriftAverage(const std::vector<const std::vector<double>*>& waves, int frames,
                                       bool inverse, int gain)
{
    std::vector<std::int32_t> out(std::size_t(std::max(frames, 0)), 0);
    for (std::size_t j = 0; j < out.size(); ++j) {
        std::int64_t sum = 0;
        for (std::size_t w = 0; w < waves.size() && w < 4; ++w)
            if (waves[w] && j < waves[w]->size())
                sum += DisplayValue((*waves[w])[j], inverse, gain);
        // The divisor stays 4 when waves are null, short or fewer than four; they count as 0.
        // Three waves at 10, 11 and 12 give 33 / 4 = 8.
        out[j] = std::int32_t(sum / 4);
    }
    return out;
}

bool FitDriftPolynomialLine(int degree, const std::vector<std::int32_t>& values, std::vector<std::int32_t>& line,
                            std::array<double, 10>* keep)
{
    const int n = int(values.size());
    std::vector<double> x(values.size()), y(values.size());
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = i;
        y[std::size_t(i)] = values[std::size_t(i)];
    }
    // A degree outside 1 to 9 takes the same path as a failed fit: one message, and line is left
    // untouched.
    const auto c = degree >= 1 && degree <= 9 ? FitPolynomial(degree, n, x.data(), y.data()) : std::nullopt;
    if (!c) {
        msg::Report("Error[DLG 0569]: no calculation!");
        return false;
    }
    // values and line may be the same vector, as in DriftPreview: the inputs are already copied to
    // y, and the resize then changes nothing.
    line.resize(values.size());
    for (int i = 0; i < n; ++i) line[std::size_t(i)] = Trunc32(DriftPolynomial(*c, degree, i));
    if (keep)
        std::copy(c->begin(), c->end(), keep->begin());
    return true;
}

DriftExpEstimate EstimateDriftExp(const std::vector<std::int32_t>& values)
{
    DriftExpEstimate e;
    const int n = int(values.size());
    if (n < 6)
        return e;
    std::vector<std::int32_t> m(values.size(), 0);
    e.amplitude = MovingAverage5(n, values.data(), m.data());
    e.tau = 1;
    // An exponential rise reaches 1 - 1/e, about 0.63, of its amplitude after one time constant.
    // With amplitude 100 the first averaged frame at 63 or more is tau; if that is frame 12, rate
    // is 1/12. If none qualifies, tau stays 1.
    for (int k = 3; k <= n - 3; ++k)
        if (0.63 * double(e.amplitude) <= double(m[std::size_t(k)])) {
            e.tau = k;
            break;
        }
    e.rate = 1.0 / double(e.tau);
    return e;
}

std::vector<std::int32_t> DriftExpLine(int frames, std::int32_t amplitude, double rate)
{
    std::vector<std::int32_t> line(std::size_t(std::max(frames, 0)));
    for (int j = 0; j < frames; ++j)
        line[std::size_t(j)] = Trunc32((1.0 - 1.0 / std::exp(double(j) * rate)) * double(amplitude));
    return line;
}

std::int32_t MeanReferenceBackground(const CRmData& d, const std::vector<QPoint>& points, int R)
{
    if (!d.m_background)
        return 0;
    const RmGeometry& g = d.m_geometry;
    std::int64_t sum = 0, count = 0;
    for (const QPoint& p : points)
        for (int y = p.y() - R; y <= p.y() + R; ++y)
            for (int x = p.x() - R; x <= p.x() + R; ++x) {
                // Points are region coordinates, so squares are cut at the region's edge: R = 1
                // around (0, 0) counts 4 pixels, not 9. Pixels in overlapping squares count once
                // per square.
                if (x < 0 || y < 0 || x >= g.roiWidth || y >= g.roiHeight)
                    continue;
                sum += d.m_background[std::size_t(g.roiY + y) * std::size_t(g.width) + std::size_t(g.roiX + x)];
                ++count;
            }
    return count ? std::int32_t(sum / count) : 0;
}

DriftPreviewResult DriftPreview(const DriftPreviewInput& in)
{
    DriftPreviewResult r;
    r.values = in.values;
    const int n = int(in.values.size());
    if (int(in.line.size()) < n)
        return r;
    // Fitting needs two ten-frame windows, one at frame 0 and one at V; with fewer than 11 values
    // the fitting modes return the wave unchanged.
    const bool windowed = in.fitting && n >= 11;
    const int V = windowed ? DriftWindowStart(std::max(0, in.window), n) : 0;
    if (!in.exponential && !in.fitting) {
        for (int i = 0; i < n; ++i) r.values[std::size_t(i)] -= in.line[std::size_t(i)];
    } else if (!in.exponential) {
        if (!windowed)
            return r;
        const std::int64_t u = WindowSum(in.line, 0) / 10, w = WindowSum(in.line, V) / 10;
        // The factor matches the line's rise between the windows to the wave's: a wave going from
        // 10 to 40 and a line from 0 to 20 give 30 / 20 = 1.5. A line without a rise gets 0, which
        // avoids a division by zero.
        r.factor = w == u ? 0.0
                          : double(WindowSum(in.values, V) / 10 - WindowSum(in.values, 0) / 10) / double(w - u);
        r.scaled.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) r.scaled[std::size_t(i)] = Trunc32(double(in.line[std::size_t(i)]) * r.factor);
        // Refits the scaled line in place, so the fitted values are what gets subtracted; if the
        // fit fails, r.scaled keeps the scaled line.
        FitDriftPolynomialLine(in.degree, r.scaled, r.scaled, nullptr);
        for (int i = 0; i < n; ++i) r.values[std::size_t(i)] -= r.scaled[std::size_t(i)];
    } else if (in.fitting) {
        if (!windowed)
            return r;
        const std::int32_t c = std::int32_t(WindowSum(in.values, V) / 10);
        r.amplitude = c;
        for (int i = 0; i < n; ++i)
            r.values[std::size_t(i)] -= Trunc32(double(c) * (1.0 - 1.0 / std::exp(double(i) * in.rate)));
    } else {
        if (in.meanBackground == 0)
            return r;
        // Held in 64 bits so that background times amplitude cannot overflow. Amplitude 50 at
        // background 300 with mean 200 gives 75.
        const std::int64_t b = in.background;
        r.amplitude = std::int32_t(b * in.amplitude / in.meanBackground);
        for (int i = 0; i < n; ++i)
            r.values[std::size_t(i)] -= Trunc32(double(in.amplitude) * (1.0 - 1.0 / std::exp(double(i) * in.rate)) *
                                                double(b) / double(in.meanBackground));
    }
    return r;
}

}  // namespace processing
