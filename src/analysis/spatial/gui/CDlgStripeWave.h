// The "Stripe Wave" window: the profile of a measurement along the pixels of
// one stripe at its current frame, with a square filter, a second
// measurement of the same ROI size drawn over it, the width at half maximum,
// and the profile and all-frames CSV files. It belongs to one stripe map
// window, which hands it the stripe and refreshes it.
#pragma once

#include "analysis/spatial/StripeProfile.h"
#include "view/DataRegistry.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <functional>

class CDlgStripeMapGL;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

class CDlgStripeWave : public CModelessWindow {
    Q_OBJECT
public:
    CDlgStripeWave(CTarqoDoc& doc, QWidget* parent, const CDlgStripeMapGL* map);
    ~CDlgStripeWave() override;

    // What the map window hands over before an opening and each refresh.
    void HandOver(CRmData* data, int kind, const std::vector<QPoint>& path, int stripe,
                  int chartWidth, const std::array<int, 3>& markers);
    void SetMarker(int marker, int chartPosition);
    // Title, profile and chart again.
    void Refresh();

    void OnSelectFilter(int filter);
    void OnSelectSecondData(int index);
    void OnFwhmCheck(bool on);
    void OnStartZero(bool on);
    void OnGainAction(int action);
    void OnCsvExport();
    void OnFwhmCsvExport();

    const std::vector<QPoint>& Pixels() const { return m_pixels; }
    const StripeProfileValues& Values() const { return m_first; }
    CRmData* Second() const { return m_second.Get(); }
    double Fwhm() const { return m_fwhm; }
    QString FwhmText() const;
    const QImage& Chart() const { return m_chart; }
    int Gain() const { return m_gain; }
    int Filter() const { return m_filter; }

    // Told when the window's close box closes it.
    std::function<void()> onClosed;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ComputeProfile();
    void DrawProfile();
    StripeProfileCsv CsvInput() const;
    std::string DefaultName(const std::string& suffix) const;

    const CDlgStripeMapGL* m_map;
    int m_kind = 1;
    std::vector<QPoint> m_path;
    int m_stripe = 0;
    int m_chartWidth = 0;
    std::array<int, 3> m_markers{};
    view::DataRef m_second;
    std::vector<QPoint> m_pixels;
    StripeProfileValues m_first, m_secondValues;
    int m_gain = 50;
    int m_gainPos = 0;
    bool m_startZero = false;
    int m_filter = 0;
    bool m_fwhmOn = false;
    double m_fwhm = -1;
    int m_left = -1, m_right = -1;
    QImage m_chart;

    QScrollBar* m_gainBar = nullptr;
    QLabel* m_gainText = nullptr;
    QCheckBox* m_startZeroCheck = nullptr;
    QComboBox* m_secondCombo = nullptr;
    QComboBox* m_filterCombo = nullptr;
    QCheckBox* m_fwhmCheck = nullptr;
    QLabel* m_fwhmText = nullptr;
};
