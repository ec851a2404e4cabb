// "Export Wave CSV": how the exported values derive from the raw frame values
// (filtered, divided by the averaging number, inverted, divided by the
// background image or by the background maximum), with the expression.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class CRmData;
class QCheckBox;
class QLabel;

class CDlgExportWaveCSV : public QDialog {
    Q_OBJECT
public:
    CDlgExportWaveCSV(const CRmData& data, QWidget* parent = nullptr);

    std::int32_t m_options = 0;  // set by OK

    void OnOK();

private:
    void Rebuild();
    std::array<QCheckBox*, 5> m_boxes{};  // options 1, 2, 4, 8, 16
    QLabel* m_expression = nullptr;
};
