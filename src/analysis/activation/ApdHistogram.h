// The histogram of an APD map: one bin per frame from the smallest APD, the
// shown range with its bar scaling, the statistics of the range, the drag
// and click rules of the chart, and the CSV lines.
#pragma once

#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

class ApdHistogram {
public:
    // The owner's map and range: values (H x W, negative = no value),
    // smallest and largest APD, sampling time.
    void SetMap(const std::vector<std::int32_t>& values, int apdMin, int apdMax,
                float samplingTime);

    // Opening: the full range, bins counted, scaled, statistics.
    void Open();
    // New maps: bins counted again, scaled for all bins, statistics; the range stays.
    void Rebuild();
    // A new range [start, end) relative to the smallest APD; a range of one
    // bin or less changes nothing (false).
    bool SetRange(int start, int end);

    // Mouse on the chart; true when the window repaints with erasing.
    void Press(QPoint p);
    void Move(QPoint p);
    bool Release(QPoint p);

    // "count= ...\r\nMean = ...\r\nSD   = ..." of the last statistics.
    std::string StatisticsText() const;
    std::vector<std::string> CsvLines() const;
    // The bar values drawn: (bin index, count) per bar of the shown range.
    std::vector<std::pair<int, int>> Bars() const;

    const std::vector<std::int32_t>& Bins() const { return m_bins; }
    int BinCount() const { return int(m_bins.size()); }
    int Peak() const { return m_peak; }
    int XScale() const { return m_xScale; }
    int XStep() const { return m_xStep; }
    int RangeStart() const { return m_rangeStart; }
    int RangeEnd() const { return m_rangeEnd; }
    int WindowWidth() const { return m_windowWidth; }
    QPoint Marker() const { return m_marker; }
    int Count() const { return m_count; }
    double MeanMs() const { return m_meanMs; }
    double SdMs() const { return m_sdMs; }
    bool Pressed() const { return m_pressed; }
    int DragStartX() const { return m_dragStartX; }
    int DragEndX() const { return m_dragEndX; }
    int ApdMin() const { return m_apdMin; }
    float SamplingTime() const { return m_samplingTime; }

private:
    void Scale(int span);
    void ComputeStatistics();
    bool InBand(QPoint p) const;

    std::vector<std::int32_t> m_values;
    int m_apdMin = 0, m_apdMax = -1;
    float m_samplingTime = 1;
    std::vector<std::int32_t> m_bins;
    int m_peak = 0, m_xScale = 1, m_xStep = 1;
    int m_rangeStart = 0, m_rangeEnd = 0;
    int m_windowWidth = 100;
    QPoint m_marker;
    bool m_pressed = false;
    int m_dragStartX = 0, m_dragEndX = 0;
    int m_count = 0;
    double m_meanMs = 0, m_sdMs = 0;
};
