// The "Cell count" window: the measurement's image binarised while a
// threshold line is dragged over its intensity histogram, the dark regions
// labelled and counted on release, and a size range picked by typing or by
// dragging over the size histogram. Closing sends WM_CELL_COUNT_CLOSED.
#pragma once

#include "analysis/spatial/CellCount.h"
#include "view/gui/CModelessWindow.h"

#include <QRect>

class QCheckBox;
class QLineEdit;

class CDlgLabelingTest : public CModelessWindow {
    Q_OBJECT
public:
    CDlgLabelingTest(CTarqoDoc& doc, QWidget* parent);
    ~CDlgLabelingTest() override;

    const CellCounter& Counter() const { return m_counter; }
    int Threshold() const { return m_threshold; }
    QRect IntensityRect() const { return m_intensityRect; }
    QRect SizeRect() const { return m_sizeRect; }
    QString CountText() const;
    QString RangeCountText() const;

    // "Set": paints the regions inside the typed range.
    void OnSetLimit();
    // "Canvas setting reload": reads the measurement's current picture again.
    void OnReload();

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildIntensityHistogram();
    void LayoutControls(int x);
    void OnLabeling();
    void ShowLimits();
    int DrawnWidth() const;

    CellCounter m_counter;
    int m_threshold = 127;
    bool m_thresholdDrag = false;
    bool m_rangeDrag = false;
    bool m_rangeMoved = false;
    int m_rangeStart = 0, m_rangeCurrent = 0;
    int m_zoom = 1;
    bool m_smooth = false;
    QRect m_imageRect, m_intensityRect, m_sizeRect;
    QWidget* m_controls = nullptr;
    QLineEdit* m_thresholdEdit = nullptr;
    QLineEdit* m_count = nullptr;
    QLineEdit* m_lower = nullptr;
    QLineEdit* m_upper = nullptr;
    QLineEdit* m_rangeCount = nullptr;
    QCheckBox* m_overwrite = nullptr;
};
