// The rise-time control window ("TRise Map Control"): the measurement's
// image, the raw wave of the current pixel, its smoothed derivative with the
// beat threshold and beats, the beats laid over each other and the pixel's
// rise-time histogram; gains, threshold, overlay span, map options, colour
// limits and saves. It owns the rise-time computation and shows the mean and
// SD maps in the shared map window (CDlgAPD2Map in rise-time mode).
#pragma once

#include "analysis/activation/ApdMultiPicture.h"
#include "analysis/activation/gui/CDlgAPD2Map.h"
#include "analysis/propagation/RiseTimes.h"
#include "analysis/propagation/gui/PixelPanel.h"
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
class QLineEdit;
class QPushButton;
class QScrollBar;

class CDlgTRiseMap : public CModelessWindow, public CDlgAPD2Map::Owner {
    Q_OBJECT
public:
    CDlgTRiseMap(CTarqoDoc& doc, QWidget* parent);
    ~CDlgTRiseMap() override;

    // Commands.
    void OnReload();
    void OnRecalc();
    void SetFixTime(bool on);
    // "Set": the span in milliseconds; false (nothing changes) for text that
    // is not a number or a span below one frame.
    bool OnSetSpan(const std::string& text);
    void SetColor(bool on);
    void SetContour(bool on);
    void SetCursorOn(bool on);
    void SetAutoLimits(bool on);
    void SetZoom(int zoom);
    void OnLoadColorFile(std::optional<std::string> path = std::nullopt);
    void OnSaveMap(std::optional<std::string> path = std::nullopt);
    void OnSaveWindow(std::optional<std::string> path = std::nullopt);
    bool WriteRiseTimeCsv(const std::string& path);
    bool SaveMapImage(const std::string& path);
    // Scroll bar actions (QAbstractSlider::SliderAction) with the thumb.
    void OnRawGainAction(int action, int thumb = 0);
    void OnDerivGainAction(int action, int thumb = 0);
    void OnThresholdAction(int action, int thumb = 0);
    // The panel's mouse (panel coordinates).
    void PanelPress(QPoint p);
    void PanelMove(QPoint p);
    void PanelRelease() { m_drag.Release(); }
    // Reads the four limit edits (manual) or sets them from the maps (automatic).
    void UpdateColorRanges(bool automatic);

    // Owner of the map window.
    bool IsMultiBeat() const override { return false; }
    void ShowWaveAtCursor(int index) override;
    void AdjustMeanMax(int delta) override;
    void AdjustMeanMin(int delta) override;
    void AdjustSdMax(int delta) override;
    void AdjustSdMin(int delta) override;

    const RiseTimeState& State() const { return m_state; }
    const RmInfoBlock& Display() const { return m_display; }
    QPoint CurrentPixel() const { return m_pixel; }
    int Percent() const { return m_percent; }
    int ThresholdPosition() const;
    int RawGain() const { return m_rawGain; }
    int DerivGain() const { return m_derivGain; }
    int Zoom() const { return m_zoom; }
    bool FixTime() const { return m_fixTime; }
    int FixedSpan() const { return m_fixedSpan; }
    bool AutoLimits() const { return m_autoLimits; }
    const QImage& Panel() const { return m_panel; }
    const CRmWave* PixelWave() const { return m_wave.get(); }
    const QImage& Picture() const { return m_picture; }
    CDlgAPD2Map* MapWindow() const { return m_mapWindow.get(); }
    QLineEdit* LimitEdit(int id) const;  // 1725 .. 1728

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;

private:
    void BuildControls();
    void MakePicture();
    void Compute(bool withMask);
    void DrawWavePanel();
    void DrawMaps();
    void ShowMapWindow();
    // Hands the map window the picture, where its maps and bars stand, and
    // its size; places its spinners.
    void RefreshMapWindow();
    void ShowLimit(int id, double value);
    void AdjustLimit(int id, double& limit, int delta);

    RiseTimeState m_state;
    RmInfoBlock m_display;
    MapPalette m_palette;
    std::unique_ptr<CRmWave> m_wave;
    std::unique_ptr<CDlgAPD2Map> m_mapWindow;
    QPoint m_pixel;
    QImage m_panel;
    QImage m_picture;
    ApdMultiPictureLayout m_layout;  // where the maps and bars stand in the picture
    int m_rawGain = 0, m_rawGainPos = 0;
    int m_derivGain = 0, m_derivGainPos = 0;
    int m_percent = 50;
    bool m_fixTime = false;
    int m_fixedSpan = 0;  // 0: not set yet (the cycle length is used)
    pixelpanel::MarkerDrag m_drag;
    int m_zoom = 3;
    bool m_colorOn = true, m_contourOn = true, m_cursorOn = true, m_autoLimits = true;
    QWidget* m_panelView = nullptr;
    QScrollBar* m_rawGainBar = nullptr;
    QScrollBar* m_derivGainBar = nullptr;
    QScrollBar* m_thresholdBar = nullptr;
    QLabel* m_rawGainText = nullptr;
    QLabel* m_derivGainText = nullptr;
    QLabel* m_thresholdText = nullptr;
    QCheckBox* m_fixTimeBox = nullptr;
    QLineEdit* m_spanEdit = nullptr;
    QPushButton* m_setButton = nullptr;
    QCheckBox* m_cursorBox = nullptr;
    QCheckBox* m_contourBox = nullptr;
    QCheckBox* m_colorBox = nullptr;
    QCheckBox* m_autoBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    std::array<QLineEdit*, 4> m_limitEdits{};  // 1725, 1726, 1727, 1728
};
