// The multi-beat APD window ("show APD multi"): the wave panel (the
// measurement's image, the raw wave of the chosen point or region, its
// smoothed derivative with the beat threshold and beats, the beats laid over
// each other and the point's APD histogram with rate values), the settings
// of the computation, the mean and SD map picture in the map window with
// cursor read-out, the region of interest and the files.
#pragma once

#include "analysis/activation/ApdMulti.h"
#include "analysis/activation/ApdMultiPicture.h"
#include "analysis/activation/ApdRoiPoints.h"
#include "analysis/activation/gui/CDlgAPD2Map.h"
#include "canvas/ColorTableFile.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRmWave;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

class CDlgAPD2 : public CModelessWindow, public CDlgAPD2Map::Owner {
    Q_OBJECT
public:
    CDlgAPD2(CTarqoDoc& doc, QWidget* parent);
    ~CDlgAPD2() override;

    // The map window's callbacks.
    bool IsMultiBeat() const override { return true; }
    void ShowWaveAtCursor(int index) override;
    void AdjustMeanMax(int delta) override;
    void AdjustMeanMin(int delta) override;
    void AdjustSdMax(int delta) override;
    void AdjustSdMin(int delta) override;

    // The view hands the open window another measurement (the command while
    // the window is open): the window keeps what it shows until its reload,
    // and the measurement whose zoom it fitted gets that zoom back now.
    void TakeMeasurement(CRmData* data);

    // The buttons and settings.
    void OnRecalc();
    void OnReload();
    void OnLoadRoiPoints();
    void OnLoadColorTable();
    void OnSaveApdMap();
    void OnSaveWindow();
    void OnSaveOverlapCsv();
    void OnExportApdValues();
    void OnSetFixTime();
    void SetZoom(int zoom);
    void SetOption(int id, bool on);  // 1494, 1492, 1039, 1729, 1722
    void SetBaseline(int id);         // 1533, 1532, 1473, 1472
    void OnScroll(int id, int action);  // 1218, 1561, 1220, 1221, 1176
    void OnStartFrameEdited();
    // Step I into the four boxes (fromData) or the boxes back into the ranges.
    void UpdateColorRanges(bool fromData);
    void DrawMaps();
    void ShowMapWindow();
    bool WriteApdMapCsv(const std::string& path);
    bool SaveMapPicture(const std::string& path);

    // For the map window and the tests.
    const ApdMultiTables& Tables() const { return m_tables; }
    ApdMultiSettings& Settings() { return m_settings; }
    const RmInfoBlock& InfoCopy() const { return m_infoCopy; }
    const QImage& Panel() const { return m_panel; }
    const ApdMultiPicture& Picture() const { return m_picture; }
    CDlgAPD2Map* MapWindow() const { return m_map.get(); }
    CRmWave* PixelWave() const { return m_pixelWave.get(); }
    CRmWave* RoiWave() const { return m_roiWave.get(); }
    QPoint Cursor() const { return m_cursor; }
    int Zoom() const { return m_zoom; }
    int DerivGain() const { return m_derivGain; }
    bool AutoRange() const { return m_autoRange; }
    int MarkerX(int k) const { return k == 1 ? m_marker1X : m_marker2X; }
    QWidget* Control(int id) const;
    // The page that holds the panel and the controls (in a scroll area).
    QWidget* Page() const { return m_page; }
    // The default name of a saved file by the export-folder rule.
    std::string ExportName(const std::string& suffix) const;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;

private:
    // The measurement whose zoom the window fitted to its picture (opening,
    // reload); only that one gets its zoom back.
    view::DataRef m_zoomFitted;
    void FitZoom(CRmData& data);
    void BuildControls();
    // The page's picture (the panel with the baseline range when it is
    // manual) and its mouse, in page pixels.
    QImage PanelImage() const;
    void PanelPress(QPoint c);
    void PanelMove(QPoint c);
    void PanelRelease();
    void TakeSnapshot();
    void Compute(bool rebuildMask);
    bool TablesFit() const;
    void DrawWavePanel();
    void ShowRanges();
    void ShowStartFrame();
    void FreeResults();
    void FillMapWindow();
    void RefreshMapWindow();
    // One end of a colour range moved by `delta` from the boxes' values, the
    // maps drawn again.
    void AdjustRange(double ApdMultiTables::*end, int delta);
    // The slot the panel and files show: the region slot in region mode, else the cursor's.
    std::size_t ShownSlot() const;
    bool ShownSlotValid() const;
    CRmWave* ShownWave() const;
    void RecomputeShownWave();

    ApdMultiSettings m_settings;
    ApdMultiTables m_tables;
    RmInfoBlock m_infoCopy;
    // The record copy and settings of the last computation, from which the
    // panel computes the shown slot's derivative and baselines again.
    RmInfoBlock m_computedInfo;
    ApdMultiSettings m_computedSettings;
    std::vector<double> m_computedRoiWave;
    bool m_autoRange = true;
    bool m_colour = true, m_contour = true, m_cursorOn = true;
    int m_zoom = 3;
    int m_rawGain = 100, m_rawGainPos = 0, m_derivGain = 1000, m_derivGainPos = 0;
    int m_marker1X = 50, m_marker2X = 100;
    int m_markerDrag = -1;
    bool m_draggingWave = false;
    QPoint m_cursor;

    MapPalette m_palette;
    ApdMultiPicture m_picture;
    QImage m_panel;
    std::unique_ptr<CRmWave> m_pixelWave, m_roiWave;
    std::optional<ApdRoiRegion> m_roi;
    std::unique_ptr<CDlgAPD2Map> m_map;
    std::vector<std::int16_t> m_shownMask;
    std::vector<double> m_meanMap, m_sdMap;

    QWidget* m_page = nullptr;
    QScrollBar* m_rawGainBar = nullptr;
    QScrollBar* m_startBar = nullptr;
    QScrollBar* m_derivGainBar = nullptr;
    QScrollBar* m_thresholdBar = nullptr;
    QScrollBar* m_repolBar = nullptr;
    QLabel* m_rawGainText = nullptr;
    QLabel* m_derivGainText = nullptr;
    QLabel* m_thresholdText = nullptr;
    QLineEdit* m_startEdit = nullptr;
    QLineEdit* m_repolEdit = nullptr;
    QLineEdit* m_fixEdit = nullptr;
    std::array<QRadioButton*, 4> m_baseRadio{};  // 1533, 1532, 1473, 1472
    std::array<QLineEdit*, 4> m_rangeEdits{};    // 1726, 1725, 1727, 1728
    QComboBox* m_zoomCombo = nullptr;
};
