// The "Wave of Region/Line" window: up to 64 regions (lines, polygons,
// rectangles, ovals) drawn on the measurement's image, the pixels each
// covers, their summed waves and background averages, the chart of the
// average region waves with gain and "Tcnst" smoothing, the comparison of
// region 1 with the selected region, the outline file, the two wave files,
// the picture file, and the regions handed to the canvas ("Apply Canvas").
// Closing sends WM_WAVE_OF_ROI_CLOSED.
#pragma once

#include "analysis/spatial/RoiWaves.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <optional>

// Forward declarations are enough here because the class holds these widgets only by pointer. Code
// that calls into them has to include the matching Qt header itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableWidget;

// One instance is built at registration and handed to the window set, and the canvas keeps a
// callback that reads it by reference. That callback does not ask whether the window is open, so
// the region accessors must give usable answers at any time in the object's life, including before
// the widgets below have been created.
class CDlgWaveOfROI : public CModelessWindow {
    Q_OBJECT
public:
    CDlgWaveOfROI(CTarqoDoc& doc, QWidget* parent);
    ~CDlgWaveOfROI() override;

    // ---- regions (widget-free state the view reads on "Apply Canvas") ----
    const RoiOutline& Region(int k) const { return m_rois[std::size_t(k)]; }
    // As with Region, k must lie in 0 to kRoiCount - 1. The array access is unchecked, and a
    // negative k such as -1 turns into a huge index in the cast. The reference shows live state,
    // so a caller that needs a snapshot copies it, as the canvas callback does with the pixels.
    const RoiData& Data(int k) const { return m_data[std::size_t(k)]; }
    int Selected() const { return m_selected; }
    void SelectRegion(int k);
    void SetKind(int kind);
    // True while an outline is in progress. This is a state flag and not the outline itself, which
    // is kept in m_rois.
    bool OutlineInProgress() const { return m_outline; }
    bool WavesShown() const { return m_wavesShown; }

    // ---- editing (window pixels) ----
    void Press(QPoint p);
    void Move(QPoint p);
    void Release();
    void DeleteLastVertex();
    void OnCopy();
    void OnPaste();
    void OnClear();
    void OnShowWaves();
    void OnApplyCanvas();
    // The caller supplies the path here and gets the outcome as a bool, whereas OnSavePoints and
    // OnLoadPoints take no path.
    bool SavePoints(const std::string& path);
    bool LoadPoints(const std::string& path);
    void OnSavePoints();
    void OnLoadPoints();
    void SetZoom(int zoom);
    void SetMoveChecked(bool on);
    void ArmCircle(bool on);
    void ArmLineLength(bool on);
    void OnClearCircles();
    int CircleCount() const { return int(m_circles.size()); }
    QString LineLengthText() const;

    // ---- chart, comparison, files ----
    void OnGainAction(int action);
    void OnTcnstAction(int action);
    int Gain() const { return m_gain; }
    int Tcnst() const { return m_tcnst; }
    void OnCorrelation();
    bool ComparisonOn() const { return m_compare; }
    void SetRange(int c1, int c2);
    QString ResultText() const;
    void SetOutputDiff(bool diff);
    void OnSaveWaveCsv();
    void OnSaveEachCsv();
    void OnSaveBmp();
    QImage ComparisonPicture() const;
    // Returns a reference to the cached image, which is null until something has been drawn into
    // it. Copy it to keep a picture across a later redraw; ComparisonPicture, by contrast, returns
    // its image by value.
    const QImage& Chart() const { return m_chart; }
    // Window position of ROI pixel (x, y).
    QPoint ScreenOf(QPoint roi) const;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Circle {
        QPoint centre;
        double radius = 0;
        int colour = 0;
    };
    void RenderImage();
    void RedrawChart();
    void DrawRegions(QPainter& p, bool picture) const;
    void DrawComparisonBand(QPainter& p) const;
    void ComputeRegion(int k);
    void CompareRois();
    void MeasureLineLength(QPoint p);
    void UpdateScrollBars();
    void ShowUse(int k);
    bool InVisibleImage(QPoint p) const;
    std::string DefaultName(const std::string& suffix) const;
    int Zoom() const;

    RmInfoBlock m_block;
    int m_scrollX = 0, m_scrollY = 0;
    int m_selected = 0;
    // Slot k of m_rois, m_data, m_defined and m_filtered belongs to the same region, so a change
    // to one outline has to be followed through all four arrays.
    std::array<RoiOutline, kRoiCount> m_rois;
    std::array<RoiData, kRoiCount> m_data;
    // The braces matter: they start every flag as false, where a plain std::array of bool would be
    // left uninitialised.
    std::array<bool, kRoiCount> m_defined{};
    // Each vector starts empty, so check its size before indexing by frame.
    std::array<std::vector<double>, kRoiCount> m_filtered;
    // Holds an outline by value, apart from the region slots, so later edits to the source region
    // do not reach it. Empty until something is copied.
    std::optional<RoiOutline> m_clipboard;
    bool m_outline = false, m_moveCheck = false, m_moving = false, m_creating = false;
    QPoint m_lastMove;
    // Starts at -1, which is no valid index; test for it before using the value as one.
    // m_dragCursor starts the same way.
    int m_grab = -1;
    bool m_wavesShown = false;
    bool m_fill = false, m_diff = true;
    std::vector<Circle> m_circles;
    bool m_circleArmed = false;
    bool m_lineArmed = false, m_lineShown = false;
    QPoint m_lineA, m_lineB, m_lineMid;
    int m_lineColour = 3;
    float m_um = 1.0f, m_dist = 60.0f;
    int m_gain = 100, m_gainPos = 0, m_tcnst = 1;
    bool m_compare = false;
    int m_c1 = 40, m_c2 = 360, m_dragCursor = -1;
    int m_start = 0, m_end = 0;
    // An empty optional means there is no value, which differs from a result of 0. Test each one
    // separately before reading it.
    std::optional<double> m_r, m_ov1, m_ovk;
    QImage m_image, m_chart;

    // The widget pointers from here on are null until the controls are created, so code that can
    // run earlier has to rely on the plain members above.
    QComboBox* m_zoom = nullptr;
    QCheckBox* m_interp = nullptr;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    QTableWidget* m_list = nullptr;
    QLabel* m_number = nullptr;
    QComboBox* m_kind = nullptr;
    QPushButton* m_paste = nullptr;
    QPushButton* m_move = nullptr;
    QPushButton* m_showWaves = nullptr;
    QPushButton* m_circleButton = nullptr;
    QLineEdit* m_umEdit = nullptr;
    QLineEdit* m_distEdit = nullptr;
    QComboBox* m_circleColour = nullptr;
    QCheckBox* m_lineCheck = nullptr;
    QLabel* m_lineText = nullptr;
    QComboBox* m_lineColourBox = nullptr;
    QCheckBox* m_fillCheck = nullptr;
    QScrollBar* m_gainBar = nullptr;
    QLabel* m_gainText = nullptr;
    QScrollBar* m_tcnstBar = nullptr;
    QLabel* m_tcnstText = nullptr;
    QPushButton* m_correlation = nullptr;
    QLabel* m_result = nullptr;
    QRadioButton* m_diffRadio = nullptr;
    QRadioButton* m_intensityRadio = nullptr;
};
