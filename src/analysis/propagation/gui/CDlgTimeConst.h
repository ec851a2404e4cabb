// The decay time-constant control window ("Show TimeConst Map Control") and
// its map window ("TimeConst Map"): wave gain, reference frame peak + n,
// "ReCalc", cursor and colour switches, colour file, zoom, and the save as
// BMP, JPEG or CSV.
#pragma once

#include "analysis/propagation/TimeConstants.h"
#include "analysis/propagation/gui/MapToolWindow.h"
#include "analysis/propagation/gui/PixelPanel.h"
#include "canvas/ColorTableFile.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>
#include <QPoint>

#include <memory>
#include <optional>
#include <string>

class CRmWave;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

// The map window: the owner's map bitmap, the cursor marker, a tooltip
// read-out and the marker drag (CDlgTimeConst paints it and takes its mouse).
using CDlgTimeConstMap = MapToolWindow;

class CDlgTimeConst : public CModelessWindow, public MapToolWindow::Owner {
    Q_OBJECT
public:
    CDlgTimeConst(CTarqoDoc& doc, QWidget* parent);
    ~CDlgTimeConst() override;

    void OnRecalc();
    void OnReloadSettings();
    void SetReferenceOffset(int n);  // 1 .. 3
    void SetColor(bool on);
    void SetCursorOn(bool on);
    void SetZoom(int zoom);           // 1 .. 4
    void OnGainScroll(int position);  // 0 .. 46
    void OnLoadColorFile(std::optional<std::string> path = std::nullopt);
    void OnSaveMap(std::optional<std::string> path = std::nullopt);
    bool SaveMapImage(const std::string& path);
    void MoveCursorFromMap(QPoint pixel);
    // The pixel drag on the panel's image (panel coordinates).
    void PanelPress(QPoint p);
    void PanelMove(QPoint p);
    void PanelRelease() { m_drag.Release(); }
    const QImage& Panel() const { return m_panel; }
    const CRmWave* PixelWave() const { return m_wave.get(); }

    const TimeConstTables& Tables() const { return m_tables; }
    int ReferenceOffset() const { return m_offset; }
    int Zoom() const { return m_zoom; }
    bool ColorOn() const { return m_color; }
    bool CursorOn() const { return m_cursorOn; }
    int WaveGain() const { return m_display.waveGain; }
    int GainPosition() const;
    QString GainText() const;
    QPoint CurrentPixel() const { return m_pixel; }
    const QImage& MapBitmap() const { return m_map; }
    const MapPalette& Palette() const { return m_palette; }
    CDlgTimeConstMap* MapWindow() const { return m_mapWindow.get(); }
    const std::vector<double>& ShownTable() const;
    int RoiWidth() const;
    int RoiHeight() const;
    const RmInfoBlock* MeasurementInfo() const;

protected:
    void OnInitDialog() override;
    // Makes the window's controls (once, as the window is made).
    void BuildControls();
    void OnClose() override;
    void OnDestroyWindow() override;

private:
    // The map window's painting and mouse.
    void PaintMap(MapToolWindow& map) override;
    void MapPress(MapToolWindow& map, QPoint p) override;
    void MapMove(MapToolWindow& map, QPoint p) override;
    void MapRelease(MapToolWindow& map) override;
    // Over the map in the map window.
    bool InMap(QPoint p) const;
    void TakeDisplayCopy();
    // Draws the map picture; a map or colour-bar buffer that cannot be had
    // shows its memory error (the map's after a zoom change its own) and
    // leaves no picture until the next drawing succeeds.
    void DrawMapBitmap(bool afterZoom = false);
    void UpdateMapWindow();
    void DrawWavePanel();

    RmInfoBlock m_display;
    TimeConstTables m_tables;
    MapPalette m_palette;
    int m_offset = 2;
    int m_zoom = 3;
    int m_prevZoom = -1;
    bool m_color = true;
    bool m_cursorOn = true;
    QPoint m_pixel;
    std::unique_ptr<CRmWave> m_wave;
    pixelpanel::MarkerDrag m_drag;
    QSize m_mapSize;
    QImage m_map;
    QImage m_panel;
    std::unique_ptr<CDlgTimeConstMap> m_mapWindow;
    QWidget* m_panelView = nullptr;
    QScrollBar* m_gain = nullptr;
    QLabel* m_gainText = nullptr;
    QComboBox* m_reference = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QCheckBox* m_cursorBox = nullptr;
    QCheckBox* m_colorBox = nullptr;
};
