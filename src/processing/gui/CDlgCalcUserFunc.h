// "Calculation of User Function": the window of the Calculation page's
// "User Function(t)". The eight coefficients of the seven-tap filter are
// edited as text (numbers only, read in the C locale); two reference pixels
// dragged on the image show their raw waves and, after "Preview", the
// filtered result as red curves. The window never changes the frames.
// Return and Escape do nothing in it (dialogs::IgnoreEnterEsc).
#pragma once

#include "processing/FilterSteps.h"
#include "processing/gui/CPointPickDialog.h"

#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollBar;

class CDlgCalcUserFunc : public CPointPickDialog {
    Q_OBJECT
public:
    explicit CDlgCalcUserFunc(CRmData* data, QWidget* parent = nullptr);
    ~CDlgCalcUserFunc() override;

    // Set by the caller before the window opens, read back after OK.
    processing::UserCoefficients m_coefficients{0, 0, 0, 1, 0, 0, 0, 1};
    std::array<QPoint, 2> m_points{};

    // Reads the eight edits; false after its message (the coefficients read
    // before the bad one keep their new values).
    bool OnParamSet();
    void OnPreview() override;
    // OK: "Param Set", then the window ends only when it showed no message.
    void OnOk();
    QString FormulaText() const;
    const std::array<std::vector<std::int32_t>, 2>& Results() const { return m_results; }
    bool PreviewDone() const { return m_previewDone; }

protected:
    bool OnOpen() override;
    void Render() override;
    void DrawLegend(QPainter& dc) override;

private:
    void ShowFormula();

    std::array<std::vector<std::int32_t>, 2> m_results;
    bool m_previewDone = false;
    std::array<QLineEdit*, 8> m_edits{};
    QLabel* m_formula = nullptr;
};
