// "Special Preview": during a recording with "show preview2(wave included)"
// the measurement that receives the current page, its image played through
// the recorded frames, the trace of analog channel 1 and the time courses of
// the four preview2 points of the acquisition window. The acquisition window
// opens it at the first finished page, updates it after every page and closes
// it at the end of the recording; closing it here sends
// WM_SPECIAL_PREVIEW_CLOSED to the acquisition window. Three bars set the
// image, wave and analog gains of the preview.
#pragma once

#include "acquisition/AcqSpecialPreview.h"
#include "acquisition/AcqRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <vector>

class QLabel;
class QScrollBar;

class CDlgSpecialPreview : public CModelessWindow {
    Q_OBJECT
public:
    CDlgSpecialPreview(CTarqoDoc& doc, QWidget* parent);
    ~CDlgSpecialPreview() override;

    // What the owner hands over before Create: the measurement of the page
    // (owned by the acquisition engine), its settings copy, the preview2
    // points and the mapping of its image box.
    void Bind(CRmData* data, const AqsSetup& setup, const Preview2Points& points,
              const AcqImageGeometry& box);
    // Lets go of the measurement (the preview's own image object goes too).
    void Release();
    CRmData* Measurement() const { return m_data; }

    void UpdateForPage(int pageSlot, int averageIndex);
    void DrawPanel();

    // Bars 1222 image gain, 1223 wave gain, 1224 analog gain (tenths).
    void OnGainBar(int id, int pos);
    int imageGain = 0, waveGain = 0, analogGain = 0;
    QScrollBar* Bar(int id) const;
    QLabel* GainText(int id) const;
    const QImage& Panel() const { return m_panel; }
    const RmInfoBlock& DisplayBlock() const { return m_block; }
    // The frames the last page update played.
    const std::vector<int>& PlayedFrames() const { return m_played; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowTexts();
    std::array<QPoint, 4> PointPixels() const;

    CRmData* m_data = nullptr;
    bool m_addedImage = false;
    AqsSetup m_setup;
    Preview2Points m_points{};
    AcqImageGeometry m_box;
    RmInfoBlock m_block;
    QImage m_panel;
    bool m_panelReady = false;
    bool m_filling = false;
    std::vector<int> m_played;
    std::array<QScrollBar*, 3> m_bars{};
    std::array<QLabel*, 3> m_texts{};
};
