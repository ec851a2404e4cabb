/*
 * Counts how many pixels of a map hold each value from a lowest to a highest one, and derives
 * statistics, chart bars and CSV lines for a selected range of those bins. SetMap only stores the
 * input; Open must follow to select all bins and count them. The range is half-open and held in
 * bin indexes, not in values. SetRange and a drag ended by Release change it, and Scale then
 * refits the chart.
 */
#include "analysis/activation/ApdHistogram.h"

#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void ApdHistogram::SetMap(const std::vector<std::int32_t>& values, int apdMin, int apdMax,
                          float samplingTime)
{
    m_values = values;
    m_apdMin = apdMin;
    m_apdMax = apdMax;
    m_samplingTime = samplingTime;
}

void ApdHistogram::Open()
{
    m_rangeStart = 0;
    m_rangeEnd = std::max(0, m_apdMax - m_apdMin + 1);
    Rebuild();
    m_pressed = false;
}

// Bin i counts the value m_apdMin + i. Negative values are left out, and the 64-bit difference
// cannot overflow.
void ApdHistogram::Rebuild()
{
    const int n = std::max(0, m_apdMax - m_apdMin + 1);
    m_bins.assign(std::size_t(n), 0);
    for (std::int32_t v : m_values) {
        const std::int64_t d = std::int64_t(v) - m_apdMin;
        if (v >= 0 && d >= 0 && d < n)
            ++m_bins[std::size_t(d)];
    }
    m_peak = m_bins.empty() ? 0 : *std::max_element(m_bins.begin(), m_bins.end());
    Scale(n);
    ComputeStatistics();
}

// Up to 300 bins are widened, more are grouped. 100 bins get 3 pixels each and a width of 400; 700
// bins get 1 pixel, a step of 2 and a width of 800.
void ApdHistogram::Scale(int s)
{
    if (s <= 0) {
        // No bins: a chart frame of the minimum size.
        m_xStep = 1;
        m_xScale = 1;
    } else if (s <= 300) {
        m_xStep = 1;
        m_xScale = 300 / s;
    } else {
        m_xScale = 1;
        m_xStep = s / 300;
    }
    m_windowWidth = std::max(s, 0) * m_xScale + 100;
    m_marker = QPoint((m_rangeEnd - m_rangeStart) * m_xScale / 2 + 50, 110);
}

// Two passes, mean first, over the selected values; the spread is divided by n, and an empty
// selection gives zeros. Values 10, 12, 14 at 2 ms give mean 24 and SD 3.27.
void ApdHistogram::ComputeStatistics()
{
    std::int64_t n = 0;
    double sum = 0;
    for (std::int32_t v : m_values) {
        const std::int64_t d = std::int64_t(v) - m_apdMin;
        if (v >= 0 && d >= m_rangeStart && d < m_rangeEnd) {
            ++n;
            sum += v;
        }
    }
    const double mean = n > 0 ? sum / double(n) : 0.0;
    double sq = 0;
    for (std::int32_t v : m_values) {
        const std::int64_t d = std::int64_t(v) - m_apdMin;
        if (v >= 0 && d >= m_rangeStart && d < m_rangeEnd)
            sq += (v - mean) * (v - mean);
    }
    const double sd = n > 0 ? std::sqrt(sq / double(n)) : 0.0;
    m_count = int(n);
    m_meanMs = mean * m_samplingTime;
    m_sdMs = sd * m_samplingTime;
}

bool ApdHistogram::SetRange(int start, int end)
{
    // A range needs at least two bins; a refused one leaves everything unchanged.
    if (end - start <= 1)
        return false;
    m_rangeStart = start;
    m_rangeEnd = end;
    Scale(end - start);
    ComputeStatistics();
    return true;
}

bool ApdHistogram::InBand(QPoint p) const
{
    return p.x() >= 40 && p.x() < m_xScale * BinCount() + 60 && p.y() >= 10 && p.y() < 230;
}

void ApdHistogram::Press(QPoint p)
{
    m_pressed = true;
    if (InBand(p))
        m_dragStartX = p.x();
}

void ApdHistogram::Move(QPoint p)
{
    if (m_pressed && InBand(p))
        m_dragEndX = p.x();
}

bool ApdHistogram::Release(QPoint p)
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    if (InBand(p))
        m_dragEndX = p.x();
    // Movement of up to 4 pixels counts as a click and only places the marker.
    if (std::abs(m_dragEndX - m_dragStartX) <= 4) {
        m_marker = p;
        return true;
    }
    // A leftward drag keeps these values and so returns to all bins. A rightward one is converted
    // to bins: at scale 3 from range start 0, dragging from 80 to 200 selects 10 to 50.
    int start = 0, end = BinCount();
    if (m_dragEndX > m_dragStartX) {
        start = (m_dragStartX - 50) / m_xScale + m_rangeStart;
        end = (m_dragEndX - 50) / m_xScale + m_rangeStart;
    }
    const int s = end - start;
    if (s <= 1)
        return false;
    m_rangeStart = std::max(start, 0);
    m_rangeEnd = std::min(end, BinCount());
    Scale(s);
    return true;
}

std::string ApdHistogram::StatisticsText() const
{
    return text::FormatC("count= %d(pixel)\r\nMean = %.2f(msec)\r\nSD   = %.2f(msec)", m_count,
                         m_meanMs, m_sdMs);
}

std::vector<std::string> ApdHistogram::CsvLines() const
{
    std::vector<std::string> lines{text::FormatC("all pixel, %d", m_count),
                                   text::FormatC("Mean(msec), %.2f", m_meanMs),
                                   text::FormatC("SD(msec), %.2f", m_sdMs), "", "",
                                   "Time(msec), pixel num "};
    for (int i = m_rangeStart; i < m_rangeEnd; ++i) {
        // SetRange does not limit its arguments, so bins outside the table are written as 0.
        const int c = i >= 0 && i < BinCount() ? m_bins[std::size_t(i)] : 0;
        lines.push_back(text::FormatC("%.2f, %d", double(float(i + m_apdMin) * m_samplingTime), c));
    }
    return lines;
}

std::vector<std::pair<int, int>> ApdHistogram::Bars() const
{
    std::vector<std::pair<int, int>> bars;
    for (int i = m_rangeStart; i < m_rangeEnd; i += std::max(m_xStep, 1)) {
        if (i < 0 || i > BinCount() - 1)
            continue;
        std::int64_t c = 0;
        if (m_xStep == 1) {
            c = m_bins[std::size_t(i)];
        } else {
            // Grouped bins show their average, rounded down: counts 5 and 8 draw as 6.
            for (int k = i; k < i + m_xStep; ++k)
                c += k < BinCount() ? m_bins[std::size_t(k)] : 0;
            c /= m_xStep;
        }
        bars.emplace_back(i, int(c));
    }
    return bars;
}
