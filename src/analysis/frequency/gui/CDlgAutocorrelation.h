// The autocorrelation window of one measurement: r[j] of every optical wave
// against the delay, normalised to r[0] in the plot. One per measurement
// (FrequencyWindows.cpp keeps them); closing sends WM_AUTOCORRELATION_CLOSED.
#pragma once

#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <cstdint>
#include <vector>

class CDlgAutocorrelation : public CModelessWindow {
    Q_OBJECT
public:
    CDlgAutocorrelation(CTarqoDoc& doc, QWidget* parent);
    ~CDlgAutocorrelation() override;

    const QImage& Plot() const { return m_plot; }
    int Lags() const { return m_n; }
    const std::vector<std::vector<double>>& Values() const { return m_r; }
    const std::vector<std::uint32_t>& Colors() const { return m_colors; }

    // "Update": the buffers again (the range or the waves may have changed),
    // the autocorrelation and the plot.
    void OnUpdate();

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ComputeAutocorrelation();
    void DrawCurves();

    QImage m_plot;
    int m_n = 0;
    std::vector<std::vector<double>> m_r;
    std::vector<std::uint32_t> m_colors;
};
