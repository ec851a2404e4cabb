// The "Stripe Map" window of one stripe: every frame of a frame range sampled
// along the stripe and shown as a space-time relief (3D), a flat colour map
// (2D) or a stack of wave graphs along the stripe. Face-on, the user drags a
// frame line and three markers and picks two points whose distance and time
// give a velocity. It exports the samples (CSV) and the picture (BMP) and
// owns the stripe's profile window. The stripe editor owns six of them.
#pragma once

#include "analysis/spatial/StripeMap.h"
#include "analysis/spatial/StripeSetup.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>

class CDlgStripeWave;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class ReliefView;

class CDlgStripeMapGL : public CModelessWindow {
    Q_OBJECT
public:
    CDlgStripeMapGL(CTarqoDoc& doc, QWidget* parent);
    ~CDlgStripeMapGL() override;

    // The measurement and the stripe, before Create.
    void SetSource(CRmData* data, int stripe);
    int Stripe() const { return m_stripe; }

    // The settings kept in the stripe setup file.
    StripeMapViewSettings Settings() const;
    void ApplySettings(const StripeMapViewSettings& s);
    void UpdateControls();

    // Samples again and redraws; an open profile window follows.
    void Refresh();
    // Repaints (the view's movie and the frame-line drags of other maps).
    void Redraw();

    // What the profile window reads.
    bool MarkerOn(int m) const { return m >= 0 && m < 3 && m_markerOn[std::size_t(m)]; }
    float UmPerPixel() const { return m_um; }
    double PathLengthD() const { return double(m_path.length); }
    int StartFrame() const { return m_start; }
    int EndFrame() const { return m_end; }
    CDlgStripeWave* Profile() const { return m_profile.get(); }

    // Controls and read-outs.
    void SetDisplay(int mode);  // 0 wave display, 1 3D, 2 2D
    void SetMarker(int m, bool on);
    void SetMarkerPosition(int m, int q);
    void ShowProfile(bool on);
    void OnFrameAction(bool isStart, int action);
    void OnRotate(int stepY, int stepX);
    void OnZoom(int step);
    void OnAspect(int step);
    void OnClear();
    void PickAt(bool second, QPoint areaPixel);
    void OnCsvExport();
    void OnBmpExport();
    QImage ComposePicture();

    const StripePath& Path() const { return m_path; }
    const StripeMapSamples& Samples() const { return m_samples; }
    QPoint MarkerPoint(int m) const { return m_markerPoint[std::size_t(m)]; }
    int MarkerPosition(int m) const { return m_markerPos[std::size_t(m)]; }
    QString VelocityText() const;
    QRect MapRect() const { return m_mapRect; }
    int FrameColumn() const { return m_frameColumn; }
    bool IsFaceOn() const { return !m_waveDisplay && m_rotX == 0 && m_rotY == 0; }
    ReliefView* View() const { return m_view; }
    const QImage& WaveBitmap() const { return m_waveBitmap; }

    // Mouse of the drawing area (area pixels).
    void AreaPress(QPoint p, Qt::MouseButton button);
    void AreaMove(QPoint p);
    void AreaRelease();

    // The editor's hooks: closed, marker moved, activated, frame line dragged.
    std::function<void(int stripe)> onClosed;
    std::function<void(int marker, QPoint imagePoint)> onPointMoved;
    std::function<void(int stripe)> onActivated;
    std::function<void()> onRedrawAll;

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Sample();
    void BuildMesh();
    void DrawWavesBitmap();
    void DrawWaves(QPainter& p);
    void MoveMarker(int m);
    void ComputeFaceOn();
    void PaintOverlay(QPainter& p, bool withPicks);
    void ComputeVelocity();
    void ShowRange();
    void HandOverProfile();
    void RepaintArea();

    int m_stripe = 0;
    int m_rotX = 0, m_rotY = 0;
    float m_distance = -10.0f;
    float m_aspect = 1.0f;
    int m_waveDisplay = 0, m_2d = 0;
    int m_colorBar = 1, m_frameLine = 1;
    float m_um = 1.0f;
    int m_start = 0, m_end = 0;
    StripePath m_path;
    StripeMapSamples m_samples;
    std::array<bool, 3> m_markerOn{};
    std::array<int, 3> m_markerPos{};
    std::array<QPoint, 3> m_markerPoint{QPoint(-1, -1), QPoint(-1, -1), QPoint(-1, -1)};
    int m_dragMarker = -1;
    bool m_frameDrag = false;
    QPoint m_p1{-1, -1}, m_p2{-1, -1};
    int m_pFlags = 0;
    QRect m_mapRect;
    std::vector<int> m_pathRows;
    int m_frameColumn = -1;
    std::array<int, 3> m_markerRows{};
    QImage m_waveBitmap;
    QImage m_colorBarImage;
    std::unique_ptr<CDlgStripeWave> m_profile;

    ReliefView* m_view = nullptr;
    QButtonGroup* m_display = nullptr;
    QCheckBox* m_barCheck = nullptr;
    QCheckBox* m_lineCheck = nullptr;
    std::array<QCheckBox*, 3> m_markerChecks{};
    QCheckBox* m_profileCheck = nullptr;
    QScrollBar* m_startBar = nullptr;
    QScrollBar* m_endBar = nullptr;
    QLineEdit* m_startEdit = nullptr;
    QLineEdit* m_endEdit = nullptr;
    QLabel* m_rangeText = nullptr;
    QLabel* m_refreshText = nullptr;
    QLabel* m_rotYText = nullptr;
    QLabel* m_rotXText = nullptr;
    QLabel* m_distanceText = nullptr;
    QLabel* m_aspectText = nullptr;
    QLineEdit* m_umEdit = nullptr;
    QLabel* m_velocity = nullptr;
};
