/*
 * Holds the arithmetic behind the preview's controls as functions that keep no state: the caller
 * passes in the current values and stores the result. The gain rules work in double and limit the
 * result before it becomes an int, so large products cannot overflow on the way. FindHighestTurn
 * uses the polynomial fit to find where a wave turns, but reads the heights from the wave itself.
 */
#include "viewer/PreviewRules.h"

#include "platform/NumericCast.h"
#include "processing/PolynomialFit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace viewer {

int StepFrame(ScrollCode code, int pos, int start, int end, int thumb)
{
    switch (code) {
    case ScrollCode::LineLeft: return pos > start ? pos - 1 : pos;
    case ScrollCode::LineRight: return pos < end - 1 ? pos + 1 : pos;
    // A page step is dropped, not shortened, when it would reach the limit. With start 1, position
    // 12 goes to 2 while 11 stays.
    case ScrollCode::PageLeft: return pos > start + 10 ? pos - 10 : pos;
    case ScrollCode::PageRight: return pos < end - 10 ? pos + 10 : pos;
    case ScrollCode::ThumbPosition:
    // The thumb position is handed back without a check against start and end, so the caller must
    // supply one in range.
    case ScrollCode::ThumbTrack: return thumb;
    case ScrollCode::Other: break;
    }
    return pos;
}

std::optional<int> ParseEditValue(const std::string& text, long lo, long hi)
{
    const char* s = text.c_str();
    while (*s == ' ')
        ++s;
    if (*s == '\0')
        return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s)
        return std::nullopt;
    while (*end == ' ')
        ++end;
    // Only blanks may follow the digits: " 12 " gives 12, "12a" nothing. The bounds must lie
    // within int, as the cast below relies on them.
    if (*end != '\0' || v < lo || v > hi)
        return std::nullopt;
    return int(v);
}

int AutoOffset(const std::int16_t* frame, int width, int roiX, int roiY, int roiWidth,
               int roiHeight)
{
    std::int64_t sum = 0, n = 0;
    // Both bounds are integer divisions: a height of 10 takes rows 2 to 6, a height of 1 none. The
    // region must lie inside the frame, because the index is not checked.
    for (int y = roiHeight / 4; y < roiHeight * 3 / 4; ++y)
        for (int x = roiWidth / 4; x < roiWidth * 3 / 4; ++x) {
            sum += frame[std::size_t(roiY + y) * std::size_t(width) + std::size_t(roiX + x)];
            ++n;
        }
    return n == 0 ? 0 : int(-(sum / n));
}

int ProposedWaveGain(double minimum, int r, double averaging, int valueScale, int waveOffset)
{
    if (minimum == 0.0)
        return 50;
    const double divisor = waveOffset + minimum;
    if (divisor == 0.0)
        return 1000;
    // With r, averaging and valueScale 1, offset 0 and minimum -8 this is 32 * -40 / -8 = 160. A
    // positive divisor makes it negative and ends at 1.
    const double g = double(r) * r * 32.0 * averaging * valueScale * -40.0 / divisor;
    // Written as a negation so that a result that is not a number also gives 1 and never reaches
    // the int cast.
    if (!(g >= 1.0))
        return 1;
    return g > 1000.0 ? 1000 : int(g);
}

int AutoMonitorGain(int valueScale, int maxBackground, int monitorOffset)
{
    if (maxBackground <= 0)
        return 5;
    // Truncated before the test, so a divisor between 0 and 1 counts as 0 and gives 5. A
    // background of 1000 with offset 0 gives 800, and a value scale of 1 then gives 16320 / 800,
    // cut to 20.
    const double d = std::trunc(0.8 * maxBackground - monitorOffset);
    if (d <= 0.0)
        return 5;
    // Any int value scale: the quotient is bounded before it becomes an int.
    const double g = std::trunc(double(valueScale) * 16320.0 / d);
    return int(std::clamp(g, double(kMinMonitorGain), double(kMaxMonitorGain)));
}

int AutoImageGain(int r, double averaging, int valueScale, int imageOffset, int baseLevel, double b,
                  int current)
{
    if (b == 0.0)
        return current;
    // With r, averaging and valueScale 1, both offsets 0 and b = -100 this is 32 * 250 / -100 =
    // -80, and the gain becomes 80.
    const double g =
        double(r) * r * averaging * 32.0 * valueScale * (250.0 - imageOffset - baseLevel) / b;
    if (g < 0.0)
        return -g > 1000.0 ? 1000 : int(-g);
    return 1;
}

std::optional<Turn> FindHighestTurn(const std::vector<double>& wave, bool* fitFailed)
{
    if (fitFailed)
        *fitFailed = false;
    const int n = int(wave.size());
    // A turn needs two neighbouring differences, hence three values. This also keeps n - 1 below
    // from being zero.
    if (n < 3)
        return std::nullopt;
    std::vector<double> x(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        x[std::size_t(i)] = 2.0 * i / (n - 1) - 1.0;
    const auto c = processing::FitPolynomial(8, n, x.data(), wave.data());
    if (!c) {
        if (fitFailed)
            *fitFailed = true;
        return std::nullopt;
    }
    // The fitted values truncated by the checked conversion (a fit through
    // values beyond 64 bits saturates, one that is not a number is 0); only
    // the signs of their differences count, taken without subtracting.
    std::vector<std::int64_t> fitted(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        fitted[std::size_t(i)] = TruncD64(processing::EvaluatePolynomial(*c, x[std::size_t(i)]));
    std::vector<int> d(std::size_t(n - 1));
    for (int i = 0; i + 1 < n; ++i) {
        const std::int64_t a = fitted[std::size_t(i)], b = fitted[std::size_t(i + 1)];
        d[std::size_t(i)] = (b > a) - (b < a);
    }
    // lastFall[j]: a negative difference exists at j or later.
    std::vector<bool> fallFrom(d.size() + 1, false);
    for (int i = int(d.size()) - 1; i >= 0; --i)
        fallFrom[std::size_t(i)] = fallFrom[std::size_t(i + 1)] || d[std::size_t(i)] < 0;

    std::optional<Turn> best;
    double bestValue = wave[0];
    for (int j = 0; j + 2 < n; ++j) {
        const int a = d[std::size_t(j)], b = d[std::size_t(j + 1)];
        // The second case catches a flat top: signs +, 0, 0, - turn at j = 0, where the top
        // begins, and again at j = 2, where it ends. Without the later fall, a rise that merely
        // levels off is no turn.
        const bool turn = (a >= 0 && b < 0) || (a > 0 && b <= 0 && fallFrom[std::size_t(j + 2)]);
        if (!turn)
            continue;
        const double v = wave[std::size_t(j + 1)];
        if (v > bestValue) {
            bestValue = v;
            // The height compared is the wave at j + 1, while the result carries frame j and the
            // wave's value there.
            best = Turn{j, wave[std::size_t(j)]};
        }
    }
    return best;
}

}  // namespace viewer
