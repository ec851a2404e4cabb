// "Line Modify": colour, style (solid, dash, dot), width 1 to 4 and arrows
// of line annotations. The empty fourth style entry leaves the style as it was.
#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;

class CDlgLineModify : public QDialog {
    Q_OBJECT
public:
    explicit CDlgLineModify(QWidget* parent = nullptr);

    std::uint32_t m_lineColor = 0;  // COLORREF
    std::int32_t m_lineStyle = 0;   // 0 solid, 1 dash, 2 dot
    std::int32_t m_lineWidth = 1;   // 1 to 4
    std::int32_t m_lineArrows = 0;  // 0 none, 1 end, 2 start, 3 both

    int exec() override;
    void OnColor();
    // Takes the choices (OK).
    void OnOK();

    QComboBox* StyleCombo() const { return m_style; }    // 1150
    QComboBox* WidthCombo() const { return m_width; }    // 1151
    QComboBox* ArrowCombo() const { return m_arrows; }   // 1152

private:
    void ShowColor();

    QComboBox* m_style = nullptr;
    QComboBox* m_width = nullptr;
    QComboBox* m_arrows = nullptr;
    QLabel* m_swatch = nullptr;
};
