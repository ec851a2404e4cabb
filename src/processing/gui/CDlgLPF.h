// "HighPassFilter / LowPassFilter": the parameter window of the temporal
// high-pass and low-pass filters. Four reference pixels (dragged on the image)
// show their raw waves with the filtered preview as a red curve; the window
// returns the weight (1 .. 99 percent) and the mode (0 low pass, 1 high
// pass). It never changes the measurement's frames.
#pragma once

#include "processing/gui/CPointPickDialog.h"

#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

class CDlgLPF : public CPointPickDialog {
    Q_OBJECT
public:
    explicit CDlgLPF(CRmData* data, QWidget* parent = nullptr);
    ~CDlgLPF() override;

    // Set by the caller before the window opens, read back after OK.
    std::int32_t m_weight = 50;
    std::int32_t m_mode = 0;

    // Opens the window's content (also run by exec/show).
    void ComputePreview();
    const std::array<std::vector<std::int16_t>, 4>& Preview() const { return m_preview; }

protected:
    bool OnOpen() override;
    void OnWaveGainChanged() override;
    void Render() override;
    void DrawLegend(QPainter& dc) override;
    void OnPointMoved(int) override;

private:
    void OnWeightScroll(int action);
    void ShowWeightTexts();
    void SetMode(int mode);

    std::array<std::vector<std::int16_t>, 4> m_preview;
    QScrollBar* m_weightBar = nullptr;
    QLabel* m_ratio = nullptr;
    QLabel* m_timeConstant = nullptr;
    QLabel* m_cutOff = nullptr;
    QRadioButton* m_hpf = nullptr;
    QRadioButton* m_lpf = nullptr;
};
