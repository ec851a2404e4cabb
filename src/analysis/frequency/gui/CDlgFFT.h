// The FFT window of one measurement: spectra of its optical waves (canvas
// mode) or of up to four analog channels (analog mode) in the upper panel,
// the band-filtered time courses in the lower panel, drag zoom, tool tip,
// spectrum and filtered-wave CSV files, and the filtered new measurement or
// the write-back of filtered analog channels. The computation is FftSpectra;
// this window reads the measurement, draws and takes input.
//
// Each measurement has at most one FFT window (FrequencyWindows.cpp keeps
// them); closing sends WM_FFT_CLOSED, and the keeper deletes the window.
#pragma once

#include "analysis/frequency/FftSpectra.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// Control ids of the FFT window (object names of its controls).
enum : int {
    IDC_FFT_AMPLITUDE = 1121,
    IDC_FFT_PHASE = 1122,
    IDC_FFT_REAL = 1129,
    IDC_FFT_IMAG = 1241,
    IDC_FFT_DB = 1643,
    IDC_FFT_WINDOW = 1496,
    IDC_FFT_GAIN_BAR = 1218,
    IDC_FFT_WAVE_GAIN_BAR = 1219,
    IDC_FFT_GAIN_LABEL = 1252,
    IDC_FFT_WAVE_GAIN_LABEL = 1253,
    IDC_FFT_UPDATE = 1339,
    IDC_FFT_SAVE_CSV = 1232,
    IDC_FFT_IFFT = 1497,
    IDC_FFT_SAVE_IFFT_CSV = 1055,
    IDC_FFT_CREATE = 1242,
    IDC_FFT_BAND1_LOW = 1498,
    IDC_FFT_BAND1_HIGH = 1499,
    IDC_FFT_NOTCH = 1500,
    IDC_FFT_BAND2_LOW = 1501,
    IDC_FFT_BAND2_HIGH = 1502,
    IDC_FFT_BAND2_NOTCH = 1503,
    IDC_FFT_BAND3_LOW = 1504,
    IDC_FFT_BAND3_HIGH = 1505,
    IDC_FFT_BAND3_NOTCH = 1506,
    IDC_FFT_FILTER2 = 1673,
    IDC_FFT_FILTER3 = 1674,
    IDC_FFT_HIDDEN_CLOSE = 1342,
};

class CDlgFFT : public CModelessWindow {
    Q_OBJECT
public:
    CDlgFFT(CTarqoDoc& doc, QWidget* parent);
    ~CDlgFFT() override;

    // Analog mode with the chosen channels 1 to 4; set before Create.
    void SetAnalogMode(bool analog, const std::array<bool, 4>& channels);
    bool IsAnalogMode() const { return m_analogMode; }

    const QImage& SpectrumPanel() const { return m_spectrumPanel; }
    const QImage& WavePanel() const { return m_wavePanel; }
    const FftSpectra& Spectra() const { return m_spectra; }
    std::pair<int, int> SpectrumRange() const { return {m_specLow, m_specHigh}; }
    std::pair<int, int> WaveRange() const { return {m_waveFirst, m_waveLast}; }
    const QString& ToolTipText() const { return m_tipText; }
    int SpectrumGain() const { return m_gain; }
    int WaveGain() const { return m_waveGain; }
    double SamplingMs() const { return m_T; }
    const std::vector<FftWaveLabel>& Labels() const { return m_labels; }

    // The button handlers (also reached by the buttons).
    void OnUpdate();
    void OnSaveCsv();
    void OnIfft();
    void OnSaveIfftCsv();
    void OnCreateFilteredData();

    // Mouse handling of the panels in window coordinates (the widget's events call them).
    void PanelPress(QPoint p);
    void PanelMove(QPoint p);
    void PanelRelease(QPoint p);

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildControls();
    void AllocBuffers();
    void ComputeSpectra();
    void DrawSpectrum();
    void DrawWave();
    void OnGainAction(int action);
    void OnWaveGainAction(int action);
    void SetDisplayMode(int mode);
    void EnableBands();
    std::vector<int> ChosenChannels() const;  // 0-based
    std::int64_t SampleCount() const;         // frames, times the samples per frame in analog mode

    bool m_analogMode = false;
    std::array<bool, 4> m_channels{};

    FftSpectra m_spectra;
    std::vector<FftWaveLabel> m_labels;
    QImage m_spectrumPanel, m_wavePanel;
    bool m_waveBitmap = false;
    double m_T = 1;
    int m_gain = 10;
    int m_waveGain = 1;
    int m_displayMode = 1;  // 1 amplitude, 2 phase, 3 real, 4 imaginary
    bool m_dB = true;
    int m_specLow = 0, m_specHigh = 0, m_waveFirst = 0, m_waveLast = 0;
    bool m_specDrag = false, m_waveDrag = false;
    int m_dragStart = 0, m_dragEnd = 0;
    QString m_tipText;

    QButtonGroup* m_modeGroup = nullptr;
    QCheckBox* m_dbBox = nullptr;
    QComboBox* m_windowList = nullptr;
    QScrollBar* m_gainBar = nullptr;
    QScrollBar* m_waveGainBar = nullptr;
    QLabel* m_gainLabel = nullptr;
    QLabel* m_waveGainLabel = nullptr;
    QPushButton* m_createButton = nullptr;
    QLineEdit* m_edits[6] = {};  // band 1 low, high, band 2 low, high, band 3 low, high
    QCheckBox* m_notch = nullptr;
    QCheckBox* m_filter2 = nullptr;
    QCheckBox* m_filter3 = nullptr;
    QCheckBox* m_hiddenNotch[2] = {};
};
