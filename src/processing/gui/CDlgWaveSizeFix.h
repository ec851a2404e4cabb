// "Wave Size Fix" (F6): evens out the signal amplitude over the region. The
// base wave (dragged on the image) sets the amplitude; every pixel whose
// amplitude is above the threshold percentage of it is scaled to it in all
// frames. The compare wave and, after Preview, its scaled form in red show
// what a pixel gets. The window object stays with the view and keeps the
// filter and the threshold for the next opening. The fix keeps no undo copy
// and no history entry.
#pragma once

#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CRmWave;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

class CDlgWaveSizeFix : public CModelessWindow {
    Q_OBJECT
public:
    CDlgWaveSizeFix(CTarqoDoc& doc, QWidget* parent);
    ~CDlgWaveSizeFix() override;

    // Called after a fix changed the frames (the canvas redraws the data).
    std::function<void(CRmData*)> m_afterFix;

    float m_sizeFactor = 4.0f;  // 100 / threshold percent
    int m_filterIndex = 1;      // 0: 3 frames, 1: 5 frames

    bool OnPreview();
    // "Size Fix OK": false when the threshold is refused or nothing ran.
    bool ExecuteSizeFix();
    bool PreviewShown() const { return m_preview; }
    std::int32_t BaseAmplitude() const { return m_base.amplitude; }
    std::int32_t CompareAmplitude() const { return m_compare.amplitude; }
    const QImage& Picture() const { return m_picture; }
    CRmWave* BaseWave() const { return m_baseWave.get(); }
    CRmWave* CompareWave() const { return m_compareWave.get(); }
    // The window's OK command (Return): closes it, as "Close" does.
    void accept() override;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDataRemoved(CRmData* data) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Smoothed {
        std::vector<double> values;
        std::int32_t amplitude = 0;
    };
    Smoothed Smooth(const CRmWave& wave) const;
    void Render();
    void OnGainScroll(int action);
    void Free();
    int HalfWidth() const { return m_filterIndex == 0 ? 1 : 2; }

    RmInfoBlock m_display;
    QImage m_picture;
    std::unique_ptr<CRmWave> m_baseWave, m_compareWave;
    Smoothed m_base, m_compare;
    CRmWave* m_dragged = nullptr;
    bool m_preview = false;
    bool m_running = false;
    bool m_stop = false;
    int m_waveGain = 50;
    QScrollBar* m_gainBar = nullptr;
    QLineEdit* m_gainEdit = nullptr;
    QComboBox* m_filter = nullptr;
    QLineEdit* m_threshold = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_fixButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
