// The slope-map windows: the control window ("Slope Calculation") with the
// measurement's image, two pixel cursors and their waves annotated with the
// slope and rise arithmetic, the gain and threshold bars, the map options,
// zoom and saves; and the map window ("Slope Map") showing the three maps
// with the cursor markers, their drag and a read-out tool tip.
#pragma once

#include "analysis/propagation/SlopeMaps.h"
#include "analysis/propagation/gui/MapToolWindow.h"
#include "canvas/ColorTableFile.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <memory>
#include <optional>
#include <string>

class CRmWave;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

// The map window: the three maps with the cursor markers, their drag and a
// read-out tool tip (CDlgSlopeMap paints it and takes its mouse).
using CDlgSlopeMapMap = MapToolWindow;

class CDlgSlopeMap : public CModelessWindow, public MapToolWindow::Owner {
    Q_OBJECT
public:
    CDlgSlopeMap(CTarqoDoc& doc, QWidget* parent);
    ~CDlgSlopeMap() override;

    // Buttons and options.
    void OnRecalc();
    void OnReload();
    void SetContour(bool on);
    void SetColor(bool on);
    void SetCursorOn(bool on);
    void SetZoom(int zoom);  // 1 .. 4
    void OnLoadColorFile(std::optional<std::string> path = std::nullopt);
    void OnSave(std::optional<std::string> path = std::nullopt);
    bool SaveImage(const std::string& path);
    bool WriteSlopeCsv(const std::string& path);
    // Scroll bar actions (QAbstractSlider::SliderAction) and thumb positions.
    void OnGainAction(int action, int thumb = 0);
    void OnThresholdAction(int action, int thumb = 0);
    // The left panel's mouse (panel coordinates).
    void PanelPress(QPoint p);
    void PanelMove(QPoint p);
    void PanelRelease();
    // A cursor moved on the map window.
    void MoveCursorFromMap(int k, QPoint pixel);

    const SlopeMaps& Maps() const { return m_maps; }
    QPoint CursorPoint(int k) const { return m_cursors[std::size_t(k)]; }
    int Zoom() const { return m_zoom; }
    bool ColorOn() const { return m_colorOn; }
    bool ContourOn() const { return m_contourOn; }
    bool CursorOn() const { return m_cursorOn; }
    int Threshold() const { return 128 - m_thresholdPos; }
    int ThresholdPosition() const { return m_thresholdPos; }
    int WaveGain() const { return m_waveGain; }
    int WaveGainPosition() const { return m_waveGainPos; }
    const RmInfoBlock& Settings() const { return m_settings; }
    const QImage& Picture() const { return m_picture; }
    const QImage& Panel() const { return m_panel; }
    const std::array<QPoint, 3>& MapOrigins() const { return m_origins; }
    CDlgSlopeMapMap* MapWindow() const { return m_mapWindow.get(); }
    int RoiWidth() const;
    int RoiHeight() const;
    const CRmWave* Wave(int k) const { return m_waves[std::size_t(k)].get(); }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;

private:
    // The map window's painting and mouse.
    void PaintMap(MapToolWindow& map) override;
    void MapPress(MapToolWindow& map, QPoint p) override;
    void MapMove(MapToolWindow& map, QPoint p) override;
    void MapRelease(MapToolWindow& map) override;
    // The map (0 slope, 1 time, 2 rise) under a map window point, or -1.
    int MapAt(QPoint p) const;
    void BuildControls();
    void TakeSettings();
    void ComputeWaves();
    void DrawWavePanel();
    // Draws the three maps; a map or colour-bar buffer that cannot be had
    // shows its memory error (the maps' after a zoom change another) and
    // leaves the picture white until the next drawing succeeds.
    void DrawMaps(bool afterZoom = false);
    void ShowMapWindow();
    void MakePicture();

    RmInfoBlock m_settings;
    SlopeMaps m_maps;
    MapPalette m_palette;
    int m_zoom = 3;
    int m_previousZoom = 3;
    bool m_colorOn = true;
    bool m_contourOn = true;
    bool m_cursorOn = true;
    int m_thresholdPos = 108;
    int m_waveGain = 0;
    int m_waveGainPos = 0;
    bool m_dragging = false;
    int m_dragIndex = -1;
    std::array<QPoint, 2> m_cursors{};
    std::array<std::unique_ptr<CRmWave>, 2> m_waves;
    std::array<QPoint, 3> m_origins{};
    QImage m_panel;
    QImage m_picture;
    std::unique_ptr<CDlgSlopeMapMap> m_mapWindow;
    QWidget* m_panelView = nullptr;
    QScrollBar* m_gainBar = nullptr;
    QScrollBar* m_thresholdBar = nullptr;
    QLabel* m_gainText = nullptr;
    QLabel* m_thresholdText = nullptr;
    QCheckBox* m_cursorBox = nullptr;
    QCheckBox* m_contourBox = nullptr;
    QCheckBox* m_colorBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
};
