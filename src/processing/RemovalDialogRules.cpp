/*
 * Computes what the removal dialogs show: start points, frame positions, display values, previews
 * and drift estimates. The functions keep no state and work from their arguments alone.
 * FitDrift2Model finds the plateau first and then hands it to TimeConstant63.
 */
#include "processing/RemovalDialogRules.h"
#include "platform/NumericCast.h"

#include <algorithm>
#include <cmath>

namespace processing {

std::array<QPoint, 5> DefaultRemovalPoints(int w, int h)
{
    return {QPoint(10, 10), QPoint(w - 10, 10), QPoint(10, h - 10), QPoint(w - 10, h - 10),
            QPoint(w / 2, h / 2)};
}

std::int32_t DisplayValue(double v, bool inverse, int gain)
{
    return TruncD(double(inverse ? 1 : -1) * double(gain) * v * 0.03125);
}

int FrameAxisX(int boxWidth, int frame, int startFrame, int divisor)
{
    if (divisor <= 0)
        return 10;
    // Widened because width times frames times 100 can pass the int range. Width 500, 50 frames in
    // and divisor 100 give 25000, then 250, so x is 260.
    const long long t = (static_cast<long long>(boxWidth) * (frame - startFrame) * 100) / divisor;
    return 10 + int(t / 100);
}

int FrameAtAxisX(int boxWidth, int x, int startFrame, int endFrame)
{
    const long long N = static_cast<long long>(endFrame) - startFrame + 1;
    return boxWidth > 0 ? startFrame + int((N * (x - 10) * 100) / (static_cast<long long>(boxWidth) * 100))
                        : startFrame;
}

BleachWindows DefaultBleachWindows(int startFrame, int endFrame)
{
    BleachWindows w{startFrame + 20, endFrame - 20, 10};
    // A short range makes the windows cross: 0..30 gives 20 and 10, which are swapped to 10 and 20
    // with half width 1.
    if (w.end < w.start)
        w = {endFrame - 20, startFrame + 20, 1};
    return w;
}

std::vector<std::int32_t> BleachPreview(const std::vector<std::int32_t>& p, int s, int e, int h)
{
    const int n = int(p.size());
    // Keeps the window sums inside the series and the slope's divisor off zero; otherwise the
    // input comes back unchanged. For 5,7,9,11,13 with s=1, e=3, h=1 the means are 7 and 11, the
    // slope is 2 and each output is 5.
    if (h < 0 || s == e || std::min(s, e) - h < 0 || std::max(s, e) + h > n - 1)
        return p;
    double a = 0, b = 0;
    for (int k = s - h; k <= s + h; ++k) a += p[std::size_t(k)];
    for (int k = e - h; k <= e + h; ++k) b += p[std::size_t(k)];
    a /= double(2 * h + 1);
    b /= double(2 * h + 1);
    const double g = (b - a) / double(e - s);
    std::vector<std::int32_t> out(p.size());
    for (int i = 0; i < n; ++i) out[std::size_t(i)] = TruncD(double(p[std::size_t(i)]) - i * g);
    return out;
}

std::int32_t MovingAverage5(int count, const std::int32_t* in, std::int32_t* out)
{
    std::int32_t best = 0;
    bool any = false;
    // Leaves out[0..2] and the last two entries unwritten, and averages nothing below 6 values. in
    // and out must be separate buffers, since later averages read earlier inputs.
    for (int k = 3; k <= count - 3; ++k) {
        const std::int32_t m = (in[k - 2] + in[k - 1] + in[k] + in[k + 1] + in[k + 2]) / 5;
        out[k] = m;
        if (!any || m > best)
            best = m;
        any = true;
    }
    return best;
}

int TimeConstant63(const std::vector<double>& average, double K, bool inverse)
{
    const double s = inverse ? 1.0 : -1.0;
    const int count = int(average.size());
    for (int j = 3; j <= count - 3; ++j)
        if (s * (0.63 * K) <= s * average[std::size_t(j)])
            return j;
    return 1;
}

Drift2Model FitDrift2Model(const std::vector<double>& average, bool inverse)
{
    const double s = inverse ? 1.0 : -1.0;
    Drift2Model m;
    // K starts at 0, so averages on the wrong side are passed over: -5, 3, -20 with the switch off
    // give -20.
    for (double v : average)
        if (s * v >= s * m.K)
            m.K = v;
    m.tau = TimeConstant63(average, m.K, inverse);
    return m;
}

double Drift2KFromY(int y, bool inverse, int gain)
{
    const int sg = (inverse ? 1 : -1) * gain;
    if (sg == 0)
        return 0;
    return double(((450 - y) * 32) / sg);
}

int Drift2DPosition(double D)
{
    return 21 - int(std::trunc(D * 10));
}

double Drift2DFromPosition(int position)
{
    return double(21 - position) / 10;
}

namespace {
std::int32_t SignedLow16(double v)
{
    if (!(v == v))
        return 0;
    // Magnitudes of 9.2e18 and up become 0 here rather than saturating; 40000 wraps to -25536.
    const long long t = v >= 9.2e18 ? 0 : (v <= -9.2e18 ? 0 : static_cast<long long>(v));
    return std::int32_t(std::int16_t(std::uint16_t(static_cast<unsigned long long>(t) & 0xffffu)));
}
}  // namespace

std::vector<std::int32_t> PixelRatioPreview(const std::vector<std::int32_t>& R, std::vector<std::int32_t> P,
                                            int imageOffset, int gain, bool inverse, float averaging,
                                            int valueScale, int& divisionsByZero)
{
    divisionsByZero = 0;
    const int g = inverse ? gain : -gain;
    const double denominator = double(averaging) * 32.0 * double(valueScale);
    for (std::size_t t = 0; t < P.size(); ++t) {
        // A shorter R counts as zeros. P 1100 over R 1000 gives 50; with offset 0, gain 4, the
        // switch on, averaging 1 and scale 1 that becomes 200 / 32, cut to 6.
        const std::int32_t r = t < R.size() ? R[t] : 0;
        if (r != 0)
            P[t] = SignedLow16((double(P[t]) / double(r) - 1.0) * 500.0);
        else
            ++divisionsByZero;
        const std::int32_t scaled = std::int32_t(std::uint32_t(P[t] + imageOffset) * std::uint32_t(g));
        P[t] = denominator == 0 ? 0 : SignedLow16(double(scaled) / denominator);
    }
    return P;
}

}  // namespace processing
