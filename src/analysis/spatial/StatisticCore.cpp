/*
 * Holds the arithmetic behind the statistics chart and its CSV. A wave is reduced to a
 * moving-average centre line and one sigma, and StatisticCsvLines prints these next to the wave.
 * The other functions convert between chart positions and frames, percentages or milliseconds, and
 * keep scroll positions and time lines in range. Nothing is stored between calls, so the caller
 * passes in the frame range, width and gain each time.
 */
#include "analysis/spatial/StatisticCore.h"

#include "platform/TextFile.h"
#include "processing/PointPickRules.h"

#include <algorithm>
#include <cmath>

std::array<QPoint, kStatisticWaves> StatisticDefaultPoints(int rw, int rh)
{
    // Four points 10 pixels from the middle come first, then four at 5. In a small region they can
    // fall outside, 8 - 10 = -2 at a width of 16, so StatisticCsv passes them through
    // ClampIntoRegion.
    const int w = rw / 2, h = rh / 2;
    return {QPoint(w - 10, h - 10), QPoint(w - 10, h + 10), QPoint(w + 10, h - 10),
            QPoint(w + 10, h + 10), QPoint(w - 5, h - 5),   QPoint(w - 5, h + 5),
            QPoint(w + 5, h - 5),   QPoint(w + 5, h + 5)};
}

QPoint ClampIntoRegion(QPoint p, int rw, int rh)
{
    return QPoint(std::clamp(p.x(), 0, std::max(rw - 1, 0)),
                  std::clamp(p.y(), 0, std::max(rh - 1, 0)));
}

void ComputeStatisticCentre(const std::vector<double>& v, int s, int e, int N, bool subtractStart,
                            int a, int b, std::vector<double>& centre,
                            std::optional<double>& sigma)
{
    const int F = int(v.size());
    // Centre gets the wave's length, with zeros outside s..e. sigma is emptied first, so an early
    // return leaves no old value behind.
    centre.assign(v.size(), 0.0);
    sigma.reset();
    if (F == 0)
        return;
    s = std::clamp(s, 0, F - 1);
    e = std::clamp(e, 0, F - 1);
    const double base = subtractStart ? v[std::size_t(s)] : 0.0;
    for (int j = s; j <= e; ++j) {
        double sum = 0;
        int n = 0;
        // The window shrinks at the ends of the data, not at s and e: with N = 2, frame 0 averages
        // frames 0 to 2 and n is 3.
        for (int l = std::max(j - N, 0); l <= std::min(j + N, F - 1); ++l) {
            sum += v[std::size_t(l)] - base;
            ++n;
        }
        centre[std::size_t(j)] = n ? sum / n : 0.0;
    }
    double s1 = 0, s2 = 0;
    int m = 0;
    // Both time lines are exclusive, and the range is also cut to s..e, the only frames with a
    // centre value.
    for (int j = std::max(a + 1, s); j <= std::min(b - 1, e); ++j) {
        // The centre may have base taken off while v has not. That shifts every d by the same
        // amount, which the variance formula cancels.
        const double d = v[std::size_t(j)] - centre[std::size_t(j)];
        s1 += d;
        s2 += d * d;
        ++m;
    }
    // One frame would make m - 1 zero, so sigma stays empty.
    if (m < 2)
        return;
    // Sample variance from running sums: differences 1 and 3 give (2 * 10 - 16) / 2 = 2. Rounding
    // can push it slightly below 0, hence the max before the root.
    const double var = (m * s2 - s1 * s1) / (double(m) * (m - 1));
    sigma = std::sqrt(std::max(var, 0.0));
}

int StatisticCentreScroll(int pos, ScrollCode code, int thumb)
{
    // The same 1 to 50 that StatisticCsv allows for n.
    return std::clamp(processing::StepScroll(pos, code, thumb, 1, 50, 11, 40), 1, 50);
}

int StatisticGainScroll(int pos, ScrollCode code, int thumb)
{
    return std::clamp(processing::StepGainScroll(pos, code, thumb), 0, 46);
}

namespace {
int LineFrame(int x, int s, int e, int W)
{
    if (W <= 0)
        return s;
    // The plot starts at x = 10. With s = 0, e = 99 and W = 200, x = 110 gives frame 50. The
    // 64-bit product avoids overflow.
    return s + int(std::int64_t(e + 1 - s) * (x - 10) * 100 / (std::int64_t(W) * 100));
}
}  // namespace

int StatisticStartLineFromX(int x, int s, int e, int W, int endLine)
{
    int a = LineFrame(x, s, e, W);
    // A start dragged past the end line jumps to 10 frames before it: 45 against an end of 40
    // becomes 30.
    if (a > endLine)
        a = endLine - 10;
    return std::max(a, 0);
}

int StatisticEndLineFromX(int x, int s, int e, int W, int startLine)
{
    int b = LineFrame(x, s, e, W);
    if (b < startLine)
        b = startLine + 10;
    // One past the last frame is allowed because the end line is exclusive; e + 1 lets frame e
    // count.
    return std::min(b, e + 1);
}

float StatisticValueToPercent(int pixels, int gain, int f0)
{
    if (gain == 0 || f0 == 0)
        return 0.0f;
    // 50 pixels at gain 16 are 100 raw units, which is 10% of an f0 of 1000.
    return float(pixels) * 32.0f / float(gain) * 100.0f / float(f0);
}

// Integer division drops the fraction: 5 pixels at gain 3 give 53.
int StatisticValueToRaw(int pixels, int gain) { return gain == 0 ? 0 : pixels * 32 / gain; }

float StatisticPixelsToMs(int pixels, int s, int e, int W, float samplingTime)
{
    if (W == 0)
        return 0.0f;
    // 50 pixels of a 200-pixel plot showing 100 frames are 25 frames, or 50 ms at 2 ms per frame.
    return float(e - s + 1) * float(pixels) / float(W) * samplingTime;
}

std::string StatisticReadoutText(int mode, int height, int gain, int f0)
{
    return mode == 1 ? text::FormatC("%.3f%%", double(StatisticValueToPercent(height, gain, f0)))
                     : text::FormatC("%d", StatisticValueToRaw(height, gain));
}

std::string StatisticMeasureValueText(int mode, int pixels, int gain, int f0, bool english)
{
    const std::string mark = english ? "(d)" : "\xce\x94";
    return mark + StatisticReadoutText(mode, pixels, gain, f0);
}

std::string StatisticMeasureTimeText(int pixels, int s, int e, int W, float samplingTime,
                                     bool english)
{
    const std::string mark = english ? "(d)" : "\xce\x94";
    return mark + text::FormatC("%.2fms", double(StatisticPixelsToMs(pixels, s, e, W, samplingTime)));
}

namespace {
// Pads a group of cells with "," until it holds six commas.
void PadGroup(std::string& line, std::size_t groupStart)
{
    // Counts from groupStart only, so commas of earlier waves do not shorten this one. A group
    // with just the time cell gets five more.
    auto commas = std::count(line.begin() + std::ptrdiff_t(groupStart), line.end(), ',');
    for (; commas < 6; ++commas)
        line += ',';
}
}  // namespace

std::vector<std::string> StatisticCsvLines(const StatisticCsvInput& in)
{
    std::vector<std::string> lines;
    lines.push_back(text::FormatC("Sampling Time, %.2f", double(in.samplingTime)));
    lines.push_back(text::FormatC("average, %.2f", double(in.averaging)));
    lines.push_back(text::FormatC("frm num, %d", in.e - in.s + 1));
    std::string points, backs, heads;
    for (int w = 0; w < kStatisticWaves; ++w) {
        if (!in.options.waves[std::size_t(w)])
            continue;
        const auto& wv = in.waves[std::size_t(w)];
        // This text and the background text below hold six commas each, the width PadGroup gives
        // the other rows, so the waves' columns line up.
        points += text::FormatC("Wave%d, [%d][%d],,,,,", w + 1, wv.point.x(), wv.point.y());
        backs += text::FormatC("background, %d,,,,,", wv.background);
        const std::size_t g = heads.size();
        heads += "time(msec),";
        if (in.options.original) heads += "Original,";
        if (in.options.centre) heads += "CenterLine,";
        if (in.options.sigma) heads += "Sigma1, Sigma2,";
        PadGroup(heads, g);
    }
    lines.push_back(points);
    lines.push_back(backs);
    lines.push_back(heads);
    for (int j = in.s; j <= in.e; ++j) {
        std::string row;
        for (int w = 0; w < kStatisticWaves; ++w) {
            if (!in.options.waves[std::size_t(w)])
                continue;
            const auto& wv = in.waves[std::size_t(w)];
            const std::size_t g = row.size();
            row += text::FormatC("%.2f,", double(float(j - in.t0Frame) * in.samplingTime));
            // A frame outside the vector reads as 0.
            auto at = [&](const std::vector<double>& a) {
                return std::size_t(j) < a.size() && j >= 0 ? a[std::size_t(j)] : 0.0;
            };
            // Values are printed with the sign reversed. In mode 1, -50 over a background of 1000
            // prints 5.000; a background of 0 leaves the cell empty.
            auto cell = [&](double x) {
                if (in.mode == 1) {
                    if (wv.background == 0)
                        return std::string(",");
                    return text::FormatC("%.3f,", x * -100.0 / wv.background);
                }
                return text::FormatC("%.2f,", -x);
            };
            if (in.options.original) row += cell(at(wv.values));
            if (in.options.centre) row += cell(at(wv.centre));
            if (in.options.sigma) {
                if (wv.sigma) {
                    // Because of the reversed sign the first band cell is the larger one: centre
                    // -50, sigma 5 and k 2 print 60.00, then 40.00 in mode 2.
                    row += cell(at(wv.centre) - in.k * *wv.sigma);
                    row += cell(at(wv.centre) + in.k * *wv.sigma);
                } else {
                    // Two empty cells keep the columns in place when there is no sigma.
                    row += ",,";
                }
            }
            PadGroup(row, g);
        }
        lines.push_back(row);
    }
    return lines;
}
