// The "3D Show" window: the current frame of a measurement as an OpenGL
// relief over its grey background, a wave chart of one pixel under it, and
// the relief's movie and picture exports. It follows the canvas: after each
// canvas redraw the view hands it the current measurement (RefreshFromView).
// Closing sends WM_3D_VIEW_CLOSED; angles, distance, speed and the colour
// bar stay with the object.
#pragma once

#include "view/gui/CModelessWindow.h"

#include "data/RmRecords.h"

#include <QImage>

#include <memory>
#include <vector>

class CRmWave;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class ReliefView;
class WavePointSpin;

class CDlg3DGL : public CModelessWindow {
    Q_OBJECT
public:
    CDlg3DGL(CTarqoDoc& doc, QWidget* parent);
    ~CDlg3DGL() override;

    // After a canvas redraw: the same measurement rebuilds the relief and
    // moves the chart's time cursor; another one sets the window up again.
    void RefreshFromView(CRmData* data);

    void OnRotate(int stepY, int stepX);
    void OnZoom(int step);
    void OnSetWavePoint();
    void OnGainAction(int action);
    void OnControlUpdate();
    void OnAviExport();
    void OnBmpExport();
    // The picture of the exports: 480 x 480, or 480 x 680 with the chart.
    QImage ComposePicture(bool chart, int frame);
    bool WriteAvi(const std::string& path, bool chart, int rate);

    int RotX() const { return m_rotX; }
    int RotY() const { return m_rotY; }
    float Distance() const { return m_distance; }
    int GainPosition() const { return m_gainPos; }
    QPoint WavePoint() const;
    ReliefView* View() const { return m_view; }
    const std::vector<std::int16_t>& Levels() const { return m_levels; }
    const std::vector<std::uint8_t>& Grey() const { return m_grey; }
    const QImage& Chart() const { return m_chart; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUp();
    void Release();
    void BuildSurface();
    void DrawWaveChart(bool compute);
    void ShowAngles();
    void DrawChartInto(QPainter& p, QPoint box, int frame, bool spaced);

    ReliefView* m_view = nullptr;
    CRmData* m_setUpFor = nullptr;
    std::int16_t m_rotX = 30, m_rotY = -25;
    float m_distance = -3.5f;
    int m_w = 0, m_h = 0;
    std::vector<std::uint8_t> m_grey;
    std::vector<std::int16_t> m_levels;
    QImage m_chart;
    int m_gainPos = 0;
    RmInfoBlock m_block;
    std::unique_ptr<CRmWave> m_wave;
    bool m_cursor = true;
    bool m_colorBar = true;
    // The AVI's frames per second, kept across openings (taken from
    // "Display Speed" when an AVI export starts), and the state "include
    // wave chart" starts with; both shown at each set-up.
    int m_displaySpeed = 10;
    bool m_chartDefault = true;
    QImage m_colorBarImage;

    QLabel* m_rotYText = nullptr;
    QLabel* m_rotXText = nullptr;
    QLabel* m_distanceText = nullptr;
    QLabel* m_gainText = nullptr;
    QLabel* m_startText = nullptr;
    QLabel* m_endText = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    // The spins of the two edits (1512, 1513): each step sets the point.
    WavePointSpin* m_xSpin = nullptr;
    WavePointSpin* m_ySpin = nullptr;
    QScrollBar* m_gain = nullptr;
    QComboBox* m_speed = nullptr;
    QCheckBox* m_chartCheck = nullptr;
    QCheckBox* m_barCheck = nullptr;
    QCheckBox* m_cursorCheck = nullptr;
};

// The 12 x 256 colour-bar image of the relief windows.
QImage ReliefColorBar();
// The scroll-bar action as the gain bars' scroll code.
int StepGainAction(int position, int sliderAction, int thumb);
