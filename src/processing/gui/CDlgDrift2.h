// "Drift Remove2": the model K (1 - 1/e^(t/tau))^D estimated from the average
// of four reference waves; K (max line), tau (time line) and the ten-frame
// window are dragged on the graph, D set by its bar or "Set"; Preview shows
// the preview wave with the model removed. OK hands the settings to
// RemoveDrift2WithDialog. Return and Escape do nothing in it
// (dialogs::IgnoreEnterEsc): OK, Cancel and the close box end it.
#pragma once

#include "processing/gui/CPointPickDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;

class CDlgDrift2 : public CPointPickDialog {
    Q_OBJECT
public:
    explicit CDlgDrift2(CRmData* data, QWidget* parent = nullptr);
    ~CDlgDrift2() override;

    void AverageReferenceWaves();
    void FitModel();
    void ComputeModelLine();
    void OnPreview() override;
    void OnSet();
    void accept() override;

    std::array<QPoint, 5> m_points{};
    int m_baseline = 0;
    int m_tau = 1;
    double m_K = 0, m_D = 1.0;
    int m_meanBackground = 0;
    bool Fitting() const;
    bool m_previewDone = false;
    const std::vector<double>& Average() const { return m_average; }
    const std::vector<double>& Model() const { return m_model; }
    const std::vector<double>& Preview() const { return m_preview; }

protected:
    bool OnOpen() override;
    void Render() override;
    void OnPointMoved(int index) override;
    // The time line (1), the max line (2) and, when fitting, the baseline
    // window (3).
    int GraphHandleAt(QPoint p) override;
    void OnGraphDrag(int handle, QPoint p) override;

private:
    int X(int frame) const;
    int Sg() const;
    void ShowTimeConstant();
    void OnDScroll(int action);

    std::vector<double> m_average, m_model, m_preview;
    QLineEdit* m_dEdit = nullptr;
    QScrollBar* m_dBar = nullptr;
    QLabel* m_tcText = nullptr;
    QCheckBox* m_fitting = nullptr;
};

// The Calculation page's "Drift Remove2": 1 with `text` the history text, 0
// cancelled or refused (nothing changed, no undo copy).
int RemoveDrift2WithDialog(CRmData& data, std::string& text, const std::function<int(CDlgDrift2&)>& run = {});
