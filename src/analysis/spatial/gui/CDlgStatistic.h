// The statistics window ("Show Statistic"): eight pixel waves of one
// measurement with their centre lines (moving mean over +-N frames) and
// bands of +-k standard deviations taken between two draggable time lines;
// BMP and CSV export. Closing sends WM_STATISTIC_CLOSED; the handler copies
// points 1 to 4 into the measurement's reference points.
#pragma once

#include "analysis/spatial/StatisticCore.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CRmWave;
class QLabel;
class QRadioButton;
class QScrollBar;

class CDlgStatistic : public CModelessWindow {
    Q_OBJECT
public:
    CDlgStatistic(CTarqoDoc& doc, QWidget* parent);
    ~CDlgStatistic() override;

    // The wave points (kept across openings).
    const std::array<QPoint, kStatisticWaves>& Points() const { return m_points; }
    int N() const { return m_n; }
    int K() const { return m_k; }
    int Gain() const { return m_gain; }
    int Mode() const { return m_mode; }
    int SelectedWave() const { return m_selected; }
    int StartLine() const { return m_startLine; }
    int EndLine() const { return m_endLine; }
    const std::vector<double>& Centre(int wave) const { return m_centre[std::size_t(wave)]; }
    std::optional<double> Sigma(int wave) const { return m_sigma[std::size_t(wave)]; }
    const std::vector<double>& Values(int wave) const;
    const QImage& Chart() const { return m_chart; }
    // The panel of wave 0..7 in the chart: its wave, centre and sigma lines
    // are drawn inside it.
    QRect WaveBox(int wave) const;
    QScrollBar* CentreBar() const { return m_centreBar; }
    QScrollBar* GainBar() const { return m_gainBar; }
    QString CentreText() const;

    void SetMode(int mode);
    void SetK(int k);
    void SelectWave(int wave);
    void OnBmpExport();
    void OnCsvExport();
    // The click read-out ("" when none) and the measuring tool's labels of
    // the last drawing ("" where a span is too short).
    const std::string& ReadoutText() const { return m_readoutText; }
    const std::string& MeasureValueText() const { return m_measureValueText; }
    const std::string& MeasureTimeText() const { return m_measureTimeText; }
    // Writes the chart as a 24-bit BMP; false after its message.
    bool WriteBmp(const std::string& path);

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnCentreScroll(int action);
    void OnGainScroll(int action);
    void ComputeCenterAndSigma();
    void RenderBitmap();
    void DrawWaves(QPainter& p);
    void DrawReadout(QPainter& p);
    QRect SelectedColumn() const;
    int ZeroLine(int wave) const;
    void ReleaseBuffers();
    int F0(int wave) const;
    int XOfFrame(int x0, int j) const;

    std::array<QPoint, kStatisticWaves> m_points{};
    int m_n = 10, m_k = 2, m_selected = 1, m_mode = 1;
    int m_gain = 100, m_width = 400;
    int m_startLine = 0, m_endLine = 0;
    int m_fmax = 0;
    int m_dragWave = -1;
    bool m_dragStart = false, m_dragEnd = false;
    std::optional<QPoint> m_readout;
    int m_readoutHeight = 0;
    bool m_measuring = false;
    QPoint m_measureStart, m_measureEnd;
    std::string m_readoutText, m_measureValueText, m_measureTimeText;
    RmInfoBlock m_block;
    std::vector<std::unique_ptr<CRmWave>> m_waves;
    std::array<std::vector<double>, kStatisticWaves> m_centre;
    std::array<std::optional<double>, kStatisticWaves> m_sigma;
    QImage m_chart;
    QScrollBar* m_centreBar = nullptr;
    QScrollBar* m_gainBar = nullptr;
    QLabel* m_centreText = nullptr;
    QLabel* m_gainText = nullptr;
    std::array<QRadioButton*, 2> m_kRadio{};
    std::array<QRadioButton*, 2> m_modeRadio{};
    std::array<QRadioButton*, kStatisticWaves> m_waveRadio{};
};
