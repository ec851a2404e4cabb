// The APD histogram window of the single-beat APD window: one bin per frame
// of the APD map, bars over a time axis, count, mean and SD of the shown
// range, zoom by dragging, a read-out marker by clicking, and the CSV.
#pragma once

#include "analysis/activation/ApdHistogram.h"
#include "view/gui/CModelessWindow.h"

class CDlgAPD;
class QLabel;

class CDlgAPD_Histogram : public CModelessWindow {
    Q_OBJECT
public:
    CDlgAPD_Histogram(CTarqoDoc& doc, CDlgAPD& owner);
    ~CDlgAPD_Histogram() override;

    // The owner's map, smallest and largest APD, sampling time and its
    // colour range as bins [start, end) from the smallest APD.
    void SetMap(const std::vector<std::int32_t>& values, int apdMin, int apdMax, float samplingTime,
                int rangeStart, int rangeEnd);
    // New maps: bins counted again, the range kept.
    void Refresh();
    // The owner's colour range moved.
    void SetRange(int start, int end);
    void OnSaveCsv();

    const ApdHistogram& Core() const { return m_core; }
    QString StatisticsText() const;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowStatistics();

    CDlgAPD& m_owner;
    ApdHistogram m_core;
    QLabel* m_stats = nullptr;
};
