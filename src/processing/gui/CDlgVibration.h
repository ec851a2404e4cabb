// "Vibration Remove": four reference points whose averaged waves make the
// vibration wave, and a preview point on which Preview shows the fitted wave
// removed (red curve) and enables OK. The removal runs after OK with the
// average converted to frame units at the measurement's own gain.
#pragma once

#include "processing/gui/CPointPickDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollBar;

class CDlgVibration : public CPointPickDialog {
    Q_OBJECT
public:
    explicit CDlgVibration(CRmData* data, QWidget* parent = nullptr);
    ~CDlgVibration() override;

    bool OnInitDialog();
    void OnPreview();
    void accept() override;

    std::array<QPoint, 5> m_points{};
    bool m_previewDone = false;
    // The average of the reference waves in display units, one per frame.
    const std::vector<std::int32_t>& Average() const { return m_average; }
    const std::vector<std::int32_t>& Preview() const { return m_preview; }

protected:
    void Render() override;
    void DrawLegend(QPainter& dc) override;
    void OnPointMoved(int) override;
    void showEvent(QShowEvent* event) override;

private:
    void ComputeAverage();
    void OnGainScroll(int action);

    std::vector<std::int32_t> m_average, m_preview;
    int m_waveGain = 50;
    bool m_initialised = false;
    QScrollBar* m_gainBar = nullptr;
    QLineEdit* m_gainEdit = nullptr;
    QPushButton* m_ok = nullptr;
};

// The Calculation page's "Vibration Remove": 1 when the frames changed, 0
// when cancelled or refused (nothing changed).
int RemoveVibrationWithDialog(CRmData& data, const std::function<int(CDlgVibration&)>& run = {});
