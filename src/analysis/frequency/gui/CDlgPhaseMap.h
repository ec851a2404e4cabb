// The phase map: the control window (CDlgPhaseMap) shows the measurement's
// image, a clicked pixel's wave with its Hilbert part and its phase-space
// plot; "Map Create" computes every active pixel's phase per frame
// (PhaseMap.h), which the map window (CDlgPhaseMapMap) shows frame by frame
// with a slider, a movie and the AVI of all frames.
#pragma once

#include "analysis/frequency/PhaseMap.h"
#include "canvas/ColorTableFile.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <memory>

class CRmWave;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class CDlgPhaseMap;

class CDlgPhaseMapMap : public QDialog {
    Q_OBJECT
public:
    CDlgPhaseMapMap(CDlgPhaseMap& owner, QWidget* parent);
    int Frame() const { return m_k; }
    void SetFrame(int k);
    // Title and slider from the frame number, repainted.
    void ShowFrameNumber();
    QScrollBar* Slider() const { return m_slider; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDlgPhaseMap& m_owner;
    QScrollBar* m_slider;
    int m_k = 0;
};

class CDlgPhaseMap : public CModelessWindow {
    Q_OBJECT
public:
    CDlgPhaseMap(CTarqoDoc& doc, QWidget* parent);
    ~CDlgPhaseMap() override;

    const PhaseCube& Cube() const { return m_cube; }
    const PixelPhase& Clicked() const { return m_pixel; }
    QPoint ClickedPoint() const;
    const QImage& Picture() const { return m_picture; }
    const QImage& MapBitmap() const { return m_mapBitmap; }
    int Zoom() const { return m_zoom; }
    int N() const { return m_n; }
    bool MovieRunning() const { return m_timer.isActive(); }
    CDlgPhaseMapMap& MapWindow() { return *m_mapWindow; }
    const MapPalette& Palette() const { return m_palette; }

    // The handlers (also reached by the controls).
    void OnReloadSettings();
    void OnMapCreate();
    void OnZoomChange(int zoom);
    void OnMovie();
    void OnSaveAvi();
    void OnLoadColorCsv();
    void Click(QPoint p);
    // Frame k into the map bitmap; "Error[DLG(DFMap) 0650]: memory error"
    // when its frame image or colour bar cannot be had (the map stays white).
    void RenderPhaseFrame(int k);

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void DrawPhaseFrameInto(int k);
    void MakeClickedWave(QPoint point);
    void ComputePixelPhase();
    void DrawPhaseSpacePlot();
    void NewMapBitmap();
    void OnWaveGainAction(int action);

    RmInfoBlock m_block;
    std::unique_ptr<CRmWave> m_wave;
    PixelPhase m_pixel;
    PhaseCube m_cube;
    int m_n = 0;
    int m_zoom = 3;
    int m_waveGain = 1;
    QImage m_picture, m_mapBitmap;
    MapPalette m_palette;
    QTimer m_timer;
    std::unique_ptr<CDlgPhaseMapMap> m_mapWindow;
    // What the map window shows as built (noted at its first opening).
    dialogs::ControlTemplate m_mapTemplate;

    QScrollBar* m_gainBar = nullptr;
    QLabel* m_gainLabel = nullptr;
    QComboBox* m_zoomList = nullptr;
    QPushButton* m_movieButton = nullptr;
};
