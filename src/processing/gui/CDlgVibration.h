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

    void OnPreview() override;
    void accept() override;

    std::array<QPoint, 5> m_points{};
    bool m_previewDone = false;
    // The average of the reference waves in display units, one per frame.
    const std::vector<std::int32_t>& Average() const { return m_average; }
    const std::vector<std::int32_t>& Preview() const { return m_preview; }

protected:
    bool OnOpen() override;
    void OnWaveGainChanged() override;
    void Render() override;
    void DrawLegend(QPainter& dc) override;
    void OnPointMoved(int) override;

private:
    void ComputeAverage();

    std::vector<std::int32_t> m_average, m_preview;
    QPushButton* m_ok = nullptr;
};

// The Calculation page's "Vibration Remove": 1 when the frames changed, 0
// when cancelled or refused (nothing changed).
int RemoveVibrationWithDialog(CRmData& data, const std::function<int(CDlgVibration&)>& run = {});
