// "Removal of a pulsating noize": finds the heartbeat in an analog ECG
// channel, offers the pulse frequency as the cut-off of an ideal FFT
// low-pass, previews it on one pixel wave and makes the low-passed new
// measurement. Modal; the Calculation page's "Remove PlsNoize" runs it
// through RunPulseNoiseRemoval. The computation is PulseNoise.h.
#pragma once

#include "analysis/frequency/PulseNoise.h"
#include "canvas/gui/CZoomFitDialog.h"
#include "data/RmRecords.h"

#include <QImage>

#include <cstdint>
#include <memory>

class CRmData;
class CRmWave;
class CTarqoDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;

class CDlgRemovePlsNoize : public CZoomFitDialog {
    Q_OBJECT
public:
    CDlgRemovePlsNoize(CTarqoDoc& doc, CRmData& data, QWidget* parent);
    ~CDlgRemovePlsNoize() override;

    // The new measurement once "Create new data" succeeded (the caller takes it).
    std::unique_ptr<CRmData> TakeResult();

    const QImage& Panel() const { return m_panel; }
    const EcgPeaks& Peaks() const { return m_peaks; }
    const PulseNoiseFilter& Filter() const { return m_filter; }
    float Multiplier() const { return m_multiplier; }
    CRmWave* PreviewWave() const { return m_wave.get(); }

    // The handlers (also reached by the controls).
    void DetectEcgPeaks();
    void OnPreview();
    void OnCreateNewData();
    // A press, move and release in dialog coordinates.
    void PanelPress(QPoint p);
    void PanelMove(QPoint p);
    void PanelRelease();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DrawPanel();
    double AnalogScale() const;  // g / (r x 41)

    CTarqoDoc& m_doc;
    CRmData& m_data;
    RmInfoBlock m_block;
    std::unique_ptr<CRmWave> m_wave;
    std::unique_ptr<CRmData> m_result;
    EcgPeaks m_peaks;
    PulseNoiseFilter m_filter;
    float m_multiplier = 1.5f;
    int m_channel = 0;
    int m_waveGain = 1;
    int m_analogGain = 10;
    bool m_dragging = false;
    QImage m_panel;

    QComboBox* m_channelList = nullptr;
    QLineEdit* m_multiplierEdit = nullptr;
    QLabel* m_intervalText = nullptr;
    QLineEdit* m_cutoffEdit = nullptr;
    QScrollBar* m_waveGainBar = nullptr;
    QScrollBar* m_analogGainBar = nullptr;
    QLabel* m_waveGainLabel = nullptr;
    QLabel* m_analogGainLabel = nullptr;
};

// Runs the dialog on `data`; the new low-passed measurement when the dialog
// made one, else none. The caller adds it to the canvas.
std::unique_ptr<CRmData> RunPulseNoiseRemoval(CTarqoDoc& doc, CRmData& data, QWidget* parent);
