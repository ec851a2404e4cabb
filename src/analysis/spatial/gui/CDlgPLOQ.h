// The "PLOQ" window: the waves of up to four points of the current
// measurement (upper half) and of a second measurement chosen from memory
// (lower half), whose points can be put at the same distances from its own
// base point, the average of each half's waves and their CSV file. Nothing
// in the menus opens it (its command stays disabled); closing sends
// WM_PLOQ_CLOSED.
#pragma once

#include "analysis/spatial/PloqCore.h"
#include "data/RmRecords.h"
#include "view/DataRegistry.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <memory>

class CRmWave;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

class CDlgPLOQ : public CModelessWindow {
    Q_OBJECT
public:
    CDlgPLOQ(CTarqoDoc& doc, QWidget* parent);
    ~CDlgPLOQ() override;

    void SetWaveCount(int count);
    void OnSelectSecondData(int index);
    void OnFix();
    void OnCalcAverage();
    void OnCsvSave();
    void OnGainAction(int half, int action);
    void OnRadiusAction(int half, int action);
    void OnCircle(int half, bool on);
    // Mouse on the pictures, in page pixels.
    void Press(QPoint p);
    void Move(QPoint p);
    void Release();

    CRmData* Second() const { return m_second.Get(); }
    int WaveCount() const { return m_count; }
    bool Fixed() const { return m_fixed; }
    QPoint Base(int half) const { return half == 0 ? m_base1 : m_base2; }
    QPoint Point(int half, int i) const;
    const std::vector<double>& Values(int half, int i) const;
    const std::vector<double>& Average(int half) const { return half == 0 ? m_avg1 : m_avg2; }
    const RmInfoBlock& Block(int half) const { return half == 0 ? m_block1 : m_block2; }
    int GainPosition(int half) const;
    QString RadiusText(int half) const;
    const QImage& Picture(int half) const { return m_pictures[std::size_t(half)]; }
    // Page position of an image pixel of a half.
    QPoint PagePoint(int half, QPoint image) const;
    // The page that holds the pictures and the controls (in a scroll area).
    QWidget* Page() const { return m_page; }

protected:
    void OnInitDialog() override;
    void OnDestroyWindow() override;

private:
    // The page's picture: the two halves' pictures and the colours of the
    // used points, on the page's background.
    QImage PageImage() const;
    void MakeWaves(int half, CRmData* d, const std::array<QPoint, 4>& points);
    void ComputeHalf(int half);
    void DrawHalf(int half);
    void ShowRadius(int half);
    std::optional<QPoint> ImagePixel(int half, QPoint page) const;
    void ReleaseAll();

    view::DataRef m_second;
    view::DataRegistry::Subscription m_secondRemoval;
    int m_count = 3;
    std::array<std::array<std::unique_ptr<CRmWave>, 4>, 2> m_waves;
    QPoint m_base1, m_base2;
    std::array<QPoint, 4> m_stored{};
    bool m_fixed = false;
    std::vector<double> m_distances;
    std::vector<double> m_avg1, m_avg2;
    RmInfoBlock m_block1, m_block2;
    int m_w = 0, m_h = 0, m_zoom = 1, m_boxWidth = 400;
    int m_drag = -1;
    int m_dragWave = -1;
    std::array<QImage, 2> m_pictures;

    QWidget* m_page = nullptr;
    QLabel* m_name = nullptr;
    QComboBox* m_secondCombo = nullptr;
    QComboBox* m_countCombo = nullptr;
    std::array<QLabel*, 2> m_baseText{};
    std::array<QScrollBar*, 2> m_gainBar{};
    std::array<QLabel*, 2> m_gainText{};
    std::array<QScrollBar*, 2> m_radiusBar{};
    std::array<QLabel*, 2> m_radiusText{};
    std::array<QCheckBox*, 2> m_circle{};
};

// The radius bar (0 .. 25): a line moves by 1 inside the range, a page by
// 10 only up from above 10 and down from below 15, the thumb gives its place.
int StepPloqRadius(int position, int sliderAction, int thumb);
