// "ROI Monitor": the region of interest of the live image typed as a
// rectangle (corners) or a circle (centre, radius), and the minimum, maximum
// and average of the live values inside it, which the acquisition window
// computes after every monitor frame. The window and the acquisition window
// keep their own copy of the region and exchange it: WM_ROI_MONITOR_CHANGED
// (sent) when the user set one here, ShowRegion when it was dragged there;
// closing sends WM_ROI_MONITOR_CLOSED.
#pragma once

#include "acquisition/AcqWindowModel.h"
#include "view/gui/CModelessWindow.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgROI_Monitor : public CModelessWindow {
    Q_OBJECT
public:
    CDlgROI_Monitor(CTarqoDoc& doc, QWidget* parent);
    ~CDlgROI_Monitor() override;

    // The region and the image size that bounds the inputs (the owner's).
    AcqRoi roi;
    int imageW = 96;
    int imageH = 64;

    // Writes the seven edits from the region.
    void ShowRegion();
    void SetStatistics(const std::string& text);
    void OnKind(int kind);
    void OnSetRectangle();
    void OnSetCircle();

    // For the tests: 0 left, 1 top, 2 right, 3 bottom, 4 centre x, 5 centre y, 6 radius.
    QLineEdit* Edit(int which) const { return m_edits[std::size_t(which)]; }
    QLabel* RectangleError() const { return m_rectError; }
    QLabel* CircleError() const { return m_circleError; }
    QLabel* Statistics() const { return m_statistics; }

protected:
    void OnInitDialog() override;

private:
    void EnableByKind();
    void ShowError(QLabel* label, const std::string& text);
    void TellOwner();

    QRadioButton* m_rectangle = nullptr;
    QRadioButton* m_circle = nullptr;
    std::array<QLineEdit*, 7> m_edits{};
    std::array<QLabel*, 7> m_labels{};
    QPushButton* m_setRectangle = nullptr;
    QPushButton* m_setCircle = nullptr;
    QLabel* m_rectError = nullptr;
    QLabel* m_circleError = nullptr;
    QLabel* m_statistics = nullptr;
};
