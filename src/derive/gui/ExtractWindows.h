// The extraction windows: "Threshold by SD( standard deviation )"
// (CDlgThresBySD), "Extract by Intensity" (CDlgExtractByIntensity) and
// "Remove by ROI" (CDlgRemoveROI). Each shows its measurement's image and the
// waves of two reference pixels (dragged by their markers, wave gain by the
// scroll bar) on a 450 x 650 chart, and asks the canvas (a sent create
// message) to derive a filtered measurement with the creators of
// derive/Extraction.h. They never change their measurement; each closes when
// its measurement goes.
#pragma once

#include "data/RmRecords.h"
#include "derive/Extraction.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>

class CRmImg;
class CRmWave;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class CExtractWindowBase : public CModelessWindow {
    Q_OBJECT
public:
    QPoint ReferencePoint(int i) const { return m_points[std::size_t(i)]; }
    std::int32_t WaveGain() const { return m_waveGain; }
    const QImage& Chart() const { return m_chart; }
    void OnGainScroll(int position);
    // The measurement a create message works on: none while the window is closed.
    CRmData* OpenSource() const { return IsOpen() ? GetData() : nullptr; }
    // The legend text of reference wave i (0 or 1) beside its colour square.
    virtual QString LegendText(int i) const;

protected:
    CExtractWindowBase(CTarqoDoc& doc, QWidget* parent, std::uint32_t closedMessage,
                       int legendTop);
    ~CExtractWindowBase() override;

    // How the settings copy differs from the measurement's display settings
    // besides what every window changes.
    struct CopyOptions {
        bool startAtZero = false;
        bool real = false;           // absolute intensity in grey
        bool noMerge = false;        // overlay display off
        bool noInterpolation = false;
    };
    // The settings copy, reference points and waves of an opening.
    void SetupReference(CopyOptions options);
    void ReleaseReference();
    // The image fitted to the chart, then SetupReference; at the close the
    // measurement's zoom back and the reference released.
    void FitAndSetupReference(CopyOptions options);
    void RestoreZoomAndRelease();
    virtual void RenderChart() = 0;
    // RenderChart, then the window repainted.
    void RedrawChart();
    // The measurement with the chart cleared to white for RenderChart; null
    // without a measurement or a chart.
    CRmData* ClearedChart();
    // Sends a create message to the canvas.
    void SendCreate(std::uint32_t message, std::intptr_t w = 0, std::intptr_t l = 0);
    virtual void AfterPointDrag() {}
    // The zoom by which image points turn into ROI points.
    virtual std::int32_t ImageZoom() const;
    virtual QRect ImageRect() const;
    void DrawWaves(QPainter& p);
    // A static text of the window.
    QLabel* Label(const char* text, QRect r, const char* id = nullptr);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    virtual void PaintOver(QPainter&) {}
    virtual bool Press(QPoint) { return false; }
    virtual void Move(QPoint) {}
    virtual void Release() {}

    RmInfoBlock m_settings;
    QImage m_chart;
    std::array<std::unique_ptr<CRmWave>, 2> m_waves;
    std::array<QPoint, 2> m_points{};
    std::int32_t m_dragWave = -1;
    std::int32_t m_waveGain = 0;
    int m_legendTop = 72;
    QScrollBar* m_gainBar = nullptr;
    QLineEdit* m_gainText = nullptr;
};

class CDlgThresBySD : public CExtractWindowBase {
    Q_OBJECT
public:
    CDlgThresBySD(CTarqoDoc& doc, QWidget* parent);

    std::int32_t m_startFrame = 10, m_endFrame = 20;
    std::int32_t m_firstFrame = 0, m_lastFrame = 0;
    std::int32_t m_mode = 1;  // 1 each point, 0 all point
    std::int32_t m_k = 2;
    double m_unionValue = 0.1;
    std::array<double, 2> m_meanPercent{}, m_sdPercent{};

    void ComputeBaseStatistics();
    void OnSetFrames();
    void OnSetUnion();
    void OnMode(std::int32_t mode);
    void OnK(int selection);
    // "Create new data": sends the create message, then stores the settings.
    void OnCreate();
    // An open window takes the measurement put into it (SetData): title,
    // frame range, zoom fit, reference waves and statistics anew; the range,
    // mode, k and union value stay.
    void SetupForData();

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void RenderChart() override;
    void AfterPointDrag() override;
    void PaintOver(QPainter& p) override;
    bool Press(QPoint p) override;
    void Move(QPoint p) override;
    void Release() override;

private:
    void ShowFrames();
    void EnableModeControls();
    // The title, the displayed range and the frames kept inside it, the zoom
    // fit, the reference waves and the chart of the measurement held.
    void TakeData(CRmData& d);
    bool m_rangeDrag = false;
    int m_bandLeft = 0;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_each = nullptr;
    QLineEdit* m_union = nullptr;
    QPushButton* m_unionSet = nullptr;
    QLabel* m_unionLabel = nullptr;
    QLabel* m_kLabel = nullptr;
    QComboBox* m_kBox = nullptr;
};

class CDlgExtractByIntensity : public CExtractWindowBase {
    Q_OBJECT
public:
    CDlgExtractByIntensity(CTarqoDoc& doc, QWidget* parent);
    ~CDlgExtractByIntensity() override;

    std::int64_t m_threshold = 0;
    // The preview frame after thresholding (full image size, the ROI part
    // written).
    const std::vector<std::int16_t>& PreviewBuffer() const { return m_preview; }
    void ComputePreview();
    void OnSet();
    // Digit bar of place value 1, 10, 100 or 1000: +1, -1 or a thumb position.
    void OnDigit(std::int32_t place, std::int32_t action, std::int32_t position = 0);
    void OnCreate();
    // "(x,y) = value    ": the point and its absolute intensity at the
    // preview frame.
    QString LegendText(int i) const override;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void RenderChart() override;

private:
    // The frame the preview and the legend show: the copy's first frame cursor.
    std::int32_t PreviewFrame() const;

    // The preview frame after thresholding (full image size, its ROI part
    // written) and the picture rendered from it in the copy's grey.
    std::vector<std::int16_t> m_preview;
    std::unique_ptr<CRmImg> m_previewImage;
    QLineEdit* m_thresholdEdit = nullptr;
    std::array<QScrollBar*, 4> m_digits{};
};

class CDlgRemoveROI : public CExtractWindowBase {
    Q_OBJECT
public:
    CDlgRemoveROI(CTarqoDoc& doc, QWidget* parent);

    derive::RegionShape m_shape;
    bool m_polygonOpen = false;
    std::int32_t m_zoom = 1;
    std::int32_t m_handleDrag = 0;

    void OnShape(std::int32_t shape);
    void OnSetRectangle();
    void OnSetCircle();
    void OnClear();
    void OnZoom(int selection);
    void OnSavePolygon();
    void OnLoadPolygon();
    void UpdateFmaxFromRegion();
    // Both create buttons: false while a polygon is being drawn.
    void OnCreate();
    void OnCreateDff();
    // A press on the image (window point), as the mouse gives it.
    void ClickImage(QPoint p);
    QString ErrorText(bool circle) const;
    QString FmaxText() const;

protected:
    void OnInitDialog() override;
    void OnDestroyWindow() override;
    void RenderChart() override;
    std::int32_t ImageZoom() const override { return m_zoom; }
    QRect ImageRect() const override;
    void PaintOver(QPainter& p) override;
    bool Press(QPoint p) override;
    void Move(QPoint p) override;
    void Release() override;
    // The Delete key, wherever the focus is in the window, only takes the
    // polygon's last vertex away (while more than one is left).
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A polygon is being drawn (the create buttons wait for it).
    bool PolygonOpen() const;
    bool DeleteKey(QEvent* event);
    void EnableShapeControls();
    // "Create New Data", its dF/Fmax variant and "Save polygon data".
    void EnableCreate(bool on);
    void ShowShapes();
    std::array<QLineEdit*, 4> m_rect{};
    std::array<QLineEdit*, 3> m_circle{};
    QLabel* m_rectError = nullptr;
    QLabel* m_circleError = nullptr;
    QLineEdit* m_fmax = nullptr;
    QLineEdit* m_percent = nullptr;
    std::array<QRadioButton*, 3> m_shapes{};
    QPushButton* m_create = nullptr;
    QPushButton* m_createDff = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_setRect = nullptr;
    QPushButton* m_setCircle = nullptr;
    std::array<QLabel*, 2> m_rectLabels{};
    std::array<QLabel*, 3> m_circleLabels{};
    QComboBox* m_zoomBox = nullptr;
};

namespace derive {

// The canvas side of the three windows' create messages.
void OnThresBySdCreate(CTarqoDoc& doc, CDlgThresBySD& w);
void OnExtractByIntensityCreate(CTarqoDoc& doc, CDlgExtractByIntensity& w);
void OnExtractRoiCreate(CTarqoDoc& doc, CDlgRemoveROI& w, bool dff, std::int32_t fmax,
                        std::int32_t percent);

}  // namespace derive
