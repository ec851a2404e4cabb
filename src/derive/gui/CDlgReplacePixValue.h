// "Replace pixels with surrounding pixels": repairs single pixels of a private
// working copy of a measurement. The user picks a pixel (curve A, its time
// course), sees the replacement from its neighbours (curve B, average or
// "Median"), replaces A by B, undoes points from the history list, saves the
// list as CSV, and hands the copy to the canvas ("New Data to Canvas",
// WM_REPLACE_PIX_DATA_ADDED); closing discards the copy.
#pragma once

#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class CRmWave;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;

class CDlgReplacePixValue : public CModelessWindow {
    Q_OBJECT
public:
    CDlgReplacePixValue(CTarqoDoc& doc, QWidget* parent);
    ~CDlgReplacePixValue() override;

    // The working copy ("%s_Replaced"); null when it could not be made. The
    // canvas takes it with TakeWorkingCopy after WM_REPLACE_PIX_DATA_ADDED.
    CRmData* WorkingCopy() const { return m_copy.get(); }
    std::unique_ptr<CRmData> TakeWorkingCopy();

    // The chosen ROI pixel of curve A and curve B.
    QPoint Point() const { return m_point; }
    void SetPoint(QPoint p);
    const std::vector<std::int16_t>& CurveB() const { return m_curveB; }
    std::int32_t m_useAverage = 1;

    void OnReplace();
    void OnUndo();
    void OnHistorySave();
    void OnNewDataToCanvas();
    QStringList HistoryLines() const;
    const QImage& Picture() const { return m_picture; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ComputeCurveB();
    void RecomputeA();
    void DrawPicture();
    void ShowPoint();
    void OnGainScroll(int position);
    void OnHistorySelected();
    bool Usable() const { return m_copy != nullptr; }

    std::unique_ptr<CRmData> m_copy;
    std::unique_ptr<CRmWave> m_wave;
    RmInfoBlock m_display;
    std::vector<std::int16_t> m_curveB;
    QPoint m_point;
    std::int32_t m_waveGain = 0;
    std::int32_t m_graphWidth = 400;
    bool m_dragging = false;
    bool m_spinChanged = false;
    QImage m_picture;

    QComboBox* m_zoom = nullptr;
    QSpinBox* m_x = nullptr;
    QSpinBox* m_y = nullptr;
    QScrollBar* m_gainBar = nullptr;
    QLineEdit* m_gainText = nullptr;
    QRadioButton* m_average = nullptr;
    QRadioButton* m_median = nullptr;
    QListWidget* m_history = nullptr;
    std::vector<QWidget*> m_controls;  // inert when the copy could not be made
};

namespace derive {
// The canvas side of WM_REPLACE_PIX_DATA_ADDED: the working copy goes to the
// canvas and the window is destroyed. Nothing when the window is not open.
void OnReplacePixDataAdded(CTarqoDoc& doc, CDlgReplacePixValue& window);
}  // namespace derive
