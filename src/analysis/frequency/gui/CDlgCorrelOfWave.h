// The correlation map: the tool window (CDlgCorrelOfWave) with the image and
// up to three draggable reference waves, which correlates every pixel with
// them (CorrelationMap.h) and renders the map with its legend into a bitmap
// that the map window (CDlgCorrelMap) paints; CSV and picture files; the
// settings live in the profile section "CorrelMap"; CDlgCorrelMapColor edits
// the nine colours.
#pragma once

#include "analysis/frequency/CorrelationMap.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CRmWave;
class QComboBox;
class QCheckBox;
class QRadioButton;

// The map window: paints the tool window's map bitmap; its close box tells
// the tool window (WM_CORREL_MAP_CLOSED), which destroys it.
class CDlgCorrelMap : public QDialog {
    Q_OBJECT
public:
    CDlgCorrelMap(const QImage& bitmap, std::function<void()> closed, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const QImage& m_bitmap;
    std::function<void()> m_closed;
};

// The colour editor: nine swatches, reference (row) x colour (column). The
// chosen colours on OK, none on Cancel.
std::optional<CorrelColors> EditCorrelColors(QWidget* parent, const CorrelColors& colors);
// Tests answer the colour choice of a swatch instead of the dialog.
using CorrelColorChooser = std::function<std::optional<std::uint32_t>(int entry, std::uint32_t)>;
void SetCorrelColorChooser(CorrelColorChooser chooser);

class CDlgCorrelOfWave : public CModelessWindow {
    Q_OBJECT
public:
    CDlgCorrelOfWave(CTarqoDoc& doc, QWidget* parent);
    ~CDlgCorrelOfWave() override;

    const CorrelRenderSettings& Settings() const { return m_settings; }
    int Zoom() const { return m_zoom; }
    const CorrelColors& Colors() const { return m_colors; }
    const std::vector<std::vector<std::int32_t>>& Maps() const { return m_maps; }
    const CorrelBandCounts& Counts() const { return m_counts; }
    const QImage& ToolPicture() const { return m_tool; }
    const QImage& MapBitmap() const { return m_mapBitmap; }
    CRmWave* Reference(int i) const { return m_refs[std::size_t(i)].get(); }
    bool MapWindowOpen() const;

    // The handlers (also reached by the controls).
    void OnCreateMap();
    void OnReDraw();
    void OnSaveCsv();
    void OnSaveMapBmp();
    void OnColorEdit();
    void SetWaveNum(int n);
    void SetZoom(int zoom);
    void PanelPress(QPoint p);
    void PanelMove(QPoint p);
    void PanelRelease();
    // WM_CORREL_MAP_CLOSED from the map window's close box: the map window goes.
    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ReadProfile();
    void WriteProfile();
    void DrawToolPicture();
    void RenderMap();

    RmInfoBlock m_block;
    std::array<std::unique_ptr<CRmWave>, 3> m_refs;
    int m_drag = -1;
    std::vector<std::vector<std::int32_t>> m_maps;
    CorrelBandCounts m_counts{};
    CorrelColors m_colors;
    CorrelRenderSettings m_settings;
    int m_zoom = 4;
    QImage m_tool, m_mapBitmap;
    std::unique_ptr<CDlgCorrelMap> m_mapWindow;

    QComboBox* m_waveNumList = nullptr;
    QComboBox* m_zoomList = nullptr;
    QComboBox* m_singleList = nullptr;
    QComboBox* m_gradList = nullptr;
    QCheckBox* m_transparentBox = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_grad = nullptr;
};
