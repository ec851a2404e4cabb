// The single-beat APD window ("Show APD Map"): the wave panel (the
// measurement's image and four pixel waves with their activation and
// repolarisation marks, range bands and baseline markers), the settings of
// the computation and the picture, "Redraw APD Map", the map window, the
// histogram and the manual correction windows, and the picture and CSV files.
#pragma once

#include "analysis/activation/ApdSingle.h"
#include "analysis/activation/ApdSinglePicture.h"
#include "analysis/activation/gui/CDlgApdMap.h"
#include "canvas/ColorTableFile.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <memory>
#include <string>

class CRmWave;
class CDlgAPD_Histogram;
class CDlgAPD_manual;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

// The dV/dt question the command and "Canvas setting\nreload" ask.
extern const char* const kApdDvdtQuestion;

class CDlgAPD : public CModelessWindow, public CDlgApdMap::Owner {
    Q_OBJECT
public:
    CDlgAPD(CTarqoDoc& doc, QWidget* parent);
    ~CDlgAPD() override;

    // The answer to the dV/dt question, set before Create.
    void SetDvdtAnswer(bool yes) { m_dvdtYes = yes; }

    // The map window's callbacks.
    void AdjustColorRange(ApdRangeEnd which, int delta) override;
    void ShowWaveAtCursor(int index) override;
    void OnMapCursorReleased() override;

    // The buttons and settings.
    void OnReload();
    void OnRedraw();
    void OnHistogram(bool on);
    void OnManual();
    void OnSave();
    void OnLoadColorTable();
    void SetZoom(int zoom);
    void SetTile(bool vertical);
    void SetOption(int id, bool on);  // 1492, 1493, 1494, 1039, 1521
    void SetFov(int id, const QString& text);
    void OnLevelScroll(int action);
    void OnGainScroll(int action);
    // The wave panel's mouse (panel coordinates): wave points dragged on the
    // image, baseline markers dragged on the first wave.
    void PanelPress(QPoint p);
    void PanelMove(QPoint p);
    void PanelRelease();

    // For the children and the tests.
    const ApdSingleTables& Tables() const { return m_tables; }
    ApdSingleTables& Tables() { return m_tables; }
    ApdSingleSettings& Settings() { return m_settings; }
    const QImage& Panel() const { return m_panel; }
    const ApdPicture& Picture() const { return m_picture; }
    int Zoom() const { return m_zoom; }
    int WaveGain() const { return m_waveGain; }
    CRmWave* Wave(int k) const { return m_waves[std::size_t(k)].get(); }
    std::array<int, 2> BaselineMarkers() const { return {m_markerX1, m_markerX2}; }
    CDlgApdMap* MapWindow() const { return m_map.get(); }
    CDlgAPD_Histogram* HistogramWindow() const { return m_histogram.get(); }
    CDlgAPD_manual* ManualWindow() const { return m_manual.get(); }
    QWidget* Control(int id) const;
    // The default name of a saved file by the export-folder rule.
    std::string ExportName(const std::string& suffix) const;
    bool SaveMapPicture(const std::string& path);
    bool WriteMapsCsv(const std::string& path);

    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // The panel as shown: with the manual baseline, its range marked.
    QImage PanelImage() const;
    void TakeSnapshot();
    void MakeWaves();
    void RecomputeWaves();
    void DrawWavePanel();
    void DrawPicture();
    void ShowMapWindow();
    void GiveHistogramData(bool refresh);
    void ApplyManual();
    void FreeResults();
    void EnableDvdtRules(bool on);
    void ShowOptionChecks();
    bool TablesFit() const;

    bool m_dvdtYes = false;
    ApdSingleSettings m_settings;
    ApdSingleTables m_tables;
    RmInfoBlock m_infoCopy;
    bool m_contourLines = true, m_mapControl = true, m_cursorOn = false, m_cv = true;
    int m_colorMode = 1;
    float m_fovX = 0, m_fovY = 0;
    bool m_tileVertical = false, m_histogramOn = false;
    int m_zoom = 1;
    int m_waveGain = 100, m_waveGainPos = 0;
    int m_markerX1 = 100, m_markerX2 = 150;
    int m_dragWave = -1, m_dragMarker = -1;
    bool m_filling = false;

    MapPalette m_palette;
    ApdPicture m_picture;
    QImage m_panel;
    std::array<std::unique_ptr<CRmWave>, 4> m_waves;

    std::unique_ptr<CDlgApdMap> m_map;
    std::unique_ptr<CDlgAPD_Histogram> m_histogram;
    std::unique_ptr<CDlgAPD_manual> m_manual;

    QWidget* m_page = nullptr;  // the panel and the settings, in a scroll area

    QScrollBar* m_gainBar = nullptr;
    QLabel* m_gainText = nullptr;
    std::array<QRadioButton*, 4> m_baseRadio{};   // 1533, 1532, 1473, 1472
    std::array<QRadioButton*, 4> m_ruleRadio{};   // 1477, 1478, 1479, 1481
    QScrollBar* m_levelBar = nullptr;
    QLineEdit* m_levelEdit = nullptr;
    std::array<QCheckBox*, 5> m_checks{};         // 1492, 1493, 1494, 1039, 1521
    std::array<QLineEdit*, 2> m_fovEdits{};
    QComboBox* m_tileCombo = nullptr;
    QCheckBox* m_histCheck = nullptr;
    QComboBox* m_zoomCombo = nullptr;
};
