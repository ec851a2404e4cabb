// "Drift Remove": the dialog of the polynomial (degree 1 to 6) or
// exponential drift removal. Four reference waves are averaged in display
// units and a drift line fitted through the average; the time constant of
// the exponential line and, with "(3)Fitting", the ten-frame window of the
// per-pixel scaling are dragged on the graph; Preview shows the removal on
// the preview wave and enables "Drift OK". The dialog changes no frame:
// RemoveDriftWithDialog runs the removal after OK.
#pragma once

#include "processing/gui/CPointPickDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CCalcView;
class CTarqoDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class CDlgDrift : public CPointPickDialog {
    Q_OBJECT
public:
    explicit CDlgDrift(CRmData* data, QWidget* parent = nullptr);
    ~CDlgDrift() override;

    // Set by the launcher, read back after OK.
    std::array<QPoint, 5> m_points{};
    int m_baseline = 0;      // V, the window start
    int m_exponential = 0;   // 1: the exponential line
    int m_degree = 2;
    std::array<double, 10> m_coefficients{};
    double m_rate = 1.0;     // A
    std::int32_t m_amplitude = 0;
    std::int32_t m_rawAmplitude = 0;
    std::int32_t m_meanBackground = 0;
    int m_tau = 1;

    void AverageReferenceWaves();
    // The line of the current mode (the polynomial keeping its coefficients).
    void FitLine();
    void OnPreview() override;
    void accept() override;

    bool Fitting() const;
    bool PreviewDone() const { return m_previewDone; }
    const std::vector<std::int32_t>& Average() const { return m_average; }
    const std::vector<std::int32_t>& Line() const { return m_line; }
    const std::vector<std::int32_t>& PreviewValues() const { return m_preview; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    bool OnOpen() override;
    void OnWaveGainChanged() override;
    void Render() override;
    void DrawLegend(QPainter& dc) override;
    void OnPointMoved(int index) override;
    // The baseline window when fitting (1) and the time line of the
    // exponential line (2).
    int GraphHandleAt(QPoint p) override;
    void OnGraphDrag(int handle, QPoint p) override;

private:
    int X(int frame) const;       // graph axis over start .. end - 1
    int Sign() const;
    void FitExponential();
    void ShowTimeConstant();
    void UpdateRatioNote();
    void OnModeChanged();

    std::vector<std::int32_t> m_average, m_line, m_preview, m_scaled;
    std::int32_t m_previewAmplitude = 0;
    std::int32_t m_previewBackground = 0;
    bool m_previewDone = false;
    QComboBox* m_degreeBox = nullptr;
    QLabel* m_dimLabel = nullptr;
    QCheckBox* m_expBox = nullptr;
    QCheckBox* m_fitting = nullptr;
    QLabel* m_tcText = nullptr;
    QLabel* m_dragNote = nullptr;
    QLabel* m_ratioNote = nullptr;
    QLabel* m_backText = nullptr;
    QPushButton* m_ok = nullptr;
};

// The Calculation page's "Drift Remove": -1 cancelled or refused (nothing
// changed), 0 exponential removal (p1 = A, p2 = ratio as the entry stores
// them), else the polynomial degree (p1 = 1).
int RemoveDriftWithDialog(CRmData& data, double& p1, double& p2, const std::function<int(CDlgDrift&)>& run = {});

// Binds the page's "Drift Remove" button (1146): the dialog, the removal, the
// entry (type 9 with the degree, or 24 with A and the ratio), the refresh.
void InstallDriftRemoveHandler(CCalcView& page, CTarqoDoc& doc, std::function<void(CRmData*)> afterStep,
                               std::function<int(CDlgDrift&)> run = {});
