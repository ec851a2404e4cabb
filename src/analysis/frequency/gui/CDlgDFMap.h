// The dominant-frequency map: the control window (CDlgDFMap) computes DF and
// RI of every analysed pixel (DfMap.h) under the progress window, draws both
// maps with colour bars into its off-screen bitmap and writes CSV and
// pictures; the map window (CDlgDFMapMap) shows that bitmap and reads out the
// value under the mouse. The view's window set keeps the control window with
// its zoom, ranges, flags and palette between openings.
#pragma once

#include "analysis/frequency/DfMap.h"
#include "canvas/ColorTableFile.h"
#include "canvas/DibBuffer.h"
#include "view/gui/CModelessWindow.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class CDlgDFMap;

// The map window: paints the control window's bitmap, shows the value under
// the mouse as a tool tip. Its close box only hides it.
class CDlgDFMapMap : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDFMapMap(CDlgDFMap& owner, QWidget* parent);
    const QString& ToolTipText() const { return m_tip; }
    // The read-out at a point of the window.
    void TrackMouse(QPoint p);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CDlgDFMap& m_owner;
    QString m_tip;
};

class CDlgDFMap : public CModelessWindow {
    Q_OBJECT
public:
    CDlgDFMap(CTarqoDoc& doc, QWidget* parent);
    ~CDlgDFMap() override;

    const DfRiMaps& Maps() const { return m_maps; }
    const QImage& Bitmap() const { return m_bitmap; }
    int Zoom() const { return m_zoom; }
    double DfMax() const { return m_dfMax; }
    double DfMin() const { return m_dfMin; }
    QPoint DfOrigin() const { return {10, 20}; }
    QPoint RiOrigin() const;
    CDlgDFMapMap& MapWindow() { return *m_mapWindow; }
    const MapPalette& Palette() const { return m_palette; }

    // The handlers (also reached by the controls).
    void OnReCalc();
    void OnZoomChange(int zoom);
    void OnSetRange();
    void OnSpin(bool max, int delta);
    void OnExportCsv();
    void OnExportBmp();
    void OnLoadColorFile();
    void SetContour(bool on);
    void SetTransparent(bool on);

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;

private:
    bool Compute();
    void DrawMaps();
    void DrawMapsInto(const CRmData& d);  // the maps, bars and labels into m_bitmap
    void ShowMapWindow();

    std::unique_ptr<CDlgDFMapMap> m_mapWindow;
    DfRiMaps m_maps;
    QImage m_bitmap;
    MapPalette m_palette;
    int m_zoom = -1;
    bool m_contour = false, m_transparent = false;
    double m_dfMax = 5.0, m_dfMin = 0.0;

    QComboBox* m_zoomList = nullptr;
    QCheckBox* m_contourBox = nullptr;
    QCheckBox* m_transparentBox = nullptr;
    QLineEdit* m_maxEdit = nullptr;
    QLineEdit* m_minEdit = nullptr;
};
